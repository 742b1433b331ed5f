#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TempFolder {
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "qw-settings-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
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
    f.Parse("[s]\na=12\nb=12x\nc=\nd=99999999999\ne=-5\nf= 3 \n");
    const struct {
        const char* name;
        int expected;
    } cases[] = {{"a", 12}, {"b", -1}, {"c", -1}, {"d", -1}, {"e", -5}, {"f", 3}, {"missing", -1}};
    for (const auto& c : cases) EXPECT_EQ(f.GetInt("s", c.name, -1), c.expected) << c.name;
}

TEST(SettingsFile, ValuesKeepEveryCharacterThroughTheFile) {
    TempFolder dir;
    const fs::path file = dir.path / "sub" / "q.conf";
    const std::string tricky[] = {"C:\\lib\\x", "two\nlines\r", "  padded  ", "\"quoted\"", "a=b;c#d", ""};
    {
        qw::SettingsFile f(file);
        EXPECT_FALSE(f.WasRead());
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(f.SetString("S", "v" + std::to_string(i), tricky[i]));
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
    f.autoSave = false;
    f.SetInt("A", "n", 2);
    EXPECT_EQ(qw::SettingsFile(file).GetInt("A", "n", 0), 1);
    ASSERT_TRUE(f.Save());
    EXPECT_EQ(qw::SettingsFile(file).GetInt("A", "n", 0), 2);
    f.autoSave = true;
    f.Remove("A", "n");
    EXPECT_FALSE(qw::SettingsFile(file).Has("A", "n"));
}

TEST(SettingsFile, AFileThatCannotBeWrittenReportsIt) {
    TempFolder dir;
    // A folder where the file should be: nothing can be renamed over it.
    fs::create_directories(dir.path / "q.conf");
    qw::SettingsFile f(dir.path / "q.conf");
    EXPECT_FALSE(f.SetInt("A", "n", 1));
    EXPECT_FALSE(f.LastError().empty());
}

TEST(SettingsFile, UserFoldersFollowTheEnvironment) {
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    std::string saved = oldConfig ? oldConfig : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/qw-xdg", 1);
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
