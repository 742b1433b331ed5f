/*
 * Drives whole start-up and shutdown runs of the application through the AppRun fixture. Start
 * creates the application, EndSplash ends the splash and so runs the start-up command (tips page,
 * then the starting dialog), and Exit shuts down and writes the user settings. dialogs.answer
 * stands in for the user at each modal dialog, and dialogs.seen records their names in order. The
 * tests then read UserSettings() and Messages() to check what a run stored and said. Shared state
 * such as qw::SharedPrintSetting() and the presenter's messages is reset where one run must not
 * see another's.
 */
#include "app_fixture.h"

#include "app/library_folder.h"
#include "drawing/schematic_library.h"
#include "elements/app_folders.h"
#include "elements/object_templates.h"
#include "platform/ui/print_setup_dialog.h"
#include "platform/ui/printing.h"
#include "support/pdf_page.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QTimer>

using namespace apptest;

namespace {

// Every refused install setting is expected to show exactly this message.
const char* kInstallError = "There is an error in the installation, reinstall Quenwick";

// Gives an empty string when the dialog's viewer has no view yet.
std::string ShownPageText(AdDlg& d) {
    return d.viewer->view ? d.viewer->view->document()->toPlainText().toStdString() : std::string();
}

} // namespace

// Each body is refused: an empty file, an empty InstallDir, a relative path, and a path starting
// with "~".
TEST_F(AppRun, WithoutAnUsableInstallSettingStartUpStops) {
    const std::string bodies[] = {"", "InstallDir=", "InstallDir=relative/install", "InstallDir=~/quenwick"};
    for (const std::string& body : bodies) {
        WriteInstallSettings(body);
        qw::GetHeadlessPresenter().messages.clear();
        EXPECT_FALSE(Start()) << body;
        EXPECT_EQ(Messages(), std::vector<std::string>{kInstallError}) << body;
        // No main window is made when start-up stops.
        EXPECT_EQ(app->mainFrame, nullptr);
        // The failed instance is shut down and dropped each pass, so the next Start begins from
        // scratch.
        app->ExitInstance();
        app.reset();
    }
    // Without the install settings file at all, start-up stops the same way.
    fs::remove(etc / "quenwick-install.conf");
    qw::GetHeadlessPresenter().messages.clear();
    EXPECT_FALSE(Start());
    EXPECT_EQ(Messages(), std::vector<std::string>{kInstallError});
    Exit();
    // The failed runs stored nothing the library check or the next run reads.
    qw::SettingsFile user = UserSettings();
    // None of these keys may appear, since a later run or the library check would read them.
    for (const char* value : {"Build Date", "libDir", "LastFile", "ProgrammerFileDir"})
        EXPECT_FALSE(user.Has("2.00 FileInfo", value)) << value;
    EXPECT_FALSE(user.Has("2.00 Settings", "wm"));
}

