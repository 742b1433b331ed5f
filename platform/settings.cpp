/*
 * Keeps INI-style settings in memory as ordered sections of name/value pairs and writes them back
 * so concurrent programs do not lose each other's values. The constructor reads and parses the
 * file. Each Set or Remove that alters a value records the section and name in changed_ and, with
 * autoSave, calls Save. Save takes SettingsLock, re-reads the disk file, replays only the recorded
 * keys onto a fresh parse of it, and writes the result atomically when it differs. RereadSection
 * uses the same merge to refresh one section in memory.
 */
#include "platform/settings.h"

#include "platform/files.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qw {

namespace {

// `s` without blanks at either end (and without the carriage return of a
// line that ended in CR LF).
std::string_view TrimSettingsBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Takes the next line that is neither blank nor a comment (';' or '#') off the
// front of `text`, without the blanks around it. False at the end of the text.
bool NextSettingsLine(std::string_view& text, std::string_view& line) {
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        line = TrimSettingsBlanks(text.substr(0, eol));
        // With no '\n' left, substr(0, npos) has already taken the rest as the last line, and the
        // remaining text becomes empty.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.front() != ';' && line.front() != '#') return true;
    }
    return false;
}

// Backslashes are doubled first, so the \n and \r escapes written after them cannot be confused
// with a literal backslash.
std::string Escape(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    // Quotes protect what Parse would otherwise lose. Its trim would drop the edge blanks, and
    // Unescape would strip a value's own outer quotes. For example, the value "x" (with its
    // quotes) is written as ""x"" and read back as "x".
    bool quote = !value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                                    value.back() == '\t' || value.front() == '"');
    return quote ? "\"" + out + "\"" : out;
}

std::string Unescape(std::string_view text) {
    // Only one pair of outer quotes is removed. A backslash before n or r gives LF or CR, before
    // any other character gives that character, and a lone trailing backslash is kept.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char n = text[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text of the settings file at `path`; none when there is no such file or
// it cannot be read. A settings file is small; a huge one is not ours and is
// not read.
std::optional<std::string> ReadSettingsText(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    try {
        // The size limit handed to ReadFileBytes is 4 MiB (4 << 20). Any exception from the read
        // means no text, just as a missing file does.
        auto bytes = ReadFileBytes(path, 4u << 20);
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An exclusive lock on "NAME.lock" beside the file that `path` finally names
// (so that programs reaching one file through different links share it), held
// while the settings file is read, merged and written. The file itself is not
// locked: a write puts a new file in its place. Without a lock (a folder that
// takes no new file, or a lock held far longer than any write takes) the file
// is read and written all the same, and the write says whether it could be.
class SettingsLock {
public:
    explicit SettingsLock(const std::filesystem::path& path) {
        std::error_code ec;
        // Resolving links makes every path to one file lock the same "NAME.lock". If resolution
        // fails, the path is used as given.
        std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
        if (ec) target = path;
        const std::string lock = target.string() + ".lock";
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // A lock file that may not be written can still be locked.
        if (fd_ < 0) fd_ = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        using namespace std::chrono_literals;
        const auto giveUp = std::chrono::steady_clock::now() + 5s;
        // The lock is polled without blocking every 5 ms for up to 5 s, and EINTR counts as busy.
        // Any other error, or the timeout, leaves fd_ at -1, and the caller proceeds unlocked.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(5ms);
        }
    }
    ~SettingsLock() {
        // Closing the descriptor releases the flock. Copying is deleted so the descriptor is
        // closed exactly once.
        if (fd_ >= 0) ::close(fd_);
    }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

private:
    int fd_ = -1;
};

// Falls back from an absolute variable to $HOME plus `homeRelative`, then to `homeRelative` alone,
// which is relative to the working folder.
std::filesystem::path XdgFolder(const char* variable, const char* homeRelative) {
    const char* v = std::getenv(variable);
    // A relative value of these variables is to be ignored (XDG base directories).
    if (v && *v && std::filesystem::path(v).is_absolute()) return v;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / homeRelative;
    return std::filesystem::path(homeRelative);
}

} // namespace

SettingsFile::SettingsFile(std::filesystem::path path) : path_(std::move(path)) {
    if (std::optional<std::string> text = ReadSettingsText(path_)) {
        Parse(*text);
        // Parse marks everything as changed. The values just came from the file itself, so that
        // mark is cleared here. A missing file leaves read_ false and changedAll_ at its default
        // false.
        changedAll_ = false;
        read_ = true;
    }
}

// Values before any section header, or after a header with no ']', are ignored. A repeated header
// continues its first section, and a repeated name overwrites the earlier value. rfind makes
// "[a]b]" the section "a]b", and "[]" is a section with an empty name.
void SettingsFile::Parse(std::string_view text) {
    sections_.clear();
    changed_.clear();
    changedAll_ = true;
    Section* current = nullptr;
    std::string_view line;
    while (NextSettingsLine(text, line)) {
        if (line.front() == '[') {
            std::size_t close = line.rfind(']');
            if (close == std::string_view::npos || close == 0) {
                current = nullptr;
                continue;
            }
            std::string name(TrimSettingsBlanks(line.substr(1, close - 1)));
            current = nullptr;
            for (Section& s : sections_)
                if (s.name == name) current = &s;
            if (!current) {
                sections_.push_back({name, {}});
                current = &sections_.back();
            }
            continue;
        }
        std::size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos) continue;
        std::string name(TrimSettingsBlanks(line.substr(0, eq)));
        if (name.empty()) continue;
        std::string value = Unescape(TrimSettingsBlanks(line.substr(eq + 1)));
        bool replaced = false;
        for (auto& [n, v] : current->values)
            if (n == name) v = value, replaced = true;
        if (!replaced) current->values.emplace_back(std::move(name), std::move(value));
    }
}

