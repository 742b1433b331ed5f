/*
 * Tests the settings helpers. RegistrySettings must build version-qualified section names and
 * write the build date when it is destroyed. AppProfile must read the install folder from the
 * machine settings, derive the default folders from it, load and save the user's FileInfo entries,
 * and normalise and announce the folders it sets. NameStartsWithChip and LookupHelpKeyword are
 * checked with tables of cases.
 */
#include "app/app_profile.h"

#include "app_test_support.h"

#include <gtest/gtest.h>

using apptest::TempFolder;
namespace fs = std::filesystem;

namespace {

// Machine settings with a chip-library mask and the machine section naming InstallDir; the user
// settings start empty.
struct Profile {
    explicit Profile(const std::string& installValue) {
        machine.Parse("[ChipLibrary]\nMask=00\n[" + MachineSectionName() + "]\nInstallDir=" + installValue +
                      "\n");
    }
    qw::SettingsFile user;
    qw::SettingsFile machine;
};

} // namespace

TEST(RegistrySettings, SectionsCarryTheVersionAndTheBuildDateIsWrittenAtTheEnd) {
    qw::SettingsFile store;
    store.Parse("[2.00 Settings]\nBuild Date=Jan 01 2001\n");
    {
        // The settings object lives only in this block, so the check after the block shows the
        // build date being written when it is destroyed.
        RegistrySettings s(store);
        EXPECT_EQ(s.settingsSection, "2.00 Settings");
        EXPECT_EQ(s.fileInfoSection, "2.00 FileInfo");
        EXPECT_EQ(s.buildDate, "Jan 01 2001");
        EXPECT_EQ(s.QualifySectionName("X", true), "2.00 X");
        EXPECT_EQ(s.QualifySectionName("X", false), "X");
        s.SetSettingsSection("Mine");
        EXPECT_EQ(s.settingsSection, "2.00 Mine");
        s.SetSettingsSection("");
        // With versionText cleared, the file-info section gets no version prefix.
        s.versionText.clear();
        s.SetFileInfoSection("");
        EXPECT_EQ(s.fileInfoSection, "FileInfo") << "without a version text the name stands alone";
    }
    EXPECT_EQ(store.GetString("2.00 Settings", "Build Date"), BuildDate());
}

TEST(AppProfile, InstallFolderMustBeAnAbsolutePath) {
    // Only absolute paths are accepted. Repeated trailing separators collapse to the single one
    // the folder always ends with.
    const struct {
        const char* value;
        bool found;
        const char* folder;
    } cases[] = {
        {"/opt/quenwick", true, "/opt/quenwick/"},
        {"/opt/quenwick//", true, "/opt/quenwick/"},
        {"", false, ""},
        {"opt/quenwick", false, ""},
        {"~/quenwick", false, ""}, // a path that would need expanding
    };
    for (const auto& c : cases) {
        Profile p(c.value);
        AppProfile profile(p.user, p.machine);
        EXPECT_EQ(profile.ReadInstallDir(), c.found) << c.value;
        EXPECT_EQ(profile.installFolder, c.folder) << c.value;
    }
    // Machine settings without the machine section give no install folder.
    qw::SettingsFile user, noSection;
    AppProfile profile(user, noSection);
    EXPECT_FALSE(profile.ReadInstallDir());
}

TEST(AppProfile, FirstRunDefaults) {
    Profile p("/opt/q");
    AppProfile profile(p.user, p.machine);
    ASSERT_TRUE(profile.ReadInstallDir());
    profile.SetDefaultProgrammerFolder();
    profile.LoadAppSettings();
    EXPECT_EQ(profile.lastFile, "");
    EXPECT_EQ(profile.programmingFolder, profile.defaultProgrammingFolder);
    EXPECT_EQ(profile.storedBuildDate, "");
    // The default library folder is libBackup/ below the install folder, and the chip folder is
    // Chip2.00/ below that.
    EXPECT_EQ(profile.libraryFolder, "/opt/q/libBackup/");
    EXPECT_EQ(profile.chipFolder, "/opt/q/libBackup/Chip2.00/");
}

TEST(AppProfile, FolderKinds) {
    Profile p("/opt/q");
    AppProfile profile(p.user, p.machine);
    profile.ReadInstallDir();
    profile.SetDefaultProgrammerFolder();
    profile.LoadAppSettings();
    profile.SetProgrammerFolder("/prog");
    const struct {
        int kind;
        // Kind 1 is the chip folder, 2 VCO, 3 resources, 5 op-amp, 16 the programmer folder and 17
        // the install folder. The other kinds listed, including 0 and -1, give an empty string.
        const char* folder;
    } cases[] = {{1, "/opt/q/libBackup/Chip2.00/"},
                 {2, "/opt/q/libBackup/VCO/"},
                 {3, "/opt/q/res/"},
                 {5, "/opt/q/libBackup/OpAmp/"},
                 {16, "/prog/"},
                 {17, "/opt/q/"},
                 {0, ""},
                 {4, ""},
                 {6, ""},
                 {15, ""},
                 {18, ""},
                 {-1, ""}};
    for (const auto& c : cases) EXPECT_EQ(profile.GetFolder(c.kind), c.folder) << c.kind;
}