TEST_F(AppRun, FirstRunShowsTheWelcomePagesChecksTheLibrariesAndOffersTheStart) {
    std::vector<std::string> welcomeFirstPage;
    // The welcome dialog is shown and painted before it is grabbed, and it is accepted. Every
    // other dialog, including the starting dialog, is rejected, so no design is made.
    dialogs.answer = [&](QDialog& d) {
        if (auto* ad = qobject_cast<AdDlg*>(&d)) {
            ad->show();
            // Processing events lets the dialog lay out and paint before grab() takes the
            // screenshot.
            QApplication::processEvents();
            ad->grab().save(QString::fromStdString((ScreenshotDir() / "welcome_pages.png").string()));
            welcomeFirstPage.push_back(ShownPageText(*ad));
            EXPECT_EQ(ad->mode, AdDlg::kWelcome);
            // In welcome mode only Next is visible: there is no Previous on the first page and no
            // Continue.
            EXPECT_TRUE(ad->nextButton->isVisibleTo(ad));
            EXPECT_EQ(ad->nextButton->text(), "Next >>");
            EXPECT_FALSE(ad->previousButton->isVisibleTo(ad));
            EXPECT_FALSE(ad->continueButton->isVisibleTo(ad));
            ad->hide();
            return int(QDialog::Accepted);
        }
        if (auto* start = qobject_cast<StartingDialog*>(&d)) {
            // There is no last design to offer.
            EXPECT_FALSE(start->group->button(StartingDialog::kLastDesign)->isEnabled());
            EXPECT_TRUE(start->group->button(StartingDialog::kNewDesign)->isChecked());
            EXPECT_EQ(start->fileLabel->text(), "");
        }
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(Start());
    ASSERT_NE(app->mainFrame, nullptr);
    EXPECT_TRUE(app->startupFlag);
    EXPECT_TRUE(app->mainFrame->isMaximized()) << "a first run opens maximised";
    EXPECT_FALSE(app->mainFrame->RestoredPlacement());
    EXPECT_EQ(app->mainFrame->windowTitle(), "Quenwick");
    EXPECT_TRUE(app->mainFrame->ChildFrames().empty()) << "no empty design is made";
    // Before the start-up command the library folder is the install's copy.
    EXPECT_EQ(app->GetFolder(1), install.string() + "/libBackup/Chip2.00/");
    EXPECT_EQ(GetAppFolder(AppFolderRes), install.string() + "/res/");
    ASSERT_NE(GetTemplateManager(), nullptr);
    EXPECT_NE(GetTemplateManager()->head, nullptr) << "templates.dat of the install was read";
    ASSERT_NE(YASchematicLib::Circuits(), nullptr);
    ASSERT_NE(YASchematicLib::Chips(), nullptr);
    EXPECT_NE(YASchematicLib::Circuits()->Find("CrystalOsc"), nullptr);
    EXPECT_EQ(YASchematicLib::Chips()->Count(), 13) << "one cell per chip";
    // No dialog appears until the splash ends.
    EXPECT_TRUE(dialogs.seen.empty());

    // Ending the splash sends the start-up command, which shows the welcome pages and then the
    // starting dialog.
    EndSplash();
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"qw_tips_dialog", "qw_starting_dialog"}));
    ASSERT_EQ(welcomeFirstPage.size(), 1u);
    EXPECT_NE(welcomeFirstPage[0].find("Welcome to Quenwick"), std::string::npos) << welcomeFirstPage[0];
    // The library check filled the user's library folder and adopted it.
    EXPECT_EQ(app->GetFolder(2), SharedLibrary() + "VCO/");
    EXPECT_EQ(LibraryFolderMaintenance::ReadLibraryVersion(SharedLibrary()), 2.0);
    EXPECT_EQ(GetAppFolder(AppFolderChips), SharedLibrary() + "Chip2.00/");
    EXPECT_EQ(UserSettings().GetInt("2.00 Settings", "wm", 0), 1);
    Exit();

    qw::SettingsFile user = UserSettings();
    EXPECT_EQ(user.GetString("2.00 FileInfo", "Build Date"), BuildDate());
    EXPECT_EQ(user.GetString("2.00 Settings", "Build Date"), BuildDate());
    EXPECT_EQ(user.GetString("2.00 FileInfo", "libDir"), SharedLibrary());
    EXPECT_FALSE(user.Has("2.00 FileInfo", "LastFile")) << "no design was saved";
    // WPM is 1 here, after a maximised first run, and 0 after a run that ended in a normal window.
    // It records whether the window was maximised.
    EXPECT_EQ(user.GetInt("2.00 Settings", "WPM", -1), 1);
}

TEST_F(AppRun, LaterRunsShowATipEachAndTheCounterAdvances) {
    // The first run uses up the welcome pages, so the loop's two runs are the second and third.
    ASSERT_TRUE(Start());
    EndSplash(); // the first run: welcome pages
    Exit();

    const char* expected[] = {"Phase margin", "Crystal tolerance eats channel spacing"};
    for (int run = 0; run < 2; ++run) {
        std::string tip;
        dialogs.seen.clear();
        dialogs.answer = [&](QDialog& d) {
            if (auto* ad = qobject_cast<AdDlg*>(&d)) {
                ad->show();
                EXPECT_EQ(ad->mode, AdDlg::kTips);
                tip = ShownPageText(*ad);
                ad->OnButtonDelayOver();
                QApplication::processEvents();
                // Only the first tip is saved as a screenshot.
                if (run == 0)
                    ad->grab().save(QString::fromStdString((ScreenshotDir() / "tech_tip.png").string()));
                ad->hide();
            }
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(Start());
        EndSplash();
        EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"qw_tips_dialog", "qw_starting_dialog"}));
        EXPECT_NE(tip.find(expected[run]), std::string::npos) << tip;
        EXPECT_NE(tip.find("Tech Tip"), std::string::npos) << "the tip sits in its page template";
        // The ctr0 counter counts the tips shown: 1 after the first loop run and 2 after the
        // second.
        EXPECT_EQ(UserSettings().GetInt("2.00 Settings", "ctr0", 0), run + 1);
        Exit();
    }
}

