/*
 * Checks how the application hands work to the desktop and to outside programs. It covers turning
 * typed web addresses into http URLs, showing the library folder in a file manager, starting the
 * programming program and the user's editor with their arguments, and looking up help topics. Each
 * AppRun test starts the application with Start, puts a catcher or opener where the desktop would
 * be reached, compares what arrived and what Messages() collected, and ends with Exit. Every hook
 * installed on QDesktopServices or in qw is removed again before the locals it refers to go out of
 * scope.
 */
#include "app_fixture.h"

#include "app/ui/app_services.h"
#include "elements/library_reporter.h"
#include "framework/list_row_extras.h"
#include "platform/ui/desktop.h"

#include <QDesktopServices>

using namespace apptest;

namespace {

// Takes the web addresses the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each URL handed to the catcher, in order, as its full string.
    std::vector<std::string> urls;
public slots:
    // Must stay a slot: QDesktopServices::setUrlHandler calls it by the name "Open" through Qt's
    // meta-object system, which the moc include at the end of the file provides.
    void Open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

} // namespace

TEST(WebAddress, OnlyPlainAddressesAreOpened) {
    const struct {
        const char* address;
        const char* url;
    } cases[] = {
        {"marrowind.example/zr4xx", "http://marrowind.example/zr4xx"},
        {"www.example.com/a?b=c", "http://www.example.com/a?b=c"},
        {"", ""},
        {"javascript:alert(1)", ""},
        {"user:pw@host.example", ""},
        {"host.example/a b", ""},
        {"host.example/\n", ""},
        {"//evil", ""},
        {"file:///etc/passwd", ""},
    };
    // The address is streamed on failure so the failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(WebAddressUrl(c.address).toString().toStdString(), c.url) << c.address;
}

TEST_F(AppRun, WebAddressesGoToTheDesktopOrSayThatNoBrowserTookThem) {
    ASSERT_TRUE(Start({"--no-splash"}));
    UrlCatcher catcher;
    // From here QDesktopServices::openUrl passes every http URL to catcher.Open instead of a real
    // browser.
    QDesktopServices::setUrlHandler("http", &catcher, "Open");
    EXPECT_TRUE(app->OpenWebAddress("marrowind.example/zr4xx"));
    EXPECT_TRUE(qw::OpenWebAddress("www.example.com/vco")) << "the model's hook reaches the application";
    // The file: address is refused, so it returns false and never reaches the catcher, which is
    // why the expected list holds only two URLs.
    EXPECT_FALSE(app->OpenWebAddress("file:///etc/passwd"));
    EXPECT_EQ(catcher.urls,
              (std::vector<std::string>{"http://marrowind.example/zr4xx", "http://www.example.com/vco"}));
    // Restores normal http handling before catcher is destroyed at the end of the test.
    QDesktopServices::unsetUrlHandler("http");
    // Refusing the file: address is silent: it only returns false.
    EXPECT_TRUE(Messages().empty());
    Exit();
}

// Explore Libraries Directory hands the library folder to the desktop's file
// manager; when the desktop has none, or the folder is gone, a message says
// so with the folder's path.
TEST_F(AppRun, ExploreLibrariesOpensTheFolderOrSaysWhyNot) {
    ASSERT_TRUE(Start({"--no-splash"}));
    const std::string folder = app->profile->libraryFolder;
    std::vector<std::string> opened;
    bool fileManager = true;
    // The opener records the local path it was given and returns fileManager, so flipping that
    // flag acts as a desktop with or without a file manager.
    qw::SetDesktopOpener([&](const QUrl& url) {
        opened.push_back(url.toLocalFile().toStdString());
        return fileManager;
    });
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kExploreLibraries));
    EXPECT_EQ(opened, std::vector<std::string>{folder});
    EXPECT_TRUE(Messages().empty());

    fileManager = false;
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kExploreLibraries));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Unable to open the libraries directory\n" + folder +
                                       "\nNo file manager was found to show it; open the folder in "
                                       "a file manager of your own."});

    // Clears the earlier message so the next expectation sees only the one from this run.
    qw::GetHeadlessPresenter().messages.clear();
    // With the folder gone, the opener is never called, so the existence check comes before the
    // desktop is asked.
    fs::remove_all(folder);
    opened.clear();
    ASSERT_TRUE(app->mainFrame->Route().Execute(appcmd::kExploreLibraries));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to open the libraries directory\n" + folder +
                                                   "\nThe folder does not exist."});
    // The opener captures opened and fileManager by reference, so it must be removed before they
    // go out of scope.
    qw::SetDesktopOpener(nullptr);
    Exit();
}

