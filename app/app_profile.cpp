/*
 * Keeps the program's folders and per-user settings in step with two settings files.
 * RegistrySettings picks the section names, which carry versionText when it is set, and reads
 * single values. AppProfile reads the install folder from the machine-wide file, loads and saves
 * the file-info values in the per-user file, and normalises each folder to end in one '/'. Each
 * folder change ends in FoldersChanged, which runs onFoldersChanged when it is set.
 * LoadAppSettings falls back to the install folder's "libBackup/", so ReadInstallDir is meant to
 * run before it.
 */
#include "app/app_profile.h"

#include "platform/files.h"
#include "platform/numbers.h"

#include <algorithm>
#include <exception>
#include <system_error>

#ifndef QW_BUILD_DATE
// Used only when the build does not define QW_BUILD_DATE itself; BuildDate returns whichever text
// is in force.
#define QW_BUILD_DATE "Dec 18 2013"
#endif

namespace {

// The file-info section's values.
constexpr std::string_view kLastFile = "LastFile";
constexpr std::string_view kProgrammerDir = "ProgrammerFileDir";
constexpr std::string_view kBuildDateValue = "Build Date";
constexpr std::string_view kLibDir = "libDir";

// Strips every trailing '/' or '\\', so "/a/b\\/" becomes "/a/b", and a string of separators only
// becomes empty.
std::string WithoutTrailingSeparators(std::string s) {
    while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}

} // namespace

const std::string& BuildDate() {
    static const std::string date = QW_BUILD_DATE;
    return date;
}

std::string MachineSectionName() {
    return std::string(kRegistryKey) + "/" + std::string(kAppTitle) + "/" + std::string(kVersionText);
}

// The section names are set before the read, because buildDate comes from the qualified settings
// section. versionText already holds its member initialiser when the body runs.
RegistrySettings::RegistrySettings(qw::SettingsFile& s) : store(s) {
    SetSettingsSection("");
    SetFileInfoSection("");
    buildDate = store.GetString(settingsSection, kBuildDateValue);
}

RegistrySettings::~RegistrySettings() {
    if (writeBuildDate) store.SetString(settingsSection, kBuildDateValue, BuildDate());
}

void RegistrySettings::SetSettingsSection(const std::string& name) {
    // With a non-empty versionText, an empty name gives versionText + " Settings". Clearing
    // versionText before the call gives the bare name.
    settingsSection = QualifySectionName(name.empty() ? "Settings" : name, !versionText.empty());
}

void RegistrySettings::SetFileInfoSection(const std::string& name) {
    fileInfoSection = QualifySectionName(name.empty() ? "FileInfo" : name, !versionText.empty());
}

std::string RegistrySettings::QualifySectionName(const std::string& name, bool qualify) const {
    return qualify ? versionText + " " + name : name;
}

int RegistrySettings::GetSettingsInt(std::string_view name, int fallback) const {
    return store.GetInt(settingsSection, name, fallback);
}

std::string RegistrySettings::GetFileInfoString(std::string_view name) const {
    return store.GetString(fileInfoSection, name);
}

AppProfile::AppProfile(qw::SettingsFile& u, const qw::SettingsFile& m)
    : settings(std::make_unique<RegistrySettings>(u)), user(u), machine(m) {}

AppProfile::~AppProfile() = default;

// installFolder is cleared first, so a missing or relative value leaves it empty and runs no
// callback. Example: "/opt/q//" becomes "/opt/q/".
bool AppProfile::ReadInstallDir() {
    installFolder.clear();
    std::string value = machine.GetString(MachineSectionName(), "InstallDir");
    if (value.empty() || value.front() != '/') return false;
    installFolder = WithoutTrailingSeparators(value) + "/";
    FoldersChanged();
    return true;
}

void AppProfile::SetDefaultProgrammerFolder() {
    defaultProgrammingFolder = "/opt/Marrowind BV/ZR4xx Evaluation Software/";
    programmingFolder = defaultProgrammingFolder;
    FoldersChanged();
}

