#pragma once
// Runs of the application against a temporary install tree and settings: the
// install's res/ and help/ come from the build's stage tree, its libBackup/
// is a small set of libraries of the test's own, and the per-user settings
// and library folder live in the same temporary folder. Modal windows are
// answered by the test through CNuskApp::execDialog.

#include "../app_test_support.h"
#include "app/ui/app_commands.h"
#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/nusk_app.h"
#include "app/ui/splash_window.h"
#include "app/ui/start_dialogs.h"
#include "app/ui/tips_dialog.h"
#include "framework/rich_edit_doc.h"
#include "framework/ui/log_view.h"
#include "framework/ui/rich_edit_view.h"
#include "framework/ui/workbook_view.h"
#include "platform/ui_services.h"
#include "support/test_paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

// The build's stage tree (the install tree the build produces).
inline fs::path StageDir() {
    return qwtest::StageDir();
}

// Where screenshots for review go: build/review/shell/.
inline fs::path ScreenshotDir() {
    return qwtest::ReviewDir("shell");
}

// A design-like document for the frames: three worksheets and a page of notes.
struct TestDesign : CYAWorkbookDoc {
    void BuildWorksheets() override {
        AddSheet("Loop Filter");
        AddSheet("Phase Noise");
        AddSheet("Link Budget");
        YARichEditDoc* notes = AddRichEditTab("Task Notes", true, 0);
        notes->SetRtf(
            "{\\rtf1 {\\b Task notes}\\par Check the loop filter's phase margin before the lock time.}");
    }
};

struct Dialogs {
    std::vector<std::string> seen; // object names, in order
    // The answer per object name; Rejected when none is given.
    std::function<int(QDialog&)> answer;
};

class AppRun : public ::testing::Test {
protected:
    AppRun() {
        install = dir.path / "install";
        etc = dir.path / "etc";
        MakeInstallTree(install);
        // The install's data as the build made it (a copy failure fails the test).
        const fs::path stage = StageDir();
        fs::copy(stage / "res", install / "res",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy(stage / "help", install / "help", fs::copy_options::recursive);
        fs::create_directories(etc);
        fs::copy_file(stage / "etc/quenwick.conf", etc / "quenwick.conf");
        WriteInstallSettings("InstallDir=" + install.string());
        qw::SetUiPresenter(nullptr);
        qw::GetHeadlessPresenter().messages.clear();
        qw::GetHeadlessPresenter().helpRequests.clear();
    }
    ~AppRun() override {
        app.reset();
        qw::GetHeadlessPresenter().messages.clear();
    }

    void WriteInstallSettings(const std::string& body) {
        WriteText(etc / "quenwick-install.conf", "[Pellworth/Quenwick/2.00]\n" + body + "\n");
    }

    AppEnvironment Environment(std::vector<std::string> args = {}) {
        AppEnvironment env;
        env.arguments = std::move(args);
        env.machineSettingsFolder = etc;
        env.userSettingsFile = dir.path / "config/Pellworth/Quenwick.conf";
        env.commonLibraryFolder = (dir.path / "data/Pellworth/Quenwick/lib").string();
        env.splashMilliseconds = 60000; // the tests end the splash themselves
        return env;
    }

    // Starts a run; with `designs` the design document's template makes test designs.
    bool Start(std::vector<std::string> args = {}, bool designs = false) {
        app = std::make_unique<CNuskApp>();
        if (designs) app->docTemplate.factory = [] { return std::make_unique<TestDesign>(); };
        app->execDialog = [this](QDialog& d) {
            dialogs.seen.push_back(d.objectName().toStdString());
            return dialogs.answer ? dialogs.answer(d) : int(QDialog::Rejected);
        };
        const bool ok = app->InitInstance(Environment(std::move(args)));
        QApplication::processEvents();
        return ok;
    }

    // The main window at a size that holds the worksheets' 800 pixels and the
    // log, with a new design in it (null when none was made).
    CChildFrame* ShowNewDesign() {
        app->mainFrame->showNormal();
        app->mainFrame->resize(1400, 1040);
        QApplication::processEvents();
        CChildFrame* frame = app->OpenNewDocument();
        QApplication::processEvents();
        return frame;
    }

    // The splash window's timer ends, and what it started runs.
    void EndSplash() {
        ASSERT_NE(CSplashWnd::Current(), nullptr);
        CSplashWnd::Current()->OnTimer();
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // Ends the run as the program's exit does.
    void Exit() {
        if (app && app->mainFrame) app->mainFrame->close();
        if (app) app->ExitInstance();
        app.reset();
        QApplication::processEvents();
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& m : qw::GetHeadlessPresenter().messages) texts.push_back(m.text);
        return texts;
    }

    qw::SettingsFile UserSettings() const {
        return qw::SettingsFile(dir.path / "config/Pellworth/Quenwick.conf");
    }
    std::string SharedLibrary() const { return (dir.path / "data/Pellworth/Quenwick/lib").string() + "/"; }

    TempFolder dir;
    fs::path install;
    fs::path etc;
    Dialogs dialogs;
    std::unique_ptr<CNuskApp> app;
};

} // namespace apptest
