#include "app/command_line.h"

#include <gtest/gtest.h>

TEST(CommandLine, ShellCommands) {
    using C = CommandLineInfo;
    const struct {
        std::vector<std::string> args;
        C::ShellCommand command;
        const char* file;
        const char* printer;
        bool splash;
    } cases[] = {
        {{}, C::FileNew, "", "", true},
        {{"d.qor"}, C::FileOpen, "d.qor", "", true},
        {{"/home/u/d.qor"}, C::FileOpen, "/home/u/d.qor", "", true},
        {{"-p", "d.qor"}, C::FilePrint, "d.qor", "", true},
        {{"--print", "d.qor"}, C::FilePrint, "d.qor", "", true},
        {{"-pt", "d.qor", "Lab printer"}, C::FilePrintTo, "d.qor", "Lab printer", true},
        {{"--print"}, C::FileNew, "", "", true},
        {{"--no-splash"}, C::FileNew, "", "", false},
        {{"-embedding", "d.qor"}, C::FileOpen, "d.qor", "", false},
        {{"--unknown", "d.qor"}, C::FileOpen, "d.qor", "", true},
        {{"--", "-p"}, C::FileOpen, "-p", "", true},
    };
    for (const auto& c : cases) {
        C info = C::Parse(c.args);
        std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(info.shellCommand, c.command) << what;
        EXPECT_EQ(info.fileName, c.file) << what;
        EXPECT_EQ(info.printerName, c.printer) << what;
        EXPECT_EQ(info.showSplash, c.splash) << what;
        EXPECT_EQ(info.IsNewFileCommand(), c.command == C::FileNew) << what;
    }
}

TEST(CommandLine, ShortPathsShowUnchanged) {
    const std::string sixty(60, 'a');
    EXPECT_EQ(ShortenPathForDisplay(sixty), sixty);
    EXPECT_EQ(ShortenPathForDisplay("/home/u/d.qor"), "/home/u/d.qor");
    const std::string noSeparator(80, 'b');
    EXPECT_EQ(ShortenPathForDisplay(noSeparator), noSeparator);
}

TEST(CommandLine, LongPathsKeepTheirHeadAndWholeTrailingFolders) {
    // 83 characters: the head up to the second separator (8 characters), " ... ",
    // and the tail from the separator before "Project alpha" (39 characters).
    const std::string windows =
        "C:\\Users\\someone\\Documents\\Designs\\Receivers\\Project alpha\\final\\receiver board.qor";
    ASSERT_EQ(windows.size(), 83u);
    const std::string shortened = ShortenPathForDisplay(windows, '\\');
    EXPECT_EQ(shortened, "C:\\Users ... \\Project alpha\\final\\receiver board.qor");
    EXPECT_EQ(shortened.size(), 52u);

    const std::string posix =
        "/home/someone/Documents/Designs/Receivers/Project alpha/final/receiver board.qor";
    // Head "/home" (second separator at 5); tail from "/Project alpha": both
    // conditions on the 54-character budget hold for it (n - g = 39 < 49).
    EXPECT_EQ(ShortenPathForDisplay(posix), "/home ... /Project alpha/final/receiver board.qor");

    // A file name too long for the budget pulls the head back: n = 78, c = 5,
    // d = 13, and d - n + 54 = -11 < c, so no character of the head is kept.
    const std::string longName = "/home/someone/" + std::string(60, 'n') + ".qor";
    EXPECT_EQ(ShortenPathForDisplay(longName), " ... /" + std::string(60, 'n') + ".qor");
    // n = 70, c = 5, d = 21: d - n + 54 = 5 is not below c; n - d = 49 is
    // not below 54 - c = 49 either, so the tail is the file name alone.
    const std::string edge = "/home/someone/folder/" + std::string(44, 'f') + ".qor";
    EXPECT_EQ(ShortenPathForDisplay(edge), "/home ... /" + std::string(44, 'f') + ".qor");
}

TEST(CommandLine, ShorteningCountsCharactersNotBytes) {
    const std::string path =
        "/home/\xc3\xa9l\xc3\xa8ve/" + std::string(30, 'x') + "/" + std::string(30, 'y') + ".qor";
    const std::string s = ShortenPathForDisplay(path);
    EXPECT_EQ(s, "/home ... /" + std::string(30, 'y') + ".qor");
}