std::string SettingsFile::Text() const {
    std::string out;
    for (const Section& s : sections_) {
        // A section whose values were all removed writes no header. Sections are separated by one
        // blank line.
        if (s.values.empty()) continue;
        if (!out.empty()) out += '\n';
        out += '[' + s.name + "]\n";
        for (const auto& [n, v] : s.values) out += n + '=' + Escape(v) + '\n';
    }
    return out;
}

const SettingsFile::Section* SettingsFile::FindSection(std::string_view name) const {
    for (const Section& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

SettingsFile::Section* SettingsFile::FindSection(std::string_view name) {
    // The non-const overload reuses the const search. The cast is sound because *this is not const
    // here.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

bool SettingsFile::Has(std::string_view section, std::string_view name) const {
    return Get(section, name).has_value();
}

std::optional<std::string> SettingsFile::Get(std::string_view section, std::string_view name) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    for (const auto& [n, v] : s->values)
        if (n == name) return v;
    return std::nullopt;
}

std::string SettingsFile::GetString(std::string_view section, std::string_view name,
                                    std::string_view fallback) const {
    auto v = Get(section, name);
    return v ? *v : std::string(fallback);
}

int SettingsFile::GetInt(std::string_view section, std::string_view name, int fallback) const {
    auto v = Get(section, name);
    if (!v) return fallback;
    long long n = 0;
    std::size_t used = 0;
    // Whatever follows the characters ParseInt used must be blank, so "12 " is accepted and "12x"
    // gives the fallback. The range check then rejects anything outside int.
    if (!ParseInt(*v, n, &used) || TrimSettingsBlanks(std::string_view(*v).substr(used)).size() != 0)
        return fallback;
    if (n < INT_MIN || n > INT_MAX) return fallback;
    return static_cast<int>(n);
}

std::optional<std::vector<std::uint8_t>> SettingsFile::GetBytes(std::string_view section,
                                                                std::string_view name) const {
    auto v = Get(section, name);
    // An empty value passes the checks and gives an empty byte vector, not none. For example,
    // "0aFf" gives {0x0a, 0xff}.
    if (!v || v->size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(v->size() / 2);
    for (std::size_t i = 0; i < v->size(); i += 2) {
        int hi = HexDigit((*v)[i]), lo = HexDigit((*v)[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

bool SettingsFile::SetString(std::string_view section, std::string_view name, std::string_view value) {
    Section* s = FindSection(section);
    if (!s) {
        sections_.push_back({std::string(section), {}});
        s = &sections_.back();
    }
    bool found = false;
    for (auto& [n, v] : s->values)
        if (n == name) {
            // An unchanged value returns before Changed, so it is neither recorded nor saved.
            if (v == value) return true;
            v = value;
            found = true;
        }
    if (!found) s->values.emplace_back(std::string(name), std::string(value));
    return Changed(section, name);
}

bool SettingsFile::SetInt(std::string_view section, std::string_view name, int value) {
    return SetString(section, name, std::to_string(value));
}

bool SettingsFile::SetBytes(std::string_view section, std::string_view name,
                            const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return SetString(section, name, hex);
}

bool SettingsFile::Remove(std::string_view section, std::string_view name) {
    Section* s = FindSection(section);
    // Removing something already absent succeeds, records nothing and writes nothing.
    if (!s) return true;
    for (auto it = s->values.begin(); it != s->values.end(); ++it)
        if (it->first == name) {
            s->values.erase(it);
            return Changed(section, name);
        }
    return true;
}

bool SettingsFile::Changed(std::string_view section, std::string_view name) {
    const auto key = std::make_pair(std::string(section), std::string(name));
    // The key is recorded even when autoSave is off or Save fails, so a later Save still writes
    // it. Save clears the list only after a successful write.
    if (std::find(changed_.begin(), changed_.end(), key) == changed_.end()) changed_.push_back(key);
    return autoSave ? Save() : true;
}

std::optional<SettingsFile> SettingsFile::MergedWithDisk(std::optional<std::string>& diskText) const {
    diskText = ReadSettingsText(path_);
    // After Parse, or when the disk file cannot be read, there is nothing to merge into, and the
    // caller writes this object's own Text().
    if (!diskText || changedAll_) return std::nullopt;
    SettingsFile merged;
    // `merged` has no path, and with autoSave off its Set and Remove calls only edit memory.
    merged.autoSave = false;
    merged.Parse(*diskText);
    for (const auto& [section, name] : changed_) {
        // Each recorded key takes this object's current state. A value present here is set in the
        // merge, and one absent here is removed from it.
        if (std::optional<std::string> value = Get(section, name)) {
            merged.SetString(section, name, *value);
        } else {
            merged.Remove(section, name);
        }
    }
    return merged;
}

bool SettingsFile::Save() {
    error_.clear();
    if (path_.empty()) return true;
    try {
        std::error_code ec;
        // A folder that cannot be created is ignored here. The write that follows then fails and
        // reports the error.
        if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
        SettingsLock lock(path_);
        // A file that is absent or cannot be read is written whole from here.
        std::optional<std::string> diskText;
        const std::optional<SettingsFile> merged = MergedWithDisk(diskText);
        const std::string text = merged ? merged->Text() : Text();
        // An identical text on disk is left untouched, which avoids a needless rewrite.
        if (!diskText || *diskText != text) WriteFileAtomically(path_, text);
        // Only the recorded keys are cleared. sections_ keeps this program's view and does not
        // take in other programs' values; RereadSection does that per section.
        changed_.clear();
        changedAll_ = false;
        return true;
    } catch (const std::exception& e) {
        error_ = e.what();
        return false;
    }
}

void SettingsFile::RereadSection(std::string_view section) {
    if (path_.empty()) return;
    SettingsLock lock(path_);
    std::optional<std::string> diskText;
    const std::optional<SettingsFile> merged = MergedWithDisk(diskText);
    // Nothing changes when the file is missing or Parse replaced everything.
    if (!merged) return;
    const Section* fresh = merged->FindSection(section);
    if (Section* own = FindSection(section)) {
        // The merge already includes this program's pending changes, so taking its section keeps
        // them. changed_ is left alone so those keys are still written. A section gone from disk
        // empties the one held here.
        own->values = fresh ? fresh->values : decltype(own->values){};
    } else if (fresh) {
        sections_.push_back(*fresh);
    }
}

std::filesystem::path UserConfigFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path UserDataFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

} // namespace qw
