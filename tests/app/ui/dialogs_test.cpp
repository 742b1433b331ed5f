/*
 * Tests the tips, welcome, starting, about and folder dialogs on their own, without an application
 * run. The fixture gives each test an empty temporary folder as the dialogs' resource folder and a
 * settings store read back through its registry wrapper, so a test writes the tip or welcome files
 * it needs and then checks what the dialog shows and stores. Buttons are judged by Showing and
 * text by Shown. The folder dialog's browser is replaced through its runBrowser hook, and that
 * hook is cleared again at the test's end.
 */
#include "app_fixture.h"

#include "app/app_profile.h"
#include "app/ui/folder_dialog.h"
#include "app/welcome_file.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

using namespace apptest;

namespace {

// The viewer's text as plain text, so RTF formatting drops out and only the words and line breaks
// are compared.
std::string Shown(AdDlg& d) {
    return d.viewer->view->document()->toPlainText().toStdString();
}

// A button counts only when it would be visible with its parent and is also enabled; a hidden or
// disabled one does not count.
bool Showing(QPushButton* b) {
    return b->isVisibleTo(b->parentWidget()) && b->isEnabled();
}

struct DialogFixture : ::testing::Test {
    DialogFixture() {
        settings.writeBuildDate = false;
        // The headless presenter is shared by all tests, so earlier help requests are cleared
        // before a test compares the whole list.
        qw::GetHeadlessPresenter().helpRequests.clear();
    }
    std::string Res() const { return dir.Str(); }
    TempFolder dir;
    qw::SettingsFile store;
    RegistrySettings settings{store};
};

} // namespace

TEST_F(DialogFixture, TheTipsWindowCanBeLeftOnlyAfterItsDelay) {
    // Three tips in one RTF, and a template whose _TECHTIP_ marker is replaced by the tip shown.
    WriteText(dir.path / "tips.rtf", "{\\rtf1 _TECHTIP_zero\\par _TECHTIP_one\\par _TECHTIP_two\\par}");
    WriteText(dir.path / "tiptemplate.rtf", "{\\rtf1 {\\b Tech Tip}\\par _TECHTIP_ end}");
    QApplication::clipboard()->setText("the user's own clipboard");
    AdDlg tips(AdDlg::kTips, Res(), &settings);
    std::vector<std::string> visited;
    tips.productPage = "marrowind.example/zr4xx";
    tips.openWebAddress = [&](const std::string& a) { visited.push_back(a); };
    tips.show();
    EXPECT_EQ(tips.windowTitle(), "Marrowind Tech Tips");
    for (QPushButton* b : {tips.continueButton, tips.visitButton, tips.nextButton, tips.previousButton})
        EXPECT_FALSE(Showing(b)) << b->text().toStdString();
    EXPECT_EQ(Shown(tips), "Tech Tip\none\n end");
    // Before the delay is over, closing is refused and the window stays.
    tips.reject();
    EXPECT_TRUE(tips.isVisible()) << "not before the delay";

    // Ends the delay at once; the next test shows that the timer does it by itself.
    tips.OnButtonDelayOver();
    EXPECT_TRUE(Showing(tips.continueButton));
    EXPECT_TRUE(Showing(tips.visitButton));
    EXPECT_TRUE(Showing(tips.nextButton));
    EXPECT_FALSE(Showing(tips.previousButton));
    QTest::mouseClick(tips.nextButton, Qt::LeftButton);
    EXPECT_EQ(Shown(tips), "Tech Tip\ntwo\n end");
    QTest::mouseClick(tips.nextButton, Qt::LeftButton);
    // Next wraps round from the last tip to the first, and by then the tip counter in the settings
    // holds 1.
    EXPECT_EQ(Shown(tips), "Tech Tip\nzero\n end") << "after the last tip the first comes";
    EXPECT_EQ(store.GetInt("2.00 Settings", "ctr0", 0), 1);
    QTest::mouseClick(tips.visitButton, Qt::LeftButton);
    EXPECT_EQ(visited, std::vector<std::string>{"marrowind.example/zr4xx"});
    EXPECT_EQ(QApplication::clipboard()->text(), "the user's own clipboard");
    QTest::keyClick(&tips, Qt::Key_F1);
    EXPECT_EQ(qw::GetHeadlessPresenter().helpRequests, std::vector<int>{appcmd::kHelpTipsWindow});
    tips.reject();
    EXPECT_FALSE(tips.isVisible());
}

// With no tip files in the folder, the timer still shows Continue within the 5000 ms the wait
// allows.
TEST_F(DialogFixture, TheTipsTimerEndsTheDelayByItself) {
    AdDlg tips(AdDlg::kTips, Res(), &settings);
    tips.show();
    EXPECT_FALSE(Showing(tips.continueButton));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Showing(tips.continueButton); }, 5000));
    EXPECT_TRUE(Shown(tips).empty()) << "without the tip files the window is empty";
}

