#pragma once
// The program's stored settings and folders. RegistrySettings names the two
// per-user sections ("2.00 Settings" and "2.00 FileInfo"); AppProfile holds
// the folders the program works with (install, library, chip, programming),
// the last design saved and the stored build date, reads them at start-up
// and writes them back at exit, and answers folder queries by kind.
//
// Folders are kept with one trailing '/', so that a file name can be appended.

#include "framework/product_identity.h"
#include "platform/settings.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The maker's key under which the program's settings live.
inline constexpr std::string_view kRegistryKey = "Pellworth";
// The date of this build ("Mmm dd yyyy"); a new build refreshes the user's
// library folder once.
const std::string& BuildDate();

// Folder kinds of GetFolder (the model's AppFolderKind adds the first four).
enum AppFolder {
    kFolderChips = 1,
    kFolderVco = 2,
    kFolderRes = 3,
    kFolderOpAmp = 5,
    kFolderProgramming = 16,
    kFolderInstall = 17,
};

// The section of the machine-wide settings that holds "InstallDir".
std::string MachineSectionName();

class RegistrySettings {
public:
    explicit RegistrySettings(qw::SettingsFile& store);
    // Writes "Build Date" (this build's) into the settings section when asked to.
    virtual ~RegistrySettings();
    RegistrySettings(const RegistrySettings&) = delete;
    RegistrySettings& operator=(const RegistrySettings&) = delete;

    // An empty name means "Settings" (or "FileInfo").
    virtual void SetSettingsSection(const std::string& name);
    virtual void SetFileInfoSection(const std::string& name);
    // "2.00 <name>" when `qualify` is set, else the name unchanged.
    virtual std::string QualifySectionName(const std::string& name, bool qualify) const;

    int GetSettingsInt(std::string_view name, int fallback) const;
    // Empty when absent.
    std::string GetFileInfoString(std::string_view name) const;

    bool writeBuildDate = true;
    std::string buildDate; // the settings section's "Build Date" when constructed
    std::string versionText{kVersionText};
    std::string settingsSection;
    std::string fileInfoSection;
    qw::SettingsFile& store;
};

class AppProfile {
public:
    // `user` is the per-user settings file, `machine` the machine-wide one.
    AppProfile(qw::SettingsFile& user, const qw::SettingsFile& machine);
    ~AppProfile();

    // The install folder from the machine-wide settings: the value must be an
    // absolute path (anything else, a path to be expanded such as "~/q" among
    // them, counts as absent). False when there is none.
    bool ReadInstallDir();
    // The folder where the chip maker's programming program is installed by default.
    void SetDefaultProgrammerFolder();
    // Last file, programming folder, stored build date and library folder from
    // the file-info section; a library folder that is unset or does not exist
    // falls back to the install folder's "libBackup/".
    void LoadAppSettings();
    // "LastFile" (only when known), "ProgrammerFileDir" and "Build Date".
    void SaveAppSettings();
    // The last design opened or saved; "LastFile" is written at once.
    void SetLastFile(const std::string& path);

    // The folder of a kind (see AppFolder); an empty text for any other kind.
    std::string GetFolder(int kind) const;
    // Library folder = the folder with trailing separators removed and one
    // '/' appended; the chip folder follows; "libDir" and "Build Date" are
    // written to the file-info section.
    void SetLibraryFolder(const std::string& folder);
    // Programming folder = the text without trailing separators, with one '/'.
    void SetProgrammerFolder(const std::string& folder);

    std::unique_ptr<RegistrySettings> settings;
    qw::SettingsFile& user;
    const qw::SettingsFile& machine;

    std::string storedBuildDate;
    std::string installFolder;
    std::string libraryFolder;
    std::string chipFolder;
    std::string lastFile;
    std::string programmingFolder;
    std::string defaultProgrammingFolder;
    // Called whenever a folder changes, so that the folders can be published
    // to the model code.
    std::function<void()> onFoldersChanged;

private:
    void DeriveChipFolder();
    void FoldersChanged();
};

// Whether `text` begins with the chip name cut before its first '-' (a '-' in
// the first position does not cut): "ZR412-N" matches "ZR412_eval".
bool NameStartsWithChip(std::string_view text, std::string_view chipName);

// A help keyword's context id from the "keywords.txt" of the help folder
// (lines "keyword=id"); 0 when the keyword is not listed.
int LookupHelpKeyword(const std::string& helpFolder, std::string_view keyword);
