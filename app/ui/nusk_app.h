#pragma once
// The application object: it starts the program (command line, settings,
// install folder, help, object templates, the design document's template,
// the main frame, the sub-schematic libraries, the command line's file),
// owns what all designs share for the whole run, answers folder queries, and
// offers the services other parts call: opening a web address, editing a
// library file in the user's editor, starting the programming program, a
// message box with a Help button and help by keyword. It handles the
// application's commands: New, Open, About, View Welcome Pages, Explore
// Libraries Directory, the recent files and the start-up command that the
// splash window sends once the main window is up.

#include "app/app_profile.h"
#include "app/command_line.h"
#include "framework/workbook_doc.h"
#include "platform/commands.h"
#include "platform/settings.h"

#include <QApplication>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppLibraryReporter;
class CChildFrame;
class CMainFrame;
class ELObjTemplateManager;
class QDialog;
class YAFontManager;
class YASchematicLib;

// Where a run finds its settings; the defaults are those of an installed
// program, tests point them into a temporary folder.
struct AppEnvironment {
    // The arguments after the program's name.
    std::vector<std::string> arguments;
    // The folder of the machine-wide settings (quenwick.conf with the chip
    // library's key, quenwick-install.conf with the install folder); empty:
    // "etc" beside the program's own folder.
    std::filesystem::path machineSettingsFolder;
    // The per-user settings file; empty: <config>/Pellworth/Quenwick.conf.
    std::filesystem::path userSettingsFile;
    // The shared library folder; empty: <data>/Pellworth/Quenwick/lib.
    std::string commonLibraryFolder;
    // How long the splash window stays (ms).
    int splashMilliseconds = 4000;
};

// The design document's template: how new and opened designs are made.
struct DesignDocTemplate {
    std::string docString =
        "\nDesign\nDesign\nQuenwick Files (*.qor)\n.qor\nQuenwick.Document\nQuenwick Document";
    // Makes an empty design document; none until the design document exists.
    std::function<std::unique_ptr<CYAWorkbookDoc>()> factory;
    // The n-th field of the document string (0-based).
    std::string Field(int n) const;
    // Makes an empty design document that saves as the template's file type
    // (its filter and extension); none until the design document exists.
    std::unique_ptr<CYAWorkbookDoc> CreateDocument() const;
};

class CNuskApp : public qw::CommandTarget {
public:
    static constexpr int kRecentFiles = 4;

    CNuskApp();
    ~CNuskApp() override;
    CNuskApp(const CNuskApp&) = delete;
    CNuskApp& operator=(const CNuskApp&) = delete;

    // The application object of the run, or none.
    static CNuskApp* Instance();

    // The start-up; false when the program must end (after its message, or
    // after printing the design the command line named).
    bool InitInstance(const AppEnvironment& environment);
    // Stores the settings of the run; returns the exit code.
    int ExitInstance();
    // True when start-up ended because the command line's printing was done.
    bool printedAndDone = false;
    // The command line asked for a print: the run prints and ends.
    bool IsPrintRun() const { return printRun_; }

    // --- Services.
    std::string GetFolder(int kind) const { return profile ? profile->GetFolder(kind) : std::string(); }
    std::string GetTutorialFolder() const { return {}; }
    // Opens "http://" + address in the user's browser; an address that is not
    // a plain web address is refused. "Error 116: Cannot find Web Browser"
    // when no browser takes it.
    bool OpenWebAddress(const std::string& address);
    // Opens the library file at a 0-based line in the user's editor and
    // returns when the editor has ended, keeping the windows responsive.
    void EditLibraryFile(const std::string& path, int line);
    // Starts the programming program with the hand-off file as its one
    // argument and does not wait; "CreateProcess failed: "<program>"" when it
    // cannot start.
    bool LaunchProgrammer(const std::string& file, const std::string& program);
    // The text of the string id followed by `text`, with a Help button that
    // opens the id's topic.
    void MessageBoxWithHelp(const std::string& text, int stringId);
    void ShowHelpKeyword(const std::string& keyword);
    void SetProgrammerFolder(const std::string& folder);
    // The last design opened or saved.
    std::string lastFile() const { return profile ? profile->lastFile : std::string(); }

    // --- Documents.
    // Opens a design in a new child frame (or activates the frame that shows
    // it already); none after a message when it cannot be opened.
    CChildFrame* OpenDocumentFile(const std::string& path);
    // A new design in a new child frame; none when designs cannot be made.
    CChildFrame* OpenNewDocument();
    // Prints the design of the frame: to the named printer, else to the
    // default printer, else to a PDF file beside the design, which replaces
    // an older one only once it is complete. False after a message when it
    // cannot, or when the design's recalculation stopped at an error (the
    // message then gives the errors).
    bool PrintDocumentDirect(CChildFrame* frame, const std::string& printerName);
    // Puts a design first in the recent-file list, and stores the list.
    void AddToRecentFileList(const std::string& path);
    // A design was opened or saved: it becomes the last file and the first
    // recent file, both stored at once.
    void RememberDesignFile(const std::string& path);
    const std::vector<std::string>& RecentFiles() const { return recentFiles_; }

    // --- Commands.
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override;
    void OnNewDesign();
    void OnFileOpen();
    void OnAppAbout();
    // Print Setup: the shared printer setting, stored when it changes.
    void OnFilePrintSetup();
    void OnViewWelcomePages();
    void OnExploreLibraries();
    void OnStartupCommand();

    // Runs a modal dialog and returns its result; tests replace it to look at
    // the dialog and answer it.
    std::function<int(QDialog&)> execDialog;
    // Asks for a design to open; tests replace it.
    std::function<std::string()> askOpenPath;

    // --- What the application owns for the whole run.
    std::unique_ptr<ELObjTemplateManager> templateManager;
    std::unique_ptr<YAFontManager> fontManager;
    std::unique_ptr<qw::SettingsFile> userSettings;
    std::unique_ptr<qw::SettingsFile> machineSettings;
    std::unique_ptr<AppProfile> profile;
    std::unique_ptr<AppLibraryReporter> libraryReporter;
    // The sub-schematic libraries: circuit cells ("schdat.lib") and one cell
    // per chip ("schChipDat.lib").
    std::unique_ptr<YASchematicLib> circuitLibrary;
    std::unique_ptr<YASchematicLib> chipCellLibrary;
    DesignDocTemplate docTemplate;
    // The Design menu of the document's commands; empty without designs.
    std::vector<qw::MenuItemDef> designMenu;
    std::unique_ptr<CMainFrame> mainFrame;
    CommandLineInfo commandLine;
    // The command line asked for nothing: the splash starts the start-up command.
    bool startupFlag = false;
    AppEnvironment environment;
    // The address of the chip maker's product page (a setting).
    std::string productPage;

private:
    void PublishFolders();
    void LoadChipLibraryKey();
    void LoadRecentFiles();
    void RereadRecentFiles();
    void SaveRecentFiles();
    bool ProcessShellCommand(const CommandLineInfo& info);
    int RunDialog(QDialog& dialog);

    std::vector<std::string> recentFiles_;
    int untitledCount_ = 0;
    // The command line asked for a print: the run ends when it is done.
    bool printRun_ = false;
    // Closes the dialogs of a print run from the command line.
    std::unique_ptr<QObject> dialogCloser_;
};

// The program's QApplication: an exception that escapes an event handler is
// reported in a message box instead of ending the program.
class QuenwickApplication : public QApplication {
public:
    QuenwickApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