TEST_F(DialogFixture, WelcomePagesStepForwardAndBack) {
    const std::vector<std::string> pages = {"{\\rtf1 first}", "{\\rtf1 second}", "{\\rtf1 third}"};
    // WriteWelcomeFile packs the three RTF pages into the bytes of wel.dat, which are written out
    // as they are.
    const auto bytes = WriteWelcomeFile(pages);
    WriteText(dir.path / "wel.dat", std::string(bytes.begin(), bytes.end()));
    AdDlg welcome(AdDlg::kWelcome, Res(), &settings);
    welcome.title = "Welcome";
    welcome.show();
    EXPECT_EQ(welcome.windowTitle(), "Welcome");
    EXPECT_EQ(Shown(welcome), "first");
    EXPECT_TRUE(Showing(welcome.nextButton));
    EXPECT_FALSE(Showing(welcome.previousButton));
    EXPECT_FALSE(Showing(welcome.continueButton));
    EXPECT_FALSE(Showing(welcome.visitButton));

    QTest::mouseClick(welcome.nextButton, Qt::LeftButton);
    EXPECT_EQ(Shown(welcome), "second");
    EXPECT_TRUE(Showing(welcome.previousButton));
    QTest::mouseClick(welcome.nextButton, Qt::LeftButton);
    EXPECT_EQ(Shown(welcome), "third");
    // Only on the last page does Continue show, as "Finished", while Next is gone.
    EXPECT_TRUE(Showing(welcome.continueButton));
    EXPECT_EQ(welcome.continueButton->text(), "Finished");
    EXPECT_TRUE(Showing(welcome.previousButton));
    EXPECT_FALSE(Showing(welcome.nextButton));

    QTest::mouseClick(welcome.previousButton, Qt::LeftButton);
    EXPECT_EQ(Shown(welcome), "second");
    EXPECT_TRUE(Showing(welcome.nextButton));
    QTest::mouseClick(welcome.previousButton, Qt::LeftButton);
    EXPECT_EQ(Shown(welcome), "first");
    EXPECT_FALSE(Showing(welcome.previousButton));
    // Stepping through welcome pages writes no tip counter.
    EXPECT_FALSE(store.Has("2.00 Settings", "ctr0")) << "welcome pages do not count tips";
}

// A wel.dat that cannot be read shows nothing and lets the user go on at once.
TEST_F(DialogFixture, ADamagedWelcomeFileOffersContinueAtOnce) {
    WriteText(dir.path / "wel.dat", "not a welcome file");
    AdDlg welcome(AdDlg::kWelcome, Res(), &settings);
    welcome.show();
    EXPECT_TRUE(Showing(welcome.continueButton));
    EXPECT_TRUE(Shown(welcome).empty());
}

TEST_F(DialogFixture, TheStartingDialogShowsTheLastDesignShortened) {
    const QString last = "/home/someone/Documents/Designs/Receivers/Project alpha/final/receiver board.qor";
    StartingDialog start(last);
    start.show();
    EXPECT_EQ(start.windowTitle(), "Start Quenwick");
    // The path keeps its first folder and its last three parts, with " ... " in place of the
    // folders between them.
    EXPECT_EQ(start.fileLabel->text(), "/home ... /Project alpha/final/receiver board.qor");
    EXPECT_TRUE(start.group->button(StartingDialog::kNewDesign)->isChecked());
    EXPECT_EQ(start.group->button(2)->text(), "open the last design: ");
    start.adjustSize();
    QApplication::processEvents();
    EXPECT_TRUE(
        start.grab().save(QString::fromStdString((ScreenshotDir() / "starting_dialog.png").string())));
    start.group->button(StartingDialog::kOpenDesign)->setChecked(true);
    // Accepting records the checked button as the choice.
    start.accept();
    EXPECT_EQ(start.result(), QDialog::Accepted);
    EXPECT_EQ(start.choice, StartingDialog::kOpenDesign);

    EXPECT_TRUE(start.group->button(StartingDialog::kLastDesign)->isEnabled());
    // Without a last design there is none to offer.
    StartingDialog none("");
    EXPECT_EQ(none.fileLabel->text(), "");
    EXPECT_FALSE(none.group->button(StartingDialog::kLastDesign)->isEnabled());
}

TEST_F(DialogFixture, TheAboutBoxShowsVersionAndBuildDate) {
    // The build date comes in as given, and the label puts "Build Date: " before it.
    CAboutDlg about("Mar 09 2024");
    EXPECT_EQ(about.versionLabel->text(), "Quenwick 2.00.05");
    EXPECT_EQ(about.buildDateLabel->text(), "Build Date: Mar 09 2024");
}

TEST_F(DialogFixture, FolderDialogsShareTheirStartFolderAndReturnOnlyFolders) {
    fs::create_directories(dir.path / "eval/bin");
    WriteText(dir.path / "eval/file.txt", "x");
    const QString start = QString::fromStdString((dir.path / "eval").string());
    QString shownIn;
    QString pick;
    // Runs in place of the real file browser: it records the folder shown, checks the options, and
    // returns false (cancelled) while no pick is set.
    CFolderDlg::runBrowser = [&](QFileDialog& browser) {
        shownIn = browser.directory().absolutePath();
        EXPECT_TRUE(browser.testOption(QFileDialog::ShowDirsOnly));
        EXPECT_TRUE(browser.testOption(QFileDialog::ReadOnly)) << "no new-folder button";
        if (pick.isEmpty()) return false;
        browser.selectFile(pick);
        return true;
    };
    CFolderDlg first(start, nullptr);
    EXPECT_FALSE(first.DoModal()) << "cancelled";
    EXPECT_TRUE(first.path.isEmpty());
    EXPECT_EQ(shownIn, start);

    pick = start + "/bin";
    // Constructed with an empty start, after which the shared start folder is the current folder.
    CFolderDlg second("", nullptr);
    EXPECT_EQ(CFolderDlg::InitialFolder(), QDir::currentPath()) << "an empty start means the current folder";
    CFolderDlg third(start, nullptr);
    EXPECT_TRUE(third.DoModal());
    EXPECT_EQ(third.path, start + "/bin");

    pick = start + "/file.txt";
    // Picking a file makes DoModal fail, since only folders are returned.
    EXPECT_FALSE(third.DoModal()) << "a file is not a folder";
    // Clears the hook so that no later test runs this lambda, which refers to this test's locals.
    CFolderDlg::runBrowser = nullptr;
}
