#pragma once
// Settings files: the program's replacement of the registry. A file holds
// sections ("[2.00 Settings]") of named values ("wm=1"), each value a text;
// integers are stored in decimal and byte strings in hexadecimal. The
// machine-wide settings are a file the build and the install write (read
// only); the per-user settings are a file under the user's configuration
// folder, written back whenever a value changes, as the registry was.
//
// Several running programs share the per-user file: a write takes the file as
// it is on disk and changes in it only the values this program set or removed
// since it read them, under a lock on a file beside it ("NAME.lock"), so that
// what another program wrote in the meantime stays.
//
// Names of sections and values compare exactly. Values keep every character:
// a backslash, a line break and a carriage return are written as "\\", "\n"
// and "\r", and a value with blanks at either end is written in double quotes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qw {

class SettingsFile {
public:
    // An empty set of values that belongs to no file (Save does nothing).
    SettingsFile() = default;
    // The values of `path`; a missing or unreadable file gives no values.
    explicit SettingsFile(std::filesystem::path path);

    // Replaces the values by those of a settings text (the next Save writes
    // them all). Lines that are neither a section header nor "name=value"
    // (comments starting with ';' or '#' among them) are ignored; blanks
    // around names and values are dropped.
    void Parse(std::string_view text);
    std::string Text() const;

    const std::filesystem::path& Path() const { return path_; }
    // Whether the file existed and was read by the constructor.
    bool WasRead() const { return read_; }

    bool Has(std::string_view section, std::string_view name) const;
    std::optional<std::string> Get(std::string_view section, std::string_view name) const;
    std::string GetString(std::string_view section, std::string_view name,
                          std::string_view fallback = {}) const;
    // A value that is absent or not a whole decimal integer of 32 bits gives
    // the fallback.
    int GetInt(std::string_view section, std::string_view name, int fallback) const;
    // A value that is absent or not an even number of hexadecimal digits gives none.
    std::optional<std::vector<std::uint8_t>> GetBytes(std::string_view section, std::string_view name) const;

    // Setting a value writes the file at once when it belongs to one and
    // `autoSave` is on; these return false when that write failed. Setting a
    // value to what it already is here changes nothing and writes nothing.
    bool SetString(std::string_view section, std::string_view name, std::string_view value);
    bool SetInt(std::string_view section, std::string_view name, int value);
    bool SetBytes(std::string_view section, std::string_view name, const std::vector<std::uint8_t>& bytes);
    bool Remove(std::string_view section, std::string_view name);

    // Writes the values this program changed into the file as it is on disk
    // (creating its folder), through a temporary file; the file keeps every
    // other value another program wrote meanwhile. False when it cannot be
    // written, with the reason in LastError(); the changes then stay to be
    // written by the next Save.
    bool Save();
    // Takes the values of `section` as the file on disk holds them now,
    // keeping the changes of this program that are not written yet. Lists
    // kept over several values (the recent files) start from this before a
    // change, so that what another program added to them stays.
    void RereadSection(std::string_view section);
    const std::string& LastError() const { return error_; }

    bool autoSave = true;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    bool Changed(std::string_view section, std::string_view name);
    // The values of the file on disk (read under the caller's lock) with this
    // program's changes applied; none when the file is absent or cannot be
    // read. `diskText` receives the file's text.
    std::optional<SettingsFile> MergedWithDisk(std::optional<std::string>& diskText) const;

    std::filesystem::path path_;
    std::vector<Section> sections_;
    // The values set or removed here since the file was read or written.
    std::vector<std::pair<std::string, std::string>> changed_;
    // Every value is written as held here (after Parse).
    bool changedAll_ = false;
    std::string error_;
    bool read_ = false;
};

// The folder for the user's own settings: $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path UserConfigFolder();
// The folder for the user's own data: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path UserDataFolder();

} // namespace qw
