#include "app/ui/nusk_app.h"

#include "app/ui/design_document_glue.h"
#include "pll/ui/transient_progress.h"

#include "app/library_folder.h"
#include "app/ui/app_commands.h"
#include "app/ui/app_services.h"
#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/splash_window.h"
#include "app/ui/start_dialogs.h"
#include "app/ui/tips_dialog.h"
#include "drawing/font_manager.h"
#include "drawing/schematic_library.h"
#include "drawing/ui/view_window.h"
#include "elements/app_folders.h"
#include "elements/chip_key.h"
#include "elements/chip_library.h"
#include "elements/library_index.h"
#include "elements/library_reporter.h"
#include "elements/object_templates.h"
#include "framework/list_row_extras.h"
#include "framework/message_texts.h"
#include "framework/ui/rich_edit_view.h"
#include "framework/ui/workbook_view.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/ui/desktop.h"
#include "platform/ui/print_setup_dialog.h"
#include "platform/ui/printing.h"
#include "platform/ui_services.h"
#include "pll/chip_library_codec.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTextDocument>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace fs = std::filesystem;

namespace {

CNuskApp* g_app = nullptr;

constexpr std::string_view kRecentSection = "Recent File List";
constexpr std::string_view kProductPageValue = "ProductPage";
constexpr std::string_view kEditorValue = "Editor";
// The chip maker's product page, until the settings name another.
constexpr std::string_view kDefaultProductPage = "www.marrowind.example/zr4xx";

const char* kNoDesignsToCreate =
    "Quenwick cannot create designs yet: the design document is not part of this build.";
const char* kNoDesignsToOpen =
    "Quenwick cannot open designs yet: the design document is not part of this build.";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A print from the command line has nobody to answer a dialog: one that opens
// during it is closed at once as its Cancel would close it, and what it asked
// is said on standard error.
class UnattendedDialogCloser : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(watched) : nullptr;
        if (dialog) {
            QString what = dialog->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) what = box->text();
            std::fprintf(stderr, "quenwick: closed without an answer: %s\n", what.toLocal8Bit().constData());
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
        return false;
    }
};

// Prints a design's page as it shows: a worksheet on its own paper or the
// Print Setup one, a text page with its margins, any other page scaled to the
// paper. False when the printer could not be opened (the text page's writer
// does not say so; the caller checks what was written).
bool PrintPage(QWidget& page, QPrinter& printer) {
    if (auto* worksheet = dynamic_cast<CYAViewWindow*>(&page)) {
        worksheet->SetUpPrinter(printer);
        return worksheet->PrintTo(printer);
    }
    // The paper and orientation of Print Setup; the printer is already chosen.
    qw::PrintSetting pageSetting = qw::SharedPrintSetting();
    pageSetting.printer.clear();
    qw::ApplyPrintSetting(printer, pageSetting);
    if (auto* rich = dynamic_cast<YARichEditView*>(&page)) {
        rich->EnsureRendered();
        qw::PrintTextDocument(*rich->document(), printer, YARichEditView::kPrintMarginTwips);
        return true;
    }
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    if (page.width() < 400 || page.height() < 300) page.resize(1000, 700);
    const QRectF paper = printer.pageLayout().paintRectPixels(printer.resolution());
    const double scale = std::min(paper.width() / page.width(), paper.height() / page.height());
    painter.scale(scale, scale);
    page.render(&painter);
    return painter.end();
}

std::string FullPath(const std::string& path) {
    std::error_code ec;
    std::string full = fs::absolute(path, ec).lexically_normal().string();
    return ec ? path : full;
}

bool IsWrittenFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

} // namespace