void AppProfile::LoadAppSettings() {
    lastFile = settings->GetFileInfoString(kLastFile);
    std::string programmer = settings->GetFileInfoString(kProgrammerDir);
    // An empty stored value keeps the current programming folder, such as the one set by
    // SetDefaultProgrammerFolder.
    if (!programmer.empty()) programmingFolder = programmer;
    storedBuildDate = settings->GetFileInfoString(kBuildDateValue);

    std::string lib = settings->GetFileInfoString(kLibDir);
    std::error_code ec;
    // A stat error counts as not a folder, so the fallback is taken. With an empty installFolder
    // the fallback is the relative "libBackup/".
    if (lib.empty() || !std::filesystem::is_directory(WithoutTrailingSeparators(lib), ec))
        lib = installFolder + "libBackup/";
    // Folders written by hand in the other platform's form, or without the
    // trailing separator that file names are appended to, still work.
    std::replace(lib.begin(), lib.end(), '\\', '/');
    libraryFolder = WithoutTrailingSeparators(lib) + "/";
    DeriveChipFolder();
    FoldersChanged();
}

void AppProfile::SaveAppSettings() {
    if (!lastFile.empty()) user.SetString(settings->fileInfoSection, kLastFile, lastFile);
    user.SetString(settings->fileInfoSection, kProgrammerDir, programmingFolder);
    user.SetString(settings->fileInfoSection, kBuildDateValue, BuildDate());
}

void AppProfile::SetLastFile(const std::string& path) {
    lastFile = path;
    if (!lastFile.empty()) user.SetString(settings->fileInfoSection, kLastFile, lastFile);
}

// The VCO and op-amp folders hang off the library folder, and the resource folder hangs off the
// install folder. Each is empty while its base is empty, rather than a bare relative name.
// Example: libraryFolder "/x/lib/" with kFolderVco gives "/x/lib/VCO/". Kind 4 reaches the
// default.
std::string AppProfile::GetFolder(int kind) const {
    switch (kind) {
    case kFolderChips:
        return chipFolder;
    case kFolderVco:
        return libraryFolder.empty() ? std::string() : libraryFolder + "VCO/";
    case kFolderRes:
        return installFolder.empty() ? std::string() : installFolder + "res/";
    case kFolderOpAmp:
        return libraryFolder.empty() ? std::string() : libraryFolder + "OpAmp/";
    case kFolderProgramming:
        return programmingFolder;
    case kFolderInstall:
        return installFolder;
    default:
        return {};
    }
}

void AppProfile::SetLibraryFolder(const std::string& folder) {
    libraryFolder = WithoutTrailingSeparators(folder) + "/";
    DeriveChipFolder();
    user.SetString(settings->fileInfoSection, kLibDir, libraryFolder);
    user.SetString(settings->fileInfoSection, kBuildDateValue, BuildDate());
    // Keeping storedBuildDate in step makes a later CheckLibraryFolder in this run treat the build
    // as already seen.
    storedBuildDate = BuildDate();
    FoldersChanged();
}

void AppProfile::SetProgrammerFolder(const std::string& folder) {
    programmingFolder = WithoutTrailingSeparators(folder) + "/";
    FoldersChanged();
}

void AppProfile::DeriveChipFolder() {
    // "/x/lib/" gives "/x/lib/Chip", then the version text and "/". It runs after each library
    // folder change, so the two folders never disagree.
    chipFolder = libraryFolder + "Chip" + std::string(kVersionText) + "/";
}

void AppProfile::FoldersChanged() {
    if (onFoldersChanged) onFoldersChanged();
}

bool NameStartsWithChip(std::string_view text, std::string_view chipName) {
    std::size_t dash = chipName.find('-');
    // A dash at position 0 does not cut, so "-Q" stays whole. Example: chip "AB7-X" gives the stem
    // "AB7", which matches "AB7_eval". A text shorter than the stem gives a shorter substr and
    // never matches.
    std::string_view stem = dash != std::string_view::npos && dash > 0 ? chipName.substr(0, dash) : chipName;
    return text.substr(0, stem.size()) == stem;
}

int LookupHelpKeyword(const std::string& helpFolder, std::string_view keyword) {
    if (helpFolder.empty() || keyword.empty()) return 0;
    qw::SettingsFile file;
    try {
        auto bytes = qw::ReadFileBytes(std::filesystem::path(helpFolder) / "keywords.txt", 1u << 20);
        // The read is capped at 1u << 20 bytes. The "[k]" header puts every "keyword=id" line into
        // one section, k, for GetInt. A failed read or parse gives 0.
        file.Parse("[k]\n" + std::string(bytes.begin(), bytes.end()));
    } catch (const std::exception&) {
        return 0;
    }
    int id = file.GetInt("k", keyword, 0);
    // Zero and negative ids are reported as 0, the same as an unlisted keyword.
    return id > 0 ? id : 0;
}
