/*
 * Brings the user's library folder up to this build's version by copying the install's
 * "libBackup/" sub-folders into it. CheckLibraryFolder weighs three things: the stored build date,
 * each folder's Version.txt and the per-user "libCopyFailed" flag. From these it decides whether
 * to keep, upgrade or newly fill a folder. CopyLibraries walks the sources in name order, backs up
 * changed library files and copies each file through a temporary file. Only then does it record
 * the version and hand the new folder to the AppProfile.
 */
#include "app/library_folder.h"

#include "app/app_profile.h"
#include "platform/files.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLibCopyFailed = "libCopyFailed";

double LibraryVersionOfThisBuild() {
    double v = 0;
    qw::ParseDoubleExact(kVersionText, v);
    return v;
}

// Entries of a folder in name order (the listing order of the file system is
// arbitrary here; sorting makes the copy repeatable).
std::vector<fs::directory_entry> SortedEntries(const fs::path& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // A listing error ends the loop quietly, so a partly read folder yields only the entries read
    // so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    return entries;
}

std::string Lower(std::string s) {
    // Each char goes through unsigned char, so bytes above 127 do not reach std::tolower as
    // negative values.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool LastWrittenAfter(const fs::path& file, std::time_t moment) {
    std::error_code ec;
    auto t = fs::last_write_time(file, ec);
    // A time that cannot be read counts as not newer, so that file gets no backup.
    if (ec) return false;
    auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::system_clock::to_time_t(sys) > moment;
}

} // namespace

LibraryFolderMaintenance::LibraryFolderMaintenance(AppProfile& profile) : profile_(profile) {}

std::string LibraryFolderMaintenance::VersionFileText() {
    return std::string(kVersionText) + "\nDo not modify or delete this file\n";
}

std::time_t LibraryFolderMaintenance::BackupCutOff() {
    std::tm t{};
    // tm_mon counts from zero, and tm_isdst -1 lets mktime decide daylight saving for the local
    // zone.
    t.tm_year = 2006 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 16;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

std::string LibraryFolderMaintenance::BackupFolderName(std::time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y_%m_%d", &t);
    return std::string("backup_") + text;
}

double LibraryFolderMaintenance::ReadLibraryVersion(const std::string& folder) {
    std::string text;
    try {
        auto bytes = qw::ReadFileBytes(fs::path(folder) / "Version.txt", 4096);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return 0;
    }
    // Only the first line counts, and a trailing '\r' is dropped so CRLF files still parse.
    // Example: "1.5\r\nDo not..." reads 1.5.
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    double v = 0;
    if (!qw::ParseDoubleExact(line, v)) return 0;
    // Out-of-range numbers become 1, a readable version that still triggers an upgrade whenever
    // this build's version is above 1.
    if (v < 0 || v > 100) return 1;
    return v;
}

bool LibraryFolderMaintenance::GetCommonLibraryFolder(std::string& folder) const {
    fs::path base = commonFolder.empty() ? qw::UserDataFolder() / "Pellworth" / "Quenwick" / "lib"
                                         : fs::path(commonFolder);
    // A relative setting is refused. A root "/" strips to empty and is refused as well.
    if (!base.is_absolute()) return false;
    std::string text = base.string();
    while (!text.empty() && text.back() == '/') text.pop_back();
    if (text.empty()) return false;
    folder = text + "/";
    return true;
}

bool LibraryFolderMaintenance::CreateDirectoryPath(const fs::path& path) {
    std::error_code ec;
    fs::path p = path;
    // "a/b/" has an empty filename, so its parent "a/b" is the folder tested and created.
    if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
    if (fs::exists(p, ec)) return fs::is_directory(p, ec);
    fs::create_directories(p, ec);
    return !ec && fs::is_directory(p, ec);
}

bool LibraryFolderMaintenance::CopyFileShared(const fs::path& source, const fs::path& destination,
                                              bool readOnly) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return false;
    // The temporary sits beside the destination, so the final rename stays within one file system.
    // A leftover temporary is removed first, because copy_options::none refuses to overwrite.
    fs::path temp = destination.parent_path() / ("." + destination.filename().string() + ".copying");
    fs::remove(temp, ec);
    auto fail = [&] {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    };
    if (!fs::copy_file(source, temp, fs::copy_options::none, ec) || ec) return fail();
    fs::last_write_time(temp, fs::last_write_time(source, ec), ec);
    if (ec) return fail();
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (readOnly) {
        fs::permissions(temp, writable, fs::perm_options::remove, ec);
    } else {
        // Writable copies get owner read and write added, so a copy of a read-only source stays
        // editable.
        fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    }
    if (ec) return fail();
    // Renaming replaces a read-only library as well: what counts is that the
    // folder is writable.
    fs::rename(temp, destination, ec);
    if (ec) return fail();
    return true;
}