TEST_F(AppRun, TheProgrammingProgramStartsWithItsFileAsOneArgument) {
    ASSERT_TRUE(Start({"--no-splash"}));
    const fs::path script = dir.path / "programmer.sh";
    const fs::path record = dir.path / "args.txt";
    // The script writes each argument it receives in brackets on its own line. A path with a space
    // and quotes must therefore come back as exactly one bracketed line.
    WriteText(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" + record.string() + "\"\n");
    // Without the execute bit the script could not be started as a program.
    fs::permissions(script, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_TRUE(app->LaunchProgrammer("/tmp/my \"design\".ini", script.string()));
    // The script may run after LaunchProgrammer returns, so the test polls for up to 5000 ms until
    // the record has content.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(record) && fs::file_size(record) > 0; }, 5000));
    EXPECT_EQ(ReadText(record), "[/tmp/my \"design\".ini]\n");

    EXPECT_FALSE(app->LaunchProgrammer("x.ini", (dir.path / "no-such-program").string()));
    EXPECT_EQ(Messages(), std::vector<std::string>{"CreateProcess failed: \"" +
                                                   (dir.path / "no-such-program").string() + "\""});
    Exit();
}

// The editor is set in the user settings before Start, so it is in place when the application
// reads its configuration.
TEST_F(AppRun, LibraryFilesOpenInTheUsersEditorAtTheirLine) {
    const fs::path editor = dir.path / "editor.sh";
    const fs::path record = dir.path / "editor-args.txt";
    WriteText(editor, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" + record.string() + "\"\n");
    fs::permissions(editor, fs::perms::owner_exec, fs::perm_options::add);
    qw::SettingsFile user(dir.path / "config/Pellworth/Quenwick.conf");
    user.SetString("2.00 Settings", "Editor", "\"" + editor.string() + "\" --wait");
    // Both variables are saved and cleared so the configured editor is chosen. They are put back
    // at the end.
    const QByteArray visual = qgetenv("VISUAL"), ed = qgetenv("EDITOR");
    qunsetenv("VISUAL");
    qunsetenv("EDITOR");
    ASSERT_TRUE(Start({"--no-splash"}));
    WriteText(dir.path / "my.lib", "line one\nline two\nline three\n");
    // Character 20 lies on the third line.
    GetLibraryReporter().EditLibraryFile((dir.path / "my.lib").string(), 20);
    EXPECT_EQ(ReadText(record), "[--wait]\n[+3]\n[" + (dir.path / "my.lib").string() + "]\n");
    app->EditLibraryFile((dir.path / "my.lib").string(), 0);
    EXPECT_EQ(ReadText(record), "[--wait]\n[+1]\n[" + (dir.path / "my.lib").string() + "]\n");
    EXPECT_TRUE(Messages().empty());
    Exit();

    // The environment's editor comes first; one that cannot start says so.
    qputenv("VISUAL", (dir.path / "no-such-editor").string().c_str());
    // VISUAL now names a program that does not exist. It is preferred over the configured editor,
    // so the launch fails with a message.
    ASSERT_TRUE(Start({"--no-splash"}));
    app->EditLibraryFile((dir.path / "my.lib").string(), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to edit library"});
    Exit();
    // isNull tells an unset variable from one set to empty, so each is restored the way it was
    // found.
    if (visual.isNull())
        qunsetenv("VISUAL");
    else
        qputenv("VISUAL", visual);
    if (!ed.isNull()) qputenv("EDITOR", ed);
}

// The first argument that is not blank wins, then the second, then the third. Whitespace-only
// counts as blank, and double quotes keep a path with spaces as one word.
TEST(EditorChoice, EnvironmentThenConfiguration) {
    EXPECT_EQ(ChooseEditorCommand("gvim -f", "nano", "kate"), (QStringList{"gvim", "-f"}));
    EXPECT_EQ(ChooseEditorCommand("", "nano", "kate"), QStringList{"nano"});
    EXPECT_EQ(ChooseEditorCommand("  ", "", "\"/opt/my editor/ed\" -n"),
              (QStringList{"/opt/my editor/ed", "-n"}));
    EXPECT_TRUE(ChooseEditorCommand("", "", "").isEmpty());
}

TEST_F(AppRun, HelpByKeywordAndMessagesWithHelp) {
    ASSERT_TRUE(Start({"--no-splash"}));
    app->ShowHelpKeyword("Library Folder");
    app->ShowHelpKeyword("no such keyword");
    // An unknown keyword asks for help id 0.
    EXPECT_EQ(qw::GetHeadlessPresenter().helpRequests, (std::vector<int>{appcmd::kHelpLibraryFolder, 0}));
    // An empty text with this id is expected to take both its text and its help topic from the id.
    app->MessageBoxWithHelp("", 228);
    ASSERT_EQ(qw::GetHeadlessPresenter().messages.size(), 1u);
    EXPECT_EQ(qw::GetHeadlessPresenter().messages[0].text, "Error 116: Cannot find Web Browser");
    EXPECT_EQ(qw::GetHeadlessPresenter().messages[0].helpId, appcmd::kHelpNoWebBrowser);
    // Every topic the program's own windows and messages open exists.
    for (int id : {0, appcmd::kHelpTipsWindow, appcmd::kHelpStartingDialog, appcmd::kHelpNoWebBrowser,
                   appcmd::kHelpLibraryFolder}) {
        fs::path topic = qw::ResolveHelpTopic(install / "help", id);
        // Id 0 resolves to index.html, and any other id to a file named after its number.
        EXPECT_EQ(topic.filename(), id == 0 ? "index.html" : std::to_string(id) + ".html") << id;
    }
    Exit();
}

#include "services_test.moc"