TEST(AppProfile, StoredLibraryFolderIsKeptOnlyWhileItExists) {
    TempFolder dir;
    fs::create_directories(dir.path / "mylib");
    const struct {
        std::string stored;
        std::string expected;
    } cases[] = {
        {dir.Str() + "mylib", dir.Str() + "mylib/"}, // a separator to append names to
        {dir.Str() + "mylib///", dir.Str() + "mylib/"},
        {dir.Str() + "gone/", "/opt/q/libBackup/"}, // no such folder any more
        {"", "/opt/q/libBackup/"},
    };
    for (const auto& c : cases) {
        Profile p("/opt/q");
        p.user.SetString("2.00 FileInfo", "libDir", c.stored);
        AppProfile profile(p.user, p.machine);
        profile.ReadInstallDir();
        profile.LoadAppSettings();
        EXPECT_EQ(profile.libraryFolder, c.expected) << c.stored;
    }
}

TEST(AppProfile, SavingKeepsAnEarlierLastFileAndSetsTheBuildDate) {
    Profile p("/opt/q");
    p.user.SetString("2.00 FileInfo", "LastFile", "/d/old.qor");
    p.user.SetString("2.00 FileInfo", "ProgrammerFileDir", "/eval/");
    AppProfile profile(p.user, p.machine);
    profile.ReadInstallDir();
    profile.SetDefaultProgrammerFolder();
    profile.LoadAppSettings();
    EXPECT_EQ(profile.lastFile, "/d/old.qor");
    EXPECT_EQ(profile.programmingFolder, "/eval/");
    // Saving an empty lastFile keeps the entry already stored.
    profile.lastFile.clear(); // nothing known in this run
    profile.SaveAppSettings();
    EXPECT_EQ(p.user.GetString("2.00 FileInfo", "LastFile"), "/d/old.qor");
    EXPECT_EQ(p.user.GetString("2.00 FileInfo", "Build Date"), BuildDate());
    profile.lastFile = "/d/new.qor";
    profile.SaveAppSettings();
    EXPECT_EQ(p.user.GetString("2.00 FileInfo", "LastFile"), "/d/new.qor");
}

TEST(AppProfile, SettingFoldersNormalisesSeparatorsAndPublishes) {
    Profile p("/opt/q");
    AppProfile profile(p.user, p.machine);
    int published = 0;
    // onFoldersChanged is expected to run once for each folder setter, so the two calls below give
    // 2.
    profile.onFoldersChanged = [&] { ++published; };
    profile.SetProgrammerFolder("/eval/bin//");
    EXPECT_EQ(profile.programmingFolder, "/eval/bin/");
    profile.SetLibraryFolder("/home/u/lib///");
    EXPECT_EQ(profile.libraryFolder, "/home/u/lib/");
    EXPECT_EQ(profile.chipFolder, "/home/u/lib/Chip2.00/");
    // Setting the library folder writes libDir and the build date to the user settings at once.
    EXPECT_EQ(p.user.GetString("2.00 FileInfo", "libDir"), "/home/u/lib/");
    EXPECT_EQ(p.user.GetString("2.00 FileInfo", "Build Date"), BuildDate());
    EXPECT_EQ(profile.storedBuildDate, BuildDate());
    EXPECT_EQ(published, 2);
}

TEST(AppProfile, NameStartsWithChip) {
    const struct {
        const char* text;
        const char* chip;
        bool expected;
    } cases[] = {
        {"ZR412_eval", "ZR412-N", true},
        {"ZR412", "ZR412-V", true},
        {"ZR41", "ZR412-N", false},
        {"ZR413x", "ZR412", false},
        {"-N board", "-N", true},
        {"ZR412-N", "ZR412-N", true},
        {"", "ZR401", false},
        {"anything", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameStartsWithChip(c.text, c.chip), c.expected) << c.text << " " << c.chip;
}

TEST(AppProfile, HelpKeywordsComeFromTheHelpFolder) {
    TempFolder dir;
    // keywords.txt holds name=number lines. A non-numeric value, an absent name or a missing
    // folder all give 0.
    apptest::WriteText(dir.path / "keywords.txt", "VCO Selector=20723\nbad=x\n");
    EXPECT_EQ(LookupHelpKeyword(dir.Str(), "VCO Selector"), 20723);
    EXPECT_EQ(LookupHelpKeyword(dir.Str(), "bad"), 0);
    EXPECT_EQ(LookupHelpKeyword(dir.Str(), "absent"), 0);
    EXPECT_EQ(LookupHelpKeyword((dir.path / "none").string(), "VCO Selector"), 0);
}
