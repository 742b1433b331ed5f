#pragma once
// Keeping the user's library folder (chip, VCO and op-amp libraries) in step
// with the libraries this build ships in the install's "libBackup/".
//
// The library folder lives under the user's data folder
// (<data>/Pellworth/Quenwick/lib). At start-up the check compares the stored
// build date and the folder's "Version.txt" with this build and, when needed,
// copies the shipped libraries into it, keeping dated backups of library
// files the user may have changed, marks the shipped libraries read-only
// (a library named "user.lib" stays writable), writes "Version.txt" last, and
// makes the folder the library folder. A failed copy is remembered in
// "libCopyFailed" and not retried until another build runs.
//
// Copies keep the source's modification time, since the short-form caches of
// the libraries are rebuilt by comparing times; each copy goes through a
// temporary file renamed over the old one, so a failed copy leaves the old
// library whole.

#include <ctime>
#include <filesystem>
#include <string>

class AppProfile;

class LibraryFolderMaintenance {
public:
    explicit LibraryFolderMaintenance(AppProfile& profile);

    void CheckLibraryFolder();

    // The number on the first line of the folder's "Version.txt": 0 when the
    // file cannot be read or its first line is not a number, 1 when the number
    // is negative or above one hundred.
    static double ReadLibraryVersion(const std::string& folder);
    // The shared library folder with one trailing '/'; false when there is no
    // place for it.
    bool GetCommonLibraryFolder(std::string& folder) const;
    // Copies every sub-folder of the install's "libBackup/" into `destination`
    // (one trailing '/'). Stops at the first folder or file that fails; writes
    // "Version.txt" and makes the destination the library folder only when
    // everything was copied.
    bool CopyLibraries(const std::string& destination);
    // Copies a file (keeping its modification time), read-only when asked.
    static bool CopyFileShared(const std::filesystem::path& source, const std::filesystem::path& destination,
                               bool readOnly);
    // Backs an existing destination file up when it was last written after the
    // cut-off: into <sub-folder>/<backup name>/, or, when an earlier backup of
    // the same day holds that file already, into <backup name>_2/, _3/, ...
    // Returns whether a backup was made.
    static bool BackupLibraryFile(const std::filesystem::path& subFolder, const std::string& backupName,
                                  std::time_t cutOff, const std::filesystem::path& destinationFile);
    // Creates the folder and every missing parent; false when something in
    // the way is not a folder or cannot be created.
    static bool CreateDirectoryPath(const std::filesystem::path& path);

    // "backup_" and the local date of `now` as "%Y_%m_%d".
    static std::string BackupFolderName(std::time_t now);
    // 16 May 2006, 00:00 local time: only library files written after it are
    // backed up before they are replaced.
    static std::time_t BackupCutOff();
    // "2.00", a line feed and the warning line.
    static std::string VersionFileText();

    // The shared library folder; empty: the default under the user's data folder.
    std::string commonFolder;
    // The moment that dates backups; 0: the current time.
    std::time_t now = 0;

private:
    AppProfile& profile_;
};
