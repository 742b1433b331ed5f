/*
 * Tests SettingsFile, a store of named values under named sections that is read from and written
 * to a file. The tests cover parsing, integer and byte accessors with fallbacks, escaping,
 * immediate writes unless autoSave is off, error reporting, and the config folder. They also cover
 * merging with other writers: each change is written onto the file as it stands on disk under a
 * lock file beside it. TempFolder gives each test a fresh folder and removes it afterward; Slurp
 * reads a file whole.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TempFolder {
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "qw-settings-XXXXXX").string();
        // mkdtemp fills in the X's inside the string it is given, so the buffer itself is passed
        // and then copied into path.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing if removal fails.
        fs::remove_all(path, ec);
    }
    fs::path path;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(SettingsFile, ParsesSectionsAndIgnoresNoise) {
    qw::SettingsFile f;
    // Comment lines, a value before any section, a line without '=' and a section header missing
    // its ']' are all skipped; names and values are trimmed, and a CR before the newline is
    // dropped.
    f.Parse("; comment\n# also\nstray=1\n[2.00 Settings]\n  wm = 1 \r\nctr0=7\nnot a value\n[Other]\nwm=2\n"
            "[2.00 Settings]\nWPM=0\n[broken\nx=3\n");
    EXPECT_EQ(f.GetInt("2.00 Settings", "wm", -1), 1);
    EXPECT_EQ(f.GetInt("2.00 Settings", "ctr0", -1), 7);
    EXPECT_EQ(f.GetInt("2.00 Settings", "WPM", -1), 0) << "a repeated section adds to the first";
    EXPECT_EQ(f.GetInt("Other", "wm", -1), 2);
    EXPECT_FALSE(f.Has("", "stray")) << "values before any section belong to none";
    EXPECT_FALSE(f.Has("broken", "x"));
    EXPECT_FALSE(f.Has("2.00 settings", "wm")) << "names compare exactly";
}

TEST(SettingsFile, IntegersOutsideRangeOrMalformedGiveTheFallback) {
    qw::SettingsFile f;
    // Trailing text, an empty value and a number beyond int all give the fallback; spaces around a
    // number and a minus sign are accepted.
    f.Parse("[s]\na=12\nb=12x\nc=\nd=99999999999\ne=-5\nf= 3 \n");
    const struct {
        const char* name;
        int expected;
    } cases[] = {{"a", 12}, {"b", -1}, {"c", -1}, {"d", -1}, {"e", -5}, {"f", 3}, {"missing", -1}};
    for (const auto& c : cases) EXPECT_EQ(f.GetInt("s", c.name, -1), c.expected) << c.name;
}

TEST(SettingsFile, ValuesKeepEveryCharacterThroughTheFile) {
    TempFolder dir;
    // The "sub" folder doesn't exist yet; the successful writes show it is created.
    const fs::path file = dir.path / "sub" / "q.conf";
    // Backslashes, line ends, padding, quotes, the = ; # signs and the empty string would each
    // break an unescaped line.
    const std::string tricky[] = {"C:\\lib\\x", "two\nlines\r", "  padded  ", "\"quoted\"", "a=b;c#d", ""};
    {
        qw::SettingsFile f(file);
        EXPECT_FALSE(f.WasRead());
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(f.SetString("S", "v" + std::to_string(i), tricky[i]));
        // Bytes, a zero byte among them, are stored as hex text.
        ASSERT_TRUE(f.SetBytes("S", "WP", {0x00, 0xff, 0x10, 0xab}));
    }
    qw::SettingsFile g(file);
    EXPECT_TRUE(g.WasRead());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g.GetString("S", "v" + std::to_string(i)), tricky[i]) << i;
    EXPECT_EQ(g.GetBytes("S", "WP"), (std::vector<std::uint8_t>{0x00, 0xff, 0x10, 0xab}));
    EXPECT_EQ(Slurp(file).find('\r'), std::string::npos) << "a carriage return is escaped";
}

TEST(SettingsFile, BytesRefuseOddOrNonHexText) {
    qw::SettingsFile f;
    // An odd number of digits or a non-hex character gives no value; hex digits may be in either
    // case.
    f.Parse("[s]\nodd=abc\nbad=zz\nok=0A0b\n");
    EXPECT_FALSE(f.GetBytes("s", "odd"));
    EXPECT_FALSE(f.GetBytes("s", "bad"));
    EXPECT_EQ(f.GetBytes("s", "ok"), (std::vector<std::uint8_t>{0x0a, 0x0b}));
}

TEST(SettingsFile, ChangingAValueWritesTheFileAtOnceUnlessAsked) {
    TempFolder dir;
    const fs::path file = dir.path / "q.conf";
    qw::SettingsFile f(file);
    f.SetInt("A", "n", 1);
    EXPECT_EQ(qw::SettingsFile(file).GetInt("A", "n", 0), 1);
    // With autoSave off, changes stay in memory until Save; each new SettingsFile reads what is on
    // disk.
    f.autoSave = false;
    f.SetInt("A", "n", 2);
    EXPECT_EQ(qw::SettingsFile(file).GetInt("A", "n", 0), 1);
    ASSERT_TRUE(f.Save());
    EXPECT_EQ(qw::SettingsFile(file).GetInt("A", "n", 0), 2);
    f.autoSave = true;
    // With autoSave back on, Remove writes at once.
    f.Remove("A", "n");
    EXPECT_FALSE(qw::SettingsFile(file).Has("A", "n"));
}

TEST(SettingsFile, AFileThatCannotBeWrittenReportsIt) {
    TempFolder dir;
    // A folder where the file should be: nothing can be renamed over it.
    fs::create_directories(dir.path / "q.conf");
    qw::SettingsFile f(dir.path / "q.conf");
    // The write fails and leaves a reason in LastError.
    EXPECT_FALSE(f.SetInt("A", "n", 1));
    EXPECT_FALSE(f.LastError().empty());
}

TEST(SettingsFile, UserFoldersFollowTheEnvironment) {
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied, since setenv may invalidate the pointer getenv returned.
    std::string saved = oldConfig ? oldConfig : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/qw-xdg", 1);
    // An absolute XDG_CONFIG_HOME is used as it stands; a relative one falls back to HOME/.config.
    EXPECT_EQ(qw::UserConfigFolder(), fs::path("/tmp/qw-xdg"));
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(qw::UserConfigFolder(), fs::path(home) / ".config");
    }
    if (oldConfig) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

// Two programs share the per-user settings file: each writes only what it
// changed into the file as it is on disk, so neither loses what the other wrote.
TEST(SettingsFile, TwoWritersKeepEachOthersValues) {
    TempFolder dir;
    const fs::path file = dir.path / "Quenwick.conf";
    {
        qw::SettingsFile first(file);
        first.SetString("Recent File List", "File1", "/d/old.qor");
        first.SetInt("Task Mode", "fold", 1);
        first.SetInt("Task Mode", "fgone", 1);
    }
    // Both objects load the same file; each autosaving change merges into the file as it is on
    // disk.
    qw::SettingsFile a(file), b(file);
    ASSERT_TRUE(a.SetInt("Task Mode", "fa", 1));
    ASSERT_TRUE(b.SetInt("Task Mode", "fb", 0));
    // `a` still holds fgone in memory, but since it writes only its own changes, it never puts
    // fgone back.
    ASSERT_TRUE(b.Remove("Task Mode", "fgone"));
    // `a` still holds the removed value and the old one it never changed.
    a.autoSave = false;
    a.SetString("2.00 FileInfo", "LastFile", "/d/a.qor");
    a.SetString("2.00 Settings", "WP", "aa");
    // Save writes a's two pending changes; fa is on disk already.
    ASSERT_TRUE(a.Save());
    // `b` writes WP after `a`, so b's value wins.
    ASSERT_TRUE(b.SetString("2.00 Settings", "WP", "bb"));
    // Setting what it already holds is no change: the other's value stays.
    ASSERT_TRUE(a.SetString("Recent File List", "File1", "/d/old.qor"));

    const qw::SettingsFile disk(file);
    const struct {
        const char* section;
        const char* name;
        const char* value; // null: absent
    } expected[] = {
        {"Task Mode", "fold", "1"},
        {"Task Mode", "fa", "1"},
        {"Task Mode", "fb", "0"},
        {"Task Mode", "fgone", nullptr},
        {"2.00 FileInfo", "LastFile", "/d/a.qor"},
        {"2.00 Settings", "WP", "bb"},
        {"Recent File List", "File1", "/d/old.qor"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(std::string(e.section) + "/" + e.name);
        if (e.value) {
            EXPECT_EQ(disk.Get(e.section, e.name), std::optional<std::string>(e.value));
        } else {
            EXPECT_FALSE(disk.Has(e.section, e.name));
        }
    }
    EXPECT_TRUE(fs::exists(dir.path / "Quenwick.conf.lock")) << "the lock is a file of its own";

    // A list kept over several values starts from the stored list: `a`
    // rereads it and sees what `b` added, with its own unwritten change on top.
    b.SetString("Recent File List", "File2", "/d/b.qor");
    // autoSave is still off for `a`, so File3 stays in memory only.
    a.SetString("Recent File List", "File3", "/d/a3.qor");
    // Rereading loads b's File2 from disk and keeps a's unwritten File3 on top.
    a.RereadSection("Recent File List");
    EXPECT_EQ(a.GetString("Recent File List", "File2"), "/d/b.qor");
    EXPECT_EQ(a.GetString("Recent File List", "File3"), "/d/a3.qor");
    EXPECT_FALSE(qw::SettingsFile(file).Has("Recent File List", "File3")) << "rereading writes nothing";
}

// Programs writing at the same moment: the lock beside the file makes each
// merge see the writes before it. Four processes each set values of their own.
TEST(SettingsFile, ProcessesWritingAtOnceLoseNothing) {
    TempFolder dir;
    const fs::path file = dir.path / "Quenwick.conf";
    constexpr int kProcesses = 4, kValues = 40;
    std::vector<pid_t> children;
    // Each child opens its own SettingsFile and makes 40 separate autosaved writes, so the writes
    // of four processes interleave on one file.
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qw::SettingsFile f(file);
            int failed = 0;
            for (int i = 0; i < kValues; ++i)
                if (!f.SetInt("P" + std::to_string(p), "v" + std::to_string(i), i)) ++failed;
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // All 160 values from all four processes must be on disk.
    const qw::SettingsFile disk(file);
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(disk.GetInt("P" + std::to_string(p), "v" + std::to_string(i), -1), i) << p << " " << i;
}

// A configuration folder the user may not write takes no lock file either:
// the write still fails with the writer's reason, at once, and the file keeps
// its bytes. Run as an ordinary user (as root, the child takes the user
// "nobody"), since root writes any folder.
TEST(SettingsFile, AReadOnlyFolderFailsTheWriteAsBefore) {
    TempFolder dir;
    const fs::path folder = dir.path / "Pellworth";
    const fs::path file = folder / "Quenwick.conf";
    fs::create_directories(folder);
    const std::string old = "[2.00 Settings]\nwm=1\n";
    {
        std::ofstream out(file);
        out << old;
    }
    // Others may enter the test folder, so the user 65534 can reach the folder below it.
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Without write permission on the folder, no lock file or replacement file can be made there.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    fs::permissions(file, fs::perms::owner_read | fs::perms::others_read);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // setgid comes first because, once root is given up, setgid is refused; exit code 77 asks
        // for a skip.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
        qw::SettingsFile f(file);
        if (f.GetInt("2.00 Settings", "wm", 0) != 1) ::_exit(2);
        if (f.SetInt("2.00 Settings", "ctr0", 3)) ::_exit(3);
        if (f.LastError().empty()) ::_exit(4);
        // The failed write still keeps the new value in memory.
        if (f.GetInt("2.00 Settings", "ctr0", 0) != 3) ::_exit(5);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Write permission is given back so TempFolder can delete the tree.
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "could not run as an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no value read, 3: written, 4: no reason, 5: value lost";
    // The file keeps its bytes, no lock file was left, and the folder holds only the file.
    EXPECT_EQ(Slurp(file), old);
    EXPECT_FALSE(fs::exists(folder / "Quenwick.conf.lock"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}
