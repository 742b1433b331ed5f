/*
 * Tests the start-up check that decides which library folder a user works from: the shared folder
 * filled from the install's libBackup/, an existing shared folder adopted or refreshed with dated
 * backups, or libBackup/ itself after a failed copy. LibraryFixture builds the install tree and
 * machine settings in a temporary folder. Start replays start-up through CheckLibraryFolder with
 * the fixture's shared folder and fixed date. Exit saves the settings, which records the build
 * date. Several tests call Start repeatedly on the same user settings, so each run sees what the
 * previous one left. Stand-alone tests cover the version reader, the backup folder name and the
 * backup cut-off.
 */
#include "app/library_folder.h"

#include "app/app_profile.h"
#include "app_test_support.h"

#include <gtest/gtest.h>

#include <ctime>

using apptest::ReadText;
using apptest::TempFolder;
using apptest::WriteText;
namespace fs = std::filesystem;

namespace {

// Only the owner's write bit is consulted, so a file root could still write counts as read-only
// here.
bool IsWritable(const fs::path& p) {
    return (fs::status(p).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// Noon, with tm_isdst -1 letting mktime choose daylight saving, keeps a one-hour shift from moving
// the time onto another date.
std::time_t LocalTime(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The time_t goes through system_clock into file_clock so the value matches what last_write_time
// reads back.
void SetTime(const fs::path& p, std::time_t when) {
    fs::last_write_time(p, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
}

// One user's start: the install tree, the per-user settings and a shared
// library folder, all inside a temporary folder.
struct LibraryFixture : ::testing::Test {
    LibraryFixture() {
        apptest::MakeInstallTree(dir.path / "install");
        machine.Parse("[" + MachineSectionName() + "]\nInstallDir=" + (dir.path / "install").string() + "\n");
        // The trailing slash lets tests append names such as "Version.txt" directly.
        shared = (dir.path / "data/Pellworth/Quenwick/lib").string() + "/";
    }
    // The start-up up to and including the library check.
    void Start() {
        // A new AppProfile on each Start reads the same user and machine SettingsFile objects, so
        // whatever earlier starts wrote is seen.
        profile = std::make_unique<AppProfile>(user, machine);
        ASSERT_TRUE(profile->ReadInstallDir());
        profile->LoadAppSettings();
        LibraryFolderMaintenance m(*profile);
        m.commonFolder = shared;
        // The fixed date of 2024-03-09 names the backup folders backup_2024_03_09.
        m.now = today;
        m.CheckLibraryFolder();
    }
    // The end of a run: the build date goes to the file-info section.
    void Exit() { profile->SaveAppSettings(); }
    // Absent counts as 0, as after a successful copy.
    int CopyFailed() const { return user.GetInt("2.00 FileInfo", "libCopyFailed", 0); }

    TempFolder dir;
    qw::SettingsFile user{dir.path / "config/Pellworth/Quenwick.conf"};
    qw::SettingsFile machine;
    std::string shared;
    std::time_t today = LocalTime(2024, 3, 9);
    std::unique_ptr<AppProfile> profile;
};

} // namespace

// The first line is read as a number. Values out of range (150, -3) read as 1.0, an old version,
// so they get refreshed. Text that is not a number, a blank first line, or nan reads as 0.0.
TEST(LibraryVersion, ReadsTheFirstLine) {
    TempFolder dir;
    const struct {
        const char* text;
        double version;
    } cases[] = {{"2.00\nDo not modify or delete this file\n", 2.0},
                 {"1.5\n", 1.5},
                 {"2.00\r\n", 2.0},
                 {"150\n", 1.0}, // out of range counts as an old version
                 {"-3\n", 1.0},
                 {"abc\n", 0.0},
                 {"\n2.00\n", 0.0},
                 {"nan\n", 0.0}};
    for (const auto& c : cases) {
        WriteText(dir.path / "Version.txt", c.text);
        EXPECT_DOUBLE_EQ(LibraryFolderMaintenance::ReadLibraryVersion(dir.Str()), c.version) << c.text;
    }
    fs::remove(dir.path / "Version.txt");
    // A missing Version.txt also reads as 0.0.
    EXPECT_EQ(LibraryFolderMaintenance::ReadLibraryVersion(dir.Str()), 0.0);
}

// At 23:00 local time, UTC is already the 6th in zones west of UTC, so this checks that the name
// uses the local date.
TEST(LibraryVersion, BackupFolderNameUsesTheLocalDate) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 23;
    t.tm_isdst = -1;
    EXPECT_EQ(LibraryFolderMaintenance::BackupFolderName(std::mktime(&t)), "backup_2024_01_05");
    EXPECT_EQ(LibraryFolderMaintenance::VersionFileText(), "2.00\nDo not modify or delete this file\n");
}

TEST_F(LibraryFixture, FirstRunFillsTheSharedFolderAndAdoptsIt) {
    const fs::path shippedChips = dir.path / "install/libBackup/Chip2.00/Marrowind.lib";
    const std::time_t shippedTime = LocalTime(2020, 6, 1);
    // The old time is set before the copy, so the later check shows that copying keeps
    // modification times.
    SetTime(shippedChips, shippedTime);
    Start();
    EXPECT_EQ(profile->libraryFolder, shared);
    EXPECT_EQ(profile->chipFolder, shared + "Chip2.00/");
    EXPECT_EQ(user.GetString("2.00 FileInfo", "libDir"), shared);
    EXPECT_EQ(user.GetString("2.00 FileInfo", "Build Date"), BuildDate());
    EXPECT_EQ(CopyFailed(), 0);
    EXPECT_EQ(ReadText(shared + "Version.txt"), LibraryFolderMaintenance::VersionFileText());
    EXPECT_EQ(ReadText(shared + "VCO/Vcos.lib"), "shipped vcos\n");
    EXPECT_EQ(ReadText(shared + "VCO/searchOrder.txt"), "Vcos\n");
    EXPECT_FALSE(fs::exists(shared + "README")) << "files outside the sub-folders stay behind";
    EXPECT_FALSE(IsWritable(shared + "VCO/Vcos.lib"));
    EXPECT_FALSE(IsWritable(shared + "Chip2.00/Marrowind.lib"));
    EXPECT_TRUE(IsWritable(shared + "OpAmp/user.lib")) << "the user's own library stays writable";
    EXPECT_TRUE(IsWritable(shared + "VCO/searchOrder.txt"));
    // The short-form caches compare modification times with the libraries.
    EXPECT_EQ(fs::last_write_time(shared + "Chip2.00/Marrowind.lib"), fs::last_write_time(shippedChips));
    // Nothing was there to back up.
    EXPECT_FALSE(fs::exists(shared + "VCO/backup_2024_03_09"));
}

// The first run fills and adopts the folder, and Exit records the build. The second run, with the
// same build and version 2.00, leaves the user's edit alone. Lowering Version.txt to 1.5 makes the
// third run restore the shipped file, keep the edit in today's backup and write version 2.00.
TEST_F(LibraryFixture, ACurrentFolderIsLeftAloneAndAnOlderOneIsRefreshed) {
    Start();
    Exit();
    // The user changes a shipped library (making it writable first).
    const fs::path vcos = shared + "VCO/Vcos.lib";
    // Shipped libraries were copied read-only, so the test has to add write permission before
    // changing one.
    fs::permissions(vcos, fs::perms::owner_write, fs::perm_options::add);
    WriteText(vcos, "edited by the user\n");
    Start();
    EXPECT_EQ(ReadText(vcos), "edited by the user\n") << "version 2.00 is current";

    WriteText(shared + "Version.txt", "1.5\nDo not modify or delete this file\n");
    Start();
    EXPECT_EQ(ReadText(vcos), "shipped vcos\n");
    EXPECT_EQ(ReadText(shared + "VCO/backup_2024_03_09/Vcos.lib"), "edited by the user\n");
    EXPECT_EQ(LibraryFolderMaintenance::ReadLibraryVersion(shared), 2.0);

    // 250 is above the range and reads as 1.0. A second backup on the same date gets the suffix _2
    // instead of overwriting the first.
    WriteText(shared + "Version.txt", "250\n");
    fs::permissions(vcos, fs::perms::owner_write, fs::perm_options::add);
    WriteText(vcos, "edited again\n");
    Start();
    EXPECT_EQ(ReadText(vcos), "shipped vcos\n") << "a version above one hundred counts as old";
    // The morning's backup is kept; the second one of the day gets a number.
    EXPECT_EQ(ReadText(shared + "VCO/backup_2024_03_09/Vcos.lib"), "edited by the user\n");
    EXPECT_EQ(ReadText(shared + "VCO/backup_2024_03_09_2/Vcos.lib"), "edited again\n");
}

// Files dated 2006-05-15 are not backed up and files dated 2006-05-16 are, so the cut-off lies
// between them. A missing file returns false, and only copied files appear in backup_x.
TEST_F(LibraryFixture, OnlyFilesWrittenAfterTheCutOffAreBackedUp) {
    const fs::path sub = dir.path / "sub";
    WriteText(sub / "old.lib", "old");
    WriteText(sub / "new.lib", "new");
    SetTime(sub / "old.lib", LocalTime(2006, 5, 15));
    SetTime(sub / "new.lib", LocalTime(2006, 5, 16));
    const std::time_t cut = LibraryFolderMaintenance::BackupCutOff();
    EXPECT_FALSE(LibraryFolderMaintenance::BackupLibraryFile(sub, "backup_x", cut, sub / "old.lib"));
    EXPECT_TRUE(LibraryFolderMaintenance::BackupLibraryFile(sub, "backup_x", cut, sub / "new.lib"));
    EXPECT_FALSE(LibraryFolderMaintenance::BackupLibraryFile(sub, "backup_x", cut, sub / "missing.lib"));
    EXPECT_FALSE(fs::exists(sub / "backup_x/old.lib"));
    EXPECT_EQ(ReadText(sub / "backup_x/new.lib"), "new");
}

// A regular file named OpAmp blocks that sub-folder, so the copy fails. The run then falls back to
// the install's libBackup/, sets libCopyFailed to 1 and writes neither Version.txt nor libDir.
TEST_F(LibraryFixture, AFailedCopyIsMarkedAndRetriedOnlyByANewBuild) {
    // A file where the op-amp folder should go: that folder cannot be made.
    WriteText(shared + "OpAmp", "in the way");
    Start();
    EXPECT_EQ(CopyFailed(), 1);
    EXPECT_EQ(profile->libraryFolder, (dir.path / "install/libBackup/").string());
    EXPECT_FALSE(fs::exists(shared + "Version.txt")) << "a partial copy does not claim the version";
    EXPECT_FALSE(user.Has("2.00 FileInfo", "libDir"));
    // Exit stores this build's date. The next Start sees the same build and the failure mark, and
    // does not copy again even after the obstacle is gone.
    Exit();

    fs::remove(shared + "OpAmp");
    Start();
    EXPECT_FALSE(fs::exists(shared + "Version.txt")) << "the same build does not try again";
    EXPECT_EQ(profile->libraryFolder, (dir.path / "install/libBackup/").string());

    // A different stored build date makes the next start retry the copy, which now succeeds and
    // adopts the shared folder.
    user.SetString("2.00 FileInfo", "Build Date", "Jan 01 2001"); // as an earlier build left it
    Start();
    EXPECT_EQ(profile->libraryFolder, shared);
    EXPECT_EQ(LibraryFolderMaintenance::ReadLibraryVersion(shared), 2.0);
}

// A changed build date refreshes the shipped chip library even though Version.txt is current,
// backing up the stale copy under today's date.
TEST_F(LibraryFixture, ANewBuildRefreshesTheSharedFolderOnce) {
    Start();
    Exit();
    const fs::path chips = shared + "Chip2.00/Marrowind.lib";
    fs::permissions(chips, fs::perms::owner_write, fs::perm_options::add);
    WriteText(chips, "stale\n");
    user.SetString("2.00 FileInfo", "Build Date", "Jan 01 2001");
    Start();
    EXPECT_EQ(ReadText(chips), "shipped chips\n");
    EXPECT_EQ(ReadText(shared + "Chip2.00/backup_2024_03_09/Marrowind.lib"), "stale\n");
}

// A current Version.txt written by someone else is enough for adoption: nothing is copied over the
// existing library.
TEST_F(LibraryFixture, AnotherUsersCurrentSharedFolderIsAdopted) {
    // The shared folder is current, but this user's settings still name libBackup/.
    WriteText(shared + "Version.txt", LibraryFolderMaintenance::VersionFileText());
    WriteText(shared + "VCO/Vcos.lib", "kept\n");
    Start();
    EXPECT_EQ(profile->libraryFolder, shared);
    EXPECT_EQ(ReadText(shared + "VCO/Vcos.lib"), "kept\n");
}