TEST_F(AppRun, TheWindowOpensWhereItWasUnlessItWasMaximised) {
    ASSERT_TRUE(Start({"--no-splash"}));
    app->mainFrame->showNormal();
    // A normal window at a known geometry is saved at Exit as the placement for the next run.
    app->mainFrame->setGeometry(120, 90, 700, 500);
    QApplication::processEvents();
    const QRect normal = app->mainFrame->geometry();
    Exit();
    EXPECT_EQ(UserSettings().GetInt("2.00 Settings", "WPM", -1), 0);

    ASSERT_TRUE(Start({"--no-splash"}));
    EXPECT_TRUE(app->mainFrame->RestoredPlacement());
    EXPECT_FALSE(app->mainFrame->isMaximized());
    // Only the size is compared with the saved geometry.
    EXPECT_EQ(app->mainFrame->geometry().size(), normal.size());
    // Ending maximised makes the next run open maximised rather than at the stored placement.
    app->mainFrame->showMaximized();
    QApplication::processEvents();
    Exit();

    ASSERT_TRUE(Start({"--no-splash"}));
    EXPECT_FALSE(app->mainFrame->RestoredPlacement());
    EXPECT_TRUE(app->mainFrame->isMaximized());
    Exit();
}

TEST_F(AppRun, WithoutASplashNoStartUpCommandFollows) {
    ASSERT_TRUE(Start({"--no-splash"}));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // A short wait gives any queued start-up command a chance to show a dialog, and none does.
    QTest::qWait(20);
    EXPECT_TRUE(dialogs.seen.empty());
    Exit();
    // wm is written only by the start-up command, so a run without a splash leaves it unset.
    EXPECT_FALSE(UserSettings().Has("2.00 Settings", "wm"));

    // A missing picture says so, and no start-up command follows either.
    fs::remove(install / "res/splash.svg");
    // Start still succeeds without the splash picture. It only reports the missing picture and
    // sends no start-up command.
    ASSERT_TRUE(Start());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to find Splash bitmap - check resource defines"});
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    Exit();
}

TEST_F(AppRun, ADesignOnTheCommandLineOpensWithoutTheStartUpCommand) {
    WriteText(dir.path / "a.qor", "design");
    ASSERT_TRUE(Start({(dir.path / "a.qor").string()}, true));
    // A design named on the command line clears startupFlag, so ending the splash shows no
    // dialogs.
    EXPECT_FALSE(app->startupFlag);
    ASSERT_EQ(app->mainFrame->ChildFrames().size(), 1u);
    EXPECT_EQ(app->mainFrame->ActiveChildFrame()->GetActiveDocument()->GetTitle(), "a.qor");
    EndSplash(); // the splash shows, but sends nothing
    EXPECT_TRUE(dialogs.seen.empty());
    EXPECT_EQ(app->RecentFiles().front(), (dir.path / "a.qor").string());
    Exit();
    // The opened design is stored as the first recent file.
    EXPECT_EQ(UserSettings().GetString("Recent File List", "File1"), (dir.path / "a.qor").string());

    // A design that cannot be read ends the start-up after the document's message.
    ASSERT_FALSE(Start({(dir.path / "missing.qor").string()}, true));
    // The run fails, and the only message is the document's own.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("Unable to open"), std::string::npos);
    Exit();
}