bool LibraryFolderMaintenance::BackupLibraryFile(const fs::path& subFolder, const std::string& backupName,
                                                 std::time_t cutOff, const fs::path& destinationFile) {
    std::error_code ec;
    if (!fs::is_regular_file(destinationFile, ec) || !LastWrittenAfter(destinationFile, cutOff)) return false;
    // An earlier backup of the same day is kept: the next free numbered folder
    // takes this one.
    fs::path folder = subFolder / backupName;
    // Tries backupName, then backupName_2 up to backupName_999, and takes the first folder without
    // this file name. Beyond 999 no backup is made.
    for (int n = 2; fs::exists(folder / destinationFile.filename(), ec); ++n) {
        if (n > 999) return false;
        folder = subFolder / (backupName + "_" + std::to_string(n));
    }
    if (!CreateDirectoryPath(folder)) return false;
    return CopyFileShared(destinationFile, folder / destinationFile.filename(), false);
}

bool LibraryFolderMaintenance::CopyLibraries(const std::string& destination) {
    const std::string backupName = BackupFolderName(now ? now : std::time(nullptr));
    const std::time_t cutOff = BackupCutOff();
    const fs::path source = fs::path(profile_.installFolder) / "libBackup";
    const fs::path dest(destination);

    std::error_code ec;
    if (!fs::is_directory(source, ec)) return false;
    for (const fs::directory_entry& sub : SortedEntries(source)) {
        if (!sub.is_directory(ec)) continue;
        const std::string name = sub.path().filename().string();
        const fs::path destSub = dest / name;
        if (!CreateDirectoryPath(destSub)) return false;
        for (const fs::directory_entry& file : SortedEntries(sub.path())) {
            if (!file.is_regular_file(ec)) continue;
            const std::string fileName = file.path().filename().string();
            const fs::path target = destSub / fileName;
            // The search starts at index 1, so "Chips.LIB" counts as a library, but a name holding
            // ".lib" only at its very start does not.
            const bool isLibrary = Lower(fileName).find(".lib", 1) != std::string::npos;
            if (isLibrary) BackupLibraryFile(destSub, backupName, cutOff, target);
            // The stem is compared case-sensitively, so "User.lib" is made read-only.
            const bool readOnly = isLibrary && file.path().stem().string() != "user";
            if (!CopyFileShared(file.path(), target, readOnly)) return false;
        }
    }
    // The version file goes last, so that a folder only claims this version
    // once everything in it is current.
    try {
        qw::WriteFileAtomically(dest / "Version.txt", VersionFileText());
    } catch (const std::exception&) {
        return false;
    }
    // Reached only after every file and Version.txt are written, so a failed copy never switches
    // the library folder.
    profile_.SetLibraryFolder(destination);
    return true;
}

void LibraryFolderMaintenance::CheckLibraryFolder() {
    qw::SettingsFile& store = profile_.user;
    const std::string& section = profile_.settings->fileInfoSection;
    const double thisVersion = LibraryVersionOfThisBuild();
    const std::string stored = profile_.storedBuildDate;
    // An empty stored date, with no earlier run recorded, counts as the same build.
    const bool sameBuild = stored.empty() || stored == BuildDate();

    if (sameBuild) {
        double v = ReadLibraryVersion(profile_.libraryFolder);
        // A readable version keeps the current folder, upgraded in place only when it is older
        // than this build.
        if (v > 0) {
            if (v < thisVersion) CopyLibraries(profile_.libraryFolder);
            return;
        }
        std::string shared;
        if (GetCommonLibraryFolder(shared)) {
            double w = ReadLibraryVersion(shared);
            // The shared folder is reused or upgraded only while the failure flag is clear. A
            // failed upgrade sets the flag, and either way the check ends here.
            if (w > 0 && store.GetInt(section, kLibCopyFailed, 0) == 0) {
                if (w < thisVersion) {
                    if (!CopyLibraries(shared)) store.SetInt(section, kLibCopyFailed, 1);
                    return;
                }
                profile_.SetLibraryFolder(shared);
                return;
            }
        }
    }
    // Reached when no folder had a usable version, or when the build changed. A full copy into the
    // shared folder is tried unless the flag is set and the stored date equals this build's.
    if (store.GetInt(section, kLibCopyFailed, 0) == 0 || stored != BuildDate()) {
        std::string shared;
        if (!GetCommonLibraryFolder(shared) || !CreateDirectoryPath(shared) || !CopyLibraries(shared))
            store.SetInt(section, kLibCopyFailed, 1);
    }
}
