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
        {{"--print-to", "d.qor", "-"}, C::FilePrintTo, "d.qor", "-", true},
        {{"--no-splash"}, C::FileNew, "", "", false},
        {{"-embedding", "d.qor"}, C::FileOpen, "d.qor", "", false},
        {{"--", "-p"}, C::FileOpen, "-p", "", true},
        // The toolkit's own options, with their values, are the toolkit's.
        {{"-platform", "offscreen", "-p", "d.qor"}, C::FilePrint, "d.qor", "", true},
        {{"-style", "fusion", "--style=fusion", "-geometry", "800x600+0+0", "d.qor"},
         C::FileOpen,
         "d.qor",
         "",
         true},
        {{"-display", ":1", "-reverse", "--qwindowtitle", "T", "-pt", "d.qor", "P"},
         C::FilePrintTo,
         "d.qor",
         "P",
         true},
    };
    for (const auto& c : cases) {
        C info = C::Parse(c.args);
        std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(info.error, "") << what;
        EXPECT_EQ(info.shellCommand, c.command) << what;
        EXPECT_EQ(info.fileName, c.file) << what;
        EXPECT_EQ(info.printerName, c.printer) << what;
        EXPECT_EQ(info.showSplash, c.splash) << what;
        EXPECT_EQ(info.IsNewFileCommand(), c.command == C::FileNew) << what;
        EXPECT_EQ(info.namesPlatform, c.args.size() > 1 && c.args[0] == "-platform") << what;
    }
}

// A command line the program cannot follow is said in a sentence of its own;
// nothing is opened or printed.
TEST(CommandLine, WrongCommandLinesSayWhy) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"-p"}, "-p was given without the design FILE to print."},
        {{"--print", "--no-splash"}, "-p was given without the design FILE to print."},
        {{"-pt"}, "-pt was given without the design FILE to print."},
        {{"-pt", "d.qor"}, "-pt was given without the PRINTER to print on."},
        {{"--bogus", "d.qor"}, "The option --bogus is not one of quenwick's options."},
        {{"-p", "d.qor", "-x"}, "The option -x is not one of quenwick's options."},
        {{"-p", "-pt", "d.qor", "P"}, "Only one of -p and -pt can be given."},
        {{"-p", "d.qor", "Lab printer"}, "\"Lab printer\" is one name more than the command takes."},
        {{"a.qor", "b.qor"}, "\"b.qor\" is one name more than the command takes."},
        {{"d.qor", "-platform"}, "The option -platform was given without its value."},
    };
    for (const auto& c : cases) {
        const CommandLineInfo info = CommandLineInfo::Parse(c.args);
        EXPECT_EQ(info.error, c.error) << c.args[0];
        EXPECT_FALSE(info.IsPrintCommand()) << c.args[0];
    }
    EXPECT_NE(CommandLineUsage().find("quenwick -pt FILE PRINTER"), std::string::npos);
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