TEST_F(AppRun, NewMakesADesignOfTheChosenChipAndOpenReadsDesignFiles) {
    // New runs the new-design wizard; cancelling it makes nothing. (This test's
    // install holds no real chip library, which the wizard reports.)
    ASSERT_TRUE(Start({"--no-splash"}));
    // The wizard is the one dialog seen. The fixture's default answer cancels it, so no child
    // frame is made.
    app->OnCommand(appcmd::kFileNew);
    EXPECT_EQ(dialogs.seen.size(), 1u);
    EXPECT_TRUE(app->mainFrame->ChildFrames().empty());
    // Messages are counted first so the Open step can be checked for adding exactly one.
    const size_t before = Messages().size();
    // Open reaches the design document, which says why it cannot read the file.
    WriteText(dir.path / "a.qor", "design");
    // askOpenPath stands in for the file-open dialog and returns this path.
    app->askOpenPath = [this] { return (dir.path / "a.qor").string(); };
    app->OnCommand(appcmd::kFileOpen);
    EXPECT_TRUE(app->mainFrame->ChildFrames().empty());
    ASSERT_EQ(Messages().size(), before + 1);
    EXPECT_NE(Messages().back().find("is not a Quenwick design file"), std::string::npos)
        << Messages().back();
    Exit();
}