std::string DesignDocTemplate::Field(int n) const {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        start = docString.find('\n', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    return docString.substr(start, docString.find('\n', start) - start);
}

std::unique_ptr<CYAWorkbookDoc> DesignDocTemplate::CreateDocument() const {
    std::unique_ptr<CYAWorkbookDoc> doc = factory ? factory() : nullptr;
    if (doc) doc->SetFileType({Field(3), Field(4)});
    return doc;
}

CNuskApp::CNuskApp()
    : templateManager(std::make_unique<ELObjTemplateManager>()),
      fontManager(std::make_unique<YAFontManager>()) {
    g_app = this;
    YAFontManager::SetInstance(fontManager.get());
}

CNuskApp::~CNuskApp() {
    if (mainFrame) ExitInstance();
    // In the order the program has always released them: templates, the
    // settings object (which stores the build date), the fonts.
    if (GetTemplateManager() == templateManager.get()) SetTemplateManager(nullptr);
    templateManager.reset();
    if (profile) profile->settings.reset();
    if (YAFontManager::Instance() == fontManager.get()) YAFontManager::SetInstance(nullptr);
    fontManager.reset();
    if (YASchematicLib::Circuits() == circuitLibrary.get())
        YASchematicLib::SetApplicationLibraries(nullptr, nullptr);
    circuitLibrary.reset();
    chipCellLibrary.reset();
    if (g_app == this) g_app = nullptr;
}

CNuskApp* CNuskApp::Instance() {
    return g_app;
}

void CNuskApp::PublishFolders() {
    for (int kind : {kFolderChips, kFolderVco, kFolderRes, kFolderOpAmp, kFolderProgramming, kFolderInstall})
        SetAppFolder(kind, profile->GetFolder(kind));
}

void CNuskApp::LoadChipLibraryKey() {
    const fs::path file = environment.machineSettingsFolder / "quenwick.conf";
    ChipCipherKey key;
    std::string error;
    if (LoadChipCipherKey(file, key, error)) {
        EncChipLibManager::InstallKey(key);
    } else {
        // The chip library says so when a design needs it.
        EncChipLibManager::InstallKeyProblem(file.string(), error);
        std::fprintf(stderr, "quenwick: no chip library key in %s: %s\n", file.c_str(), error.c_str());
    }
    EncChipLibManager::InstallCodec(&SynthChipCodec());
}

bool CNuskApp::InitInstance(const AppEnvironment& env) {
    environment = env;
    if (environment.machineSettingsFolder.empty())
        environment.machineSettingsFolder =
            fs::path(QCoreApplication::applicationDirPath().toStdString()) / ".." / "etc";
    if (environment.userSettingsFile.empty())
        environment.userSettingsFile = qw::UserConfigFolder() / std::string(kRegistryKey) / "Quenwick.conf";

    // The command line decides whether a splash shows and whether the
    // start-up command follows it.
    commandLine = CommandLineInfo::Parse(environment.arguments);
    printRun_ = commandLine.IsPrintCommand();
    CSplashWnd::enableSplash = commandLine.showSplash && !printRun_;
    startupFlag = commandLine.IsNewFileCommand();
    if (printRun_) {
        // A print from the command line ends by itself, and nobody may be
        // there to answer: messages go to standard error, with the safe
        // answer, and no dialog waits.
        qw::SetUiPresenter(nullptr);
        dialogCloser_ = std::make_unique<UnattendedDialogCloser>();
        QCoreApplication::instance()->installEventFilter(dialogCloser_.get());
    }

    userSettings = std::make_unique<qw::SettingsFile>(environment.userSettingsFile);
    machineSettings =
        std::make_unique<qw::SettingsFile>(environment.machineSettingsFolder / "quenwick-install.conf");
    profile = std::make_unique<AppProfile>(*userSettings, *machineSettings);
    profile->onFoldersChanged = [this] { PublishFolders(); };
    if (!profile->ReadInstallDir()) {
        qw::MessageBox("There is an error in the installation, reinstall Quenwick", qw::MsgButtons::Ok,
                       qw::MsgIcon::Error);
        // Nothing of this run is stored: the program ends here.
        profile.reset();
        return false;
    }
    profile->SetDefaultProgrammerFolder();
    LoadRecentFiles();
    profile->LoadAppSettings();
    const std::string& section = profile->settings->settingsSection;
    // Every print starts from the printer setting of the last Print Setup,
    // which is stored as soon as it changes.
    qw::SharedPrintSetting() = qw::ReadPrintSetting(*userSettings, section);
    qw::SetPrintSettingListener([this](const qw::PrintSetting& setting) {
        if (userSettings && profile)
            qw::WritePrintSetting(*userSettings, profile->settings->settingsSection, setting);
    });
    productPage = userSettings->GetString(section, kProductPageValue, kDefaultProductPage);
    qw::SetHelpFolder(profile->installFolder + "help");

    LoadChipLibraryKey();
    qw::SetWebAddressHandler([](const std::string& address) {
        CNuskApp* app = CNuskApp::Instance();
        return app && app->OpenWebAddress(address);
    });
    // A print run keeps the reporter that writes library errors to standard error.
    if (!printRun_) {
        libraryReporter = std::make_unique<AppLibraryReporter>();
        QStringList editor =
            ChooseEditorCommand(qEnvironmentVariable("VISUAL"), qEnvironmentVariable("EDITOR"),
                                Q(userSettings->GetString(section, kEditorValue)));
        if (!editor.isEmpty()) {
            libraryReporter->editorProgram = editor.takeFirst();
            libraryReporter->editorArguments = editor;
        }
        SetLibraryReporter(libraryReporter.get());
    }

    // Without templates.dat the templates stay empty; the reader has said why.
    SetTemplateManager(templateManager.get());
    templateManager->LoadFile();

    CYAWorkbookDoc::SetLastFileRecorder([](const fs::path& path) {
        if (CNuskApp* app = CNuskApp::Instance()) app->RememberDesignFile(path.string());
    });

    InstallDesignDocument(*this);
    mainFrame = std::make_unique<CMainFrame>(*this);
    if (!mainFrame->Create()) {
        mainFrame.reset();
        return false;
    }
    // Long transient simulations show their progress over the main window.
    InstallTransientProgressBox(mainFrame.get());

    // The sub-schematic libraries; a library that cannot be read is empty.
    const std::string res = GetFolder(kFolderRes);
    circuitLibrary = std::make_unique<YASchematicLib>(res + "schdat.lib");
    chipCellLibrary = std::make_unique<YASchematicLib>(res + "schChipDat.lib");
    for (const YASchematicLib* lib : {circuitLibrary.get(), chipCellLibrary.get()})
        if (!lib->LoadError().empty()) std::fprintf(stderr, "quenwick: %s\n", lib->LoadError().c_str());
    YASchematicLib::SetApplicationLibraries(circuitLibrary.get(), chipCellLibrary.get());

    // The command line once more: a run that names no file opens no empty design.
    CommandLineInfo info = CommandLineInfo::Parse(environment.arguments);
    if (info.shellCommand == CommandLineInfo::FileNew) info.shellCommand = CommandLineInfo::FileNothing;
    const bool maximise = !mainFrame->RestoredPlacement();
    if (!ProcessShellCommand(info)) return false;
    if (maximise) {
        mainFrame->showMaximized();
    } else {
        mainFrame->show();
    }
    // Designs opened before the window showed get their panes anew.
    for (CChildFrame* frame : mainFrame->ChildFrames()) frame->RecalcLayout();
    mainFrame->update();
    return true;
}

bool CNuskApp::ProcessShellCommand(const CommandLineInfo& info) {
    switch (info.shellCommand) {
    case CommandLineInfo::FileNew:
        return OpenNewDocument() != nullptr;
    case CommandLineInfo::FileOpen:
        return OpenDocumentFile(info.fileName) != nullptr;
    case CommandLineInfo::FilePrint:
    case CommandLineInfo::FilePrintTo: {
        CChildFrame* frame = OpenDocumentFile(info.fileName);
        if (!frame) return false;
        printedAndDone = PrintDocumentDirect(frame, info.printerName);
        if (QMdiSubWindow* sub = frame->SubWindow()) sub->close();
        // Printing from the command line ends the program.
        return false;
    }
    case CommandLineInfo::FileNothing:
        return true;
    }
    return false;
}

int CNuskApp::ExitInstance() {
    if (profile) {
        profile->SaveAppSettings();
        SaveRecentFiles();
    }
    if (mainFrame) {
        mainFrame->SavePlacement();
        mainFrame.reset();
    }
    CYAWorkbookDoc::SetLastFileRecorder(nullptr);
    dialogCloser_.reset();
    qw::SetPrintSettingListener(nullptr);
    qw::SetWebAddressHandler(nullptr);
    if (libraryReporter) {
        SetLibraryReporter(nullptr);
        libraryReporter.reset();
    }
    return 0;
}

// --- Services.

bool CNuskApp::OpenWebAddress(const std::string& address) {
    QUrl url = WebAddressUrl(address);
    if (!url.isValid()) return false;
    if (qw::OpenOnDesktop(url)) return true;
    MessageBoxWithHelp("", msg::kNoWebBrowser);
    return false;
}

void CNuskApp::EditLibraryFile(const std::string& path, int line) {
    if (libraryReporter) libraryReporter->EditFileAtLine(path, line);
}

bool CNuskApp::LaunchProgrammer(const std::string& file, const std::string& program) {
    if (!program.empty() && QProcess::startDetached(Q(program), {Q(file)})) return true;
    qw::MessageBox(qw::CFormat("CreateProcess failed: \"%s\"", program.c_str()), qw::MsgButtons::Ok,
                   qw::MsgIcon::Error);
    return false;
}

void CNuskApp::MessageBoxWithHelp(const std::string& text, int stringId) {
    qw::MessageBoxWithHelp(MessageLine(ProgramMessages().GetString(stringId), text), msg::HelpId(stringId));
}

void CNuskApp::ShowHelpKeyword(const std::string& keyword) {
    qw::ShowHelp(LookupHelpKeyword(qw::GetHelpFolder().string(), keyword));
}

void CNuskApp::SetProgrammerFolder(const std::string& folder) {
    if (profile) profile->SetProgrammerFolder(folder);
}

int CNuskApp::RunDialog(QDialog& dialog) {
    return execDialog ? execDialog(dialog) : dialog.exec();
}

// --- Documents.

CChildFrame* CNuskApp::OpenNewDocument() {
    if (!docTemplate.factory || !mainFrame) return nullptr;
    std::unique_ptr<CYAWorkbookDoc> doc = docTemplate.CreateDocument();
    if (!doc || !doc->OnNewDocument()) return nullptr;
    doc->SetTitle(docTemplate.Field(1) + std::to_string(++untitledCount_));
    return mainFrame->AddChildFrame(std::move(doc));
}

CChildFrame* CNuskApp::OpenDocumentFile(const std::string& path) {
    if (!mainFrame) return nullptr;
    if (CChildFrame* open = mainFrame->FindFrameOfFile(path)) {
        mainFrame->mdiArea->setActiveSubWindow(open->SubWindow());
        return open;
    }
    if (!docTemplate.factory) {
        qw::MessageBox(kNoDesignsToOpen, qw::MsgButtons::Ok, qw::MsgIcon::Information);
        return nullptr;
    }
    std::unique_ptr<CYAWorkbookDoc> doc = docTemplate.CreateDocument();
    // The document reports why it could not read the file.
    if (!doc || !doc->OnOpenDocument(path)) return nullptr;
    doc->SetPathName(path);
    // Printing from the command line leaves the user's last and recent files alone.
    if (!printRun_) RememberDesignFile(path);
    return mainFrame->AddChildFrame(std::move(doc));
}

bool CNuskApp::PrintDocumentDirect(CChildFrame* frame, const std::string& printerName) {
    CYAWorkbookDoc* doc = frame ? frame->GetActiveDocument() : nullptr;
    QWidget* page = frame && frame->workbookView ? frame->workbookView->shownView : nullptr;
    if (!doc || !page) {
        qw::MessageBox("The design has no page to print.", qw::MsgButtons::Ok, qw::MsgIcon::Warning);
        return false;
    }
    // A design whose recalculation stopped at an error has no analysis to
    // print: its page would hold no results, or those of an earlier design.
    if (doc->manager->LastRunStopped()) {
        qw::MessageBox(doc->manager->StoppedRunText("The design was not printed: it could not be analysed."),
                       qw::MsgButtons::Ok, qw::MsgIcon::Error);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    const qw::PrintSetting& setting = qw::SharedPrintSetting();
    std::string pdfPath;
    std::unique_ptr<qw::FileReplacement> pdfFile;
    if (!printerName.empty()) {
        if (QPrinterInfo::printerInfo(Q(printerName)).isNull()) {
            qw::MessageBox("The printer \"" + printerName + "\" is not available.", qw::MsgButtons::Ok,
                           qw::MsgIcon::Error);
            return false;
        }
        printer.setPrinterName(Q(printerName));
    } else if (!setting.printer.empty() && !QPrinterInfo::printerInfo(Q(setting.printer)).isNull()) {
        printer.setPrinterName(Q(setting.printer));
    } else if (QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter(); !defaultPrinter.isNull()) {
        printer.setPrinterName(defaultPrinter.printerName());
    } else {
        fs::path pdf = doc->GetPathName().empty() ? fs::path(doc->GetTitle()) : doc->GetPathName();
        pdf.replace_extension(".pdf");
        pdfPath = pdf.string();
        const std::string printing = "The design could not be printed to " + pdfPath;
        // A design whose own name ends in .pdf, or a PDF name that leads to
        // the design (a link, a second hard link), would lose the design.
        if (qw::IsSameFile(pdf, doc->GetPathName())) {
            qw::MessageBox(printing + ": that file is the design itself. The design is unchanged.",
                           qw::MsgButtons::Ok, qw::MsgIcon::Error);
            return false;
        }
        // The PDF writer fails silently on a file it cannot write: the file
        // is prepared first, so that the reason can be said. An older PDF
        // keeps every byte until the print is complete.
        try {
            pdfFile = std::make_unique<qw::FileReplacement>(pdf);
        } catch (const qw::FileError& e) {
            qw::MessageBox(e.Sentence(printing), qw::MsgButtons::Ok, qw::MsgIcon::Error);
            return false;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Q(pdfFile->TemporaryPath().string()));
    }
    printer.setDocName(Q(doc->GetTitle()));
    std::string failure;
    if (!PrintPage(*page, printer) || printer.printerState() == QPrinter::Error ||
        printer.printerState() == QPrinter::Aborted ||
        (pdfFile && !IsWrittenFile(pdfFile->TemporaryPath()))) {
        failure = pdfPath.empty()
                      ? "The design could not be printed on " + printer.printerName().toStdString() + "."
                      : "The design could not be printed to " + pdfPath + ".";
    } else if (pdfFile) {
        try {
            pdfFile->Commit();
        } catch (const qw::FileError& e) {
            failure = e.Sentence("The design could not be printed to " + pdfPath);
        }
    }
    if (!failure.empty()) {
        // An unfinished PDF goes with its replacement; an older one stays.
        qw::MessageBox(failure, qw::MsgButtons::Ok, qw::MsgIcon::Error);
        return false;
    }
    // Printing from the command line shows no window and ends: where the
    // file went is said on the command line, not in a box that would wait.
    if (!pdfPath.empty())
        std::fprintf(stderr, "quenwick: No printer is set up: the design was printed to %s\n",
                     pdfPath.c_str());
    return true;
}

void CNuskApp::OnFilePrintSetup() {
    qw::PrintSetupDialog dialog(qw::SharedPrintSetting(), mainFrame.get());
    if (RunDialog(dialog) == QDialog::Accepted) qw::ChangeSharedPrintSetting(dialog.Setting());
}

void CNuskApp::LoadRecentFiles() {
    recentFiles_.clear();
    for (int i = 1; i <= kRecentFiles; ++i) {
        std::string f = userSettings->GetString(kRecentSection, "File" + std::to_string(i));
        if (!f.empty()) recentFiles_.push_back(f);
    }
}

void CNuskApp::SaveRecentFiles() {
    // One write of the settings file for the whole list.
    const bool autoSave = userSettings->autoSave;
    userSettings->autoSave = false;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const std::string name = "File" + std::to_string(i);
        if (static_cast<std::size_t>(i) <= recentFiles_.size()) {
            userSettings->SetString(kRecentSection, name, recentFiles_[static_cast<std::size_t>(i - 1)]);
        } else {
            userSettings->Remove(kRecentSection, name);
        }
    }
    userSettings->autoSave = autoSave;
    if (autoSave) userSettings->Save();
}

void CNuskApp::RereadRecentFiles() {
    // Another running program may have changed the list since: the change
    // starts from the list as stored, so that its designs stay in it.
    if (!userSettings) return;
    userSettings->RereadSection(kRecentSection);
    LoadRecentFiles();
}

void CNuskApp::AddToRecentFileList(const std::string& path) {
    if (path.empty()) return;
    const std::string full = FullPath(path);
    RereadRecentFiles();
    std::erase(recentFiles_, full);
    recentFiles_.insert(recentFiles_.begin(), full);
    if (recentFiles_.size() > static_cast<std::size_t>(kRecentFiles)) recentFiles_.resize(kRecentFiles);
    // Stored at once, so that a run that does not end cleanly keeps it.
    if (userSettings) SaveRecentFiles();
    if (mainFrame) mainFrame->RebuildMenus();
}

void CNuskApp::RememberDesignFile(const std::string& path) {
    if (path.empty()) return;
    if (profile) profile->SetLastFile(FullPath(path));
    AddToRecentFileList(path);
}

// --- Commands.

bool CNuskApp::HasCommand(qw::CommandId id) const {
    switch (id) {
    case appcmd::kFileNew:
    case appcmd::kFileOpen:
    case appcmd::kAppAbout:
    case appcmd::kFilePrintSetup:
    case appcmd::kViewWelcomePages:
    case appcmd::kExploreLibraries:
    case appcmd::kStartupCommand:
        return true;
    default:
        return id >= appcmd::kFileMru1 && id < appcmd::kFileMru1 + recentFiles_.size();
    }
}

bool CNuskApp::OnCommand(qw::CommandId id) {
    switch (id) {
    case appcmd::kFileNew:
        OnNewDesign();
        return true;
    case appcmd::kFileOpen:
        OnFileOpen();
        return true;
    case appcmd::kAppAbout:
        OnAppAbout();
        return true;
    case appcmd::kFilePrintSetup:
        OnFilePrintSetup();
        return true;
    case appcmd::kViewWelcomePages:
        OnViewWelcomePages();
        return true;
    case appcmd::kExploreLibraries:
        OnExploreLibraries();
        return true;
    case appcmd::kStartupCommand:
        OnStartupCommand();
        return true;
    default:
        break;
    }
    if (id >= appcmd::kFileMru1 && id < appcmd::kFileMru1 + recentFiles_.size()) {
        const std::string path = recentFiles_[id - appcmd::kFileMru1];
        // A recent file that cannot be opened any more leaves the list.
        if (!OpenDocumentFile(path) && docTemplate.factory) {
            RereadRecentFiles();
            std::erase(recentFiles_, path);
            SaveRecentFiles();
            if (mainFrame) mainFrame->RebuildMenus();
        }
        return true;
    }
    return false;
}

void CNuskApp::OnNewDesign() {
    if (!docTemplate.factory) {
        qw::MessageBox(kNoDesignsToCreate, qw::MsgButtons::Ok, qw::MsgIcon::Information);
        return;
    }
    OpenNewDocument();
}

void CNuskApp::OnFileOpen() {
    if (!docTemplate.factory) {
        qw::MessageBox(kNoDesignsToOpen, qw::MsgButtons::Ok, qw::MsgIcon::Information);
        return;
    }
    std::string path;
    if (askOpenPath) {
        path = askOpenPath();
    } else {
        QString start = profile && !profile->lastFile.empty()
                            ? Q(fs::path(profile->lastFile).parent_path().string())
                            : QDir::homePath();
        path = QFileDialog::getOpenFileName(mainFrame.get(), "Open", start,
                                            Q(docTemplate.Field(3)) + ";;All Files (*)")
                   .toStdString();
    }
    if (!path.empty()) OpenDocumentFile(path);
}

void CNuskApp::OnAppAbout() {
    CAboutDlg about(Q(BuildDate()), mainFrame.get());
    RunDialog(about);
}

void CNuskApp::OnViewWelcomePages() {
    if (!profile) return;
    AdDlg welcome(AdDlg::kWelcome, GetFolder(kFolderRes), profile->settings.get(), mainFrame.get());
    welcome.productPage = productPage;
    welcome.openWebAddress = [this](const std::string& a) { OpenWebAddress(a); };
    RunDialog(welcome);
}

void CNuskApp::OnExploreLibraries() {
    if (!profile || profile->libraryFolder.empty()) return;
    const std::string& folder = profile->libraryFolder;
    const std::string unable = "Unable to open the libraries directory\n" + folder + "\n";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        qw::MessageBox(unable + "The folder does not exist.", qw::MsgButtons::Ok, qw::MsgIcon::Warning);
        return;
    }
    // A desktop without a file manager for folders answers false and says
    // why on standard error only: the user is told here.
    if (!qw::OpenOnDesktop(QUrl::fromLocalFile(Q(folder))))
        qw::MessageBox(
            unable + "No file manager was found to show it; open the folder in a file manager of your own.",
            qw::MsgButtons::Ok, qw::MsgIcon::Warning);
}