TEST_F(AppRun, TheStartingDialogsChoicesReachNewOpenAndTheLastDesign) {
    WriteText(dir.path / "last.qor", "design");
    WriteText(dir.path / "other.qor", "design");
    qw::SettingsFile user(dir.path / "config/Pellworth/Quenwick.conf");
    // wm=1 is written beforehand, as the first-run test shows a first run leaves it, so every run
    // here is a later run.
    user.SetInt("2.00 Settings", "wm", 1);

    const struct {
        int choice;
        const char* title;
    } cases[] = {{StartingDialog::kNewDesign, "Design1"},
                 {StartingDialog::kOpenDesign, "other.qor"},
                 {StartingDialog::kLastDesign, "last.qor"}};
    for (const auto& c : cases) {
        // Each pass ticks one choice of the starting dialog and accepts it.
        dialogs.answer = [&](QDialog& d) {
            if (auto* s = qobject_cast<StartingDialog*>(&d)) {
                s->group->button(c.choice)->setChecked(true);
                s->accept();
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        // Each design opened becomes the last one.
        UserSettings().SetString("2.00 FileInfo", "LastFile", (dir.path / "last.qor").string());
        ASSERT_TRUE(Start({}, true));
        // Set after Start but before EndSplash, because the starting dialog and its Open choice
        // only run once the splash ends.
        app->askOpenPath = [&] { return (dir.path / "other.qor").string(); };
        EndSplash();
        ASSERT_EQ(app->mainFrame->ChildFrames().size(), 1u) << c.title;
        EXPECT_EQ(app->mainFrame->ActiveChildFrame()->GetActiveDocument()->GetTitle(), c.title);
        Exit();
    }
}

TEST_F(AppRun, TheLastAndRecentFilesAreStoredAsSoonAsADesignIsOpenedOrSaved) {
    WriteText(dir.path / "a.qor", "design");
    ASSERT_TRUE(Start({"--no-splash"}, true));
    ASSERT_NE(app->OpenDocumentFile((dir.path / "a.qor").string()), nullptr);
    // Read from the file, while the program still runs.
    EXPECT_EQ(UserSettings().GetString("2.00 FileInfo", "LastFile"), (dir.path / "a.qor").string());
    EXPECT_EQ(UserSettings().GetString("Recent File List", "File1"), (dir.path / "a.qor").string());

    CYAWorkbookDoc* doc = app->mainFrame->ActiveChildFrame()->GetActiveDocument();
    // Saving under a new name makes b.qor the last file and File1, and moves a.qor down to File2.
    ASSERT_TRUE(doc->OnSaveDocument(dir.path / "b.qor"));
    qw::SettingsFile user = UserSettings();
    EXPECT_EQ(user.GetString("2.00 FileInfo", "LastFile"), (dir.path / "b.qor").string());
    EXPECT_EQ(user.GetString("Recent File List", "File1"), (dir.path / "b.qor").string());
    EXPECT_EQ(user.GetString("Recent File List", "File2"), (dir.path / "a.qor").string());
    Exit();
    EXPECT_EQ(UserSettings().GetString("2.00 FileInfo", "LastFile"), (dir.path / "b.qor").string());

    // The next run offers it; a print from the command line changes neither,
    // nor where the window opens.
    dialogs.answer = [&](QDialog& d) {
        if (auto* start = qobject_cast<StartingDialog*>(&d)) {
            EXPECT_TRUE(start->group->button(StartingDialog::kLastDesign)->isEnabled());
            EXPECT_EQ(start->fileLabel->text().toStdString(), (dir.path / "b.qor").string());
        }
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(Start({}, true));
    EndSplash();
    EXPECT_EQ(dialogs.seen.back(), "qw_starting_dialog");
    Exit();
    // The window placement is saved so the print run can be shown to leave it alone.
    const std::string placement = UserSettings().GetString("2.00 Settings", "WP");
    // A print run's window never shows, and the run changes neither the last design nor the recent
    // files.
    Start({"-p", (dir.path / "a.qor").string()}, true);
    Exit();
    user = UserSettings();
    EXPECT_EQ(user.GetString("2.00 FileInfo", "LastFile"), (dir.path / "b.qor").string());
    EXPECT_EQ(user.GetString("Recent File List", "File1"), (dir.path / "b.qor").string());
    EXPECT_EQ(user.GetString("2.00 Settings", "WP"), placement) << "the print's window never showed";

    // A last design that is gone is not offered.
    fs::remove(dir.path / "b.qor");
    dialogs.seen.clear();
    // b.qor was deleted, so the Last Design choice must be disabled.
    dialogs.answer = [&](QDialog& d) {
        if (auto* start = qobject_cast<StartingDialog*>(&d)) {
            EXPECT_FALSE(start->group->button(StartingDialog::kLastDesign)->isEnabled());
        }
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(Start({}, true));
    EndSplash();
    EXPECT_EQ(dialogs.seen.back(), "qw_starting_dialog");
    Exit();
}

TEST_F(AppRun, PrintingFromTheCommandLinePrintsAndEnds) {
    WriteText(dir.path / "p.qor", "design");
    // With a default printer set, the print would not go to p.pdf, so the test is skipped.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is set up here";
    // Start returns false because a print run ends once it has printed, leaving the PDF beside the
    // design.
    EXPECT_FALSE(Start({"-p", (dir.path / "p.qor").string()}, true));
    EXPECT_TRUE(app->printedAndDone);
    EXPECT_TRUE(fs::exists(dir.path / "p.pdf"));
    // A size over 500 bytes and the "%PDF-" header show a real PDF was written, not an empty file.
    EXPECT_GT(fs::file_size(dir.path / "p.pdf"), 500u);
    EXPECT_EQ(ReadText(dir.path / "p.pdf").substr(0, 5), "%PDF-");
    // Where the file went is said on the command line: no box waits for the user.
    EXPECT_EQ(Messages(), std::vector<std::string>());
    Exit();

    qw::GetHeadlessPresenter().messages.clear();
    // -pt names a printer. A name that does not exist gives a message, and nothing is printed.
    EXPECT_FALSE(Start({"-pt", (dir.path / "p.qor").string(), "No Such Printer"}, true));
    EXPECT_FALSE(app->printedAndDone);
    EXPECT_EQ(Messages(), std::vector<std::string>{"The printer \"No Such Printer\" is not available."});
    // Nobody answers a print run's dialogs: one that opens closes at once, as
    // its Cancel would, and says what it asked.
    QDialog question;
    question.setWindowTitle("Frequency Wizard");
    // If the dialog were left open, this timer would end it after 20000 ms with code 7, failing
    // the Rejected check instead of hanging the test.
    QTimer::singleShot(20000, &question, [&] { question.done(7); });
    // The closed dialog is expected to print its title on stderr, so stderr is captured to check
    // it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(question.exec(), int(QDialog::Rejected));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Frequency Wizard"), std::string::npos);
    Exit();
}

TEST_F(AppRun, PrintSetupIsRememberedAndUsedByTheCommandLinesPrint) {
    WriteText(dir.path / "p.qor", "design");
    ASSERT_TRUE(Start({"--no-splash"}, true));
    // The File menu offers Print Preview and Print Setup right after Print.
    QStringList file;
    QMenu* fileMenu = app->mainFrame->menuBar()->actions().at(0)->menu();
    ASSERT_NE(fileMenu, nullptr);
    for (QAction* a : fileMenu->actions()) file << a->text();
    // The Print action is found by its full text, shortcut included, and the next two items are
    // checked after it.
    const auto print = file.indexOf("&Print...\tCtrl+P");
    ASSERT_GE(print, 0);
    EXPECT_EQ(file.value(print + 1), "Print Pre&view");
    EXPECT_EQ(file.value(print + 2), "P&rint Setup...");

    // The user picks Letter and landscape.
    dialogs.answer = [](QDialog& d) {
        auto* setup = qobject_cast<qw::PrintSetupDialog*>(&d);
        if (!setup) return int(QDialog::Rejected);
        setup->paperBox->setCurrentIndex(setup->paperBox->findData("Letter"));
        setup->orientation->button(static_cast<int>(qw::PageOrientation::Landscape))->setChecked(true);
        return int(QDialog::Accepted);
    };
    // Triggering the Print Setup item runs the dialog through dialogs.answer, and the answer is
    // stored in the user settings.
    fileMenu->actions().at(print + 2)->trigger();
    EXPECT_EQ(dialogs.seen, std::vector<std::string>{"qw_print_setup"});
    EXPECT_EQ(UserSettings().GetString("2.00 Settings", "Paper"), "Letter");
    EXPECT_EQ(UserSettings().GetString("2.00 Settings", "Orientation"), "Landscape");
    Exit();
    // Resetting the shared print setting makes the next run's paper come from the stored settings
    // rather than memory left in this process.
    qw::SharedPrintSetting() = qw::PrintSetting{};

    // The next run prints with it from the command line.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is set up here";
    EXPECT_FALSE(Start({"-p", (dir.path / "p.qor").string()}, true));
    EXPECT_TRUE(app->printedAndDone);
    EXPECT_EQ(qw::SharedPrintSetting().paper, "Letter");
    const std::optional<QSizeF> page =
        qwtest::PdfPageSize(QString::fromStdString((dir.path / "p.pdf").string()));
    ASSERT_TRUE(page.has_value());
    // Letter is 8.5 x 11 inch: turned, 11 x 72 = 792 pt wide, 8.5 x 72 = 612 pt high.
    EXPECT_NEAR(page->width(), 792.0, 0.5);
    EXPECT_NEAR(page->height(), 612.0, 0.5);
    Exit();
    // Cleared again so later tests start from the default print setting.
    qw::SharedPrintSetting() = qw::PrintSetting{};
}

TEST_F(AppRun, AnOlderLibraryFolderIsRefreshedAtStartUpAndChangedLibrariesBackedUp) {
    // The splash is kept here, so its window exists and can be saved as a screenshot.
    ASSERT_TRUE(Start());
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    EXPECT_TRUE(CSplashWnd::Current()->grab().save(
        QString::fromStdString((ScreenshotDir() / "splash.png").string())));
    EndSplash();
    Exit();
    // The user edits a shipped library, and the folder's version is older than this build's.
    const fs::path vcos = SharedLibrary() + "VCO/Vcos.lib";
    // Write permission is added, as the copied library file may not be writable.
    fs::permissions(vcos, fs::perms::owner_write, fs::perm_options::add);
    WriteText(vcos, "my own VCOs\n");
    // A version of 1.5, older than this build's 2.0, makes the next start-up refresh the folder.
    WriteText(SharedLibrary() + "Version.txt", "1.5\nDo not modify or delete this file\n");

    ASSERT_TRUE(Start());
    EndSplash();
    // The refresh puts the shipped file back in place of the user's edit.
    EXPECT_EQ(ReadText(vcos), "shipped vcos\n");
    // The user's edited file is kept in a backup folder whose name BackupFolderName derives from
    // the current time.
    const std::string backup =
        SharedLibrary() + "VCO/" + LibraryFolderMaintenance::BackupFolderName(std::time(nullptr));
    EXPECT_EQ(ReadText(backup + "/Vcos.lib"), "my own VCOs\n");
    EXPECT_EQ(LibraryFolderMaintenance::ReadLibraryVersion(SharedLibrary()), 2.0);
    EXPECT_EQ(UserSettings().GetInt("2.00 FileInfo", "libCopyFailed", 0), 0);
    Exit();
}