void CNuskApp::OnStartupCommand() {
    if (!profile) return;
    qw::SettingsFile& store = *userSettings;
    const std::string& section = profile->settings->settingsSection;
    const int wm = store.GetInt(section, "wm", 0);
    store.SetInt(section, "wm", 1);
    if (wm != 0) {
        AdDlg tips(AdDlg::kTips, GetFolder(kFolderRes), profile->settings.get(), mainFrame.get());
        tips.productPage = productPage;
        tips.openWebAddress = [this](const std::string& a) { OpenWebAddress(a); };
        RunDialog(tips);
    } else {
        OnViewWelcomePages();
    }

    LibraryFolderMaintenance libraries(*profile);
    libraries.commonFolder = environment.commonLibraryFolder;
    libraries.CheckLibraryFolder();

    // A last design that is gone is not offered.
    std::error_code ec;
    const bool lastExists = !profile->lastFile.empty() && fs::is_regular_file(profile->lastFile, ec);
    StartingDialog start(lastExists ? Q(profile->lastFile) : QString(), mainFrame.get());
    if (RunDialog(start) != QDialog::Accepted) return;
    switch (start.choice) {
    case StartingDialog::kNewDesign:
        OnNewDesign();
        break;
    case StartingDialog::kOpenDesign:
        OnFileOpen();
        break;
    case StartingDialog::kLastDesign:
        OpenDocumentFile(profile->lastFile);
        break;
    default:
        break;
    }
}

// --- The event loop's last line of defence.

QuenwickApplication::QuenwickApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuenwickApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        qw::MessageBox(std::string("The last action failed: ") + e.what(), qw::MsgButtons::Ok,
                       qw::MsgIcon::Error);
    } catch (const LibException&) {
        qw::MessageBox("The last action failed: a library could not be read.", qw::MsgButtons::Ok,
                       qw::MsgIcon::Error);
    } catch (...) {
        qw::MessageBox("The last action failed.", qw::MsgButtons::Ok, qw::MsgIcon::Error);
    }
    return false;
}
