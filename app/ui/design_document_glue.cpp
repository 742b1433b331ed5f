#include "app/ui/design_document_glue.h"

#include "app/ui/main_frame.h"
#include "app/ui/nusk_app.h"
#include "design/design_document.h"
#include "design/design_file.h"
#include "design/ui/configure_programming_dialog.h"
#include "design/ui/design_window_ui.h"
#include "design/ui/frequency_wizard_dialog.h"
#include "design/ui/wizard.h"
#include "elements/chip_library.h"
#include "framework/command_ids.h"
#include "framework/numeric_helpers.h"
#include "framework/ui/param_list_view.h"
#include "framework/ui/workbook_view.h"
#include "platform/ui_services.h"
#include "pll/chip_record.h"
#include "pll/chip_table.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace {

// The workbook view's tab strip as the document sees it.
class WorkbookTabBar : public DesignTabBar {
public:
    explicit WorkbookTabBar(CYAWorkbookView* view) : view_(view) {}
    void ShowTabs(const std::vector<std::string>& names, int show) override {
        if (view_ && view_->tabStrip) view_->tabStrip->ShowTabs(names, show);
    }
    bool SelectTabByName(const std::string& name) override {
        return view_ && view_->tabStrip && view_->tabStrip->SelectTabByName(name) != 0;
    }
    std::string CurrentTabName() const override {
        return view_ && view_->tabStrip ? view_->tabStrip->GetCurrentTabName() : std::string();
    }
    std::string PreviousTabName() const override {
        return view_ && view_->tabStrip ? view_->tabStrip->GetPreviousTabName() : std::string();
    }

private:
    CYAWorkbookView* view_;
};

// Each design file's task mode, by a key made from the file's full path
// (a path may hold characters that a settings name cannot).
constexpr std::string_view kTaskModeSection = "Task Mode";

std::string TaskModeKey(const std::string& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    const std::string text = (ec ? std::filesystem::path(path) : full).lexically_normal().string();
    char key[16];
    std::snprintf(key, sizeof key, "f%08x", static_cast<unsigned>(Crc32(text.size(), text.data())));
    return key;
}

} // namespace

void InstallDesignDocument(CNuskApp& app) {
    DesignDocumentServices& s = QuenwickDoc::Services();
    s.tabBarOf = [](YAWorkbookViewLink* link) -> std::unique_ptr<DesignTabBar> {
        auto* view = dynamic_cast<CYAWorkbookView*>(link);
        return view ? std::make_unique<WorkbookTabBar>(view) : nullptr;
    };
    s.listModelOf = [](YAParameterListLink* link) -> EdListModel* {
        auto* view = dynamic_cast<CEdListView*>(link);
        return view ? &view->Model() : nullptr;
    };
    s.showHelpKeyword = [&app](const std::string& keyword) { app.ShowHelpKeyword(keyword); };
    s.openWebAddress = [&app](const std::string& address) { return app.OpenWebAddress(address); };
    // File > New and Design Properties run the new-design wizard.
    // The wizard runs through the application's dialog runner, which tests answer.
    s.runDesignWizard = [&app](DesignSpecification& pending) {
        NewDesignWizard wizard(pending, WizardResources::FromApplication(), app.mainFrame.get());
        const int result = app.execDialog ? app.execDialog(wizard) : wizard.exec();
        return result == QDialog::Accepted;
    };
    s.newSpecification = [&app]() -> std::unique_ptr<DesignSpecification> {
        auto pending = std::make_unique<DesignSpecification>();
        pending->changeFlags |= DesignSpecification::NewDesign;
        if (!QuenwickDoc::Services().runDesignWizard(*pending)) return nullptr;
        return pending;
    };
    // Program starts the programming program detached, with the hand-off
    // file as its one argument; Configure Programming runs through the
    // application's dialog runner and keeps a new folder in the settings.
    s.launchProgrammer = StartProgramDetached;
    s.configureProgramming = [&app](QorDesignContext& context) {
        return RunConfigureProgramming(
            context, app.mainFrame.get(),
            [&app](ConfigureProgrammingDialog& dialog) {
                const int result = app.execDialog ? app.execDialog(dialog) : dialog.exec();
                return result == QDialog::Accepted;
            },
            [&app](const std::string& folder) { app.SetProgrammerFolder(folder); });
    };
    // A print from the command line prints the design itself, so it shows
    // every design with task mode off; what the user last chose for the file
    // stays as it was.
    s.storedTaskMode = [&app](const std::string& path) {
        if (app.IsPrintRun()) return 0;
        return app.userSettings ? app.userSettings->GetInt(kTaskModeSection, TaskModeKey(path), -1) : -1;
    };
    s.storeTaskMode = [&app](const std::string& path, int mode) {
        if (app.userSettings && !app.IsPrintRun())
            app.userSettings->SetInt(kTaskModeSection, TaskModeKey(path), mode);
    };
    s.saveDesignFile = SaveDesignFile;
    s.loadDesignFile = LoadDesignFile;
    static DesignWindowUi designUi;
    InstallFrequencyWizard(designUi);
    s.designUi = &designUi;
    // A run that brought its own documents (tests) keeps them.
    if (!app.docTemplate.factory) app.docTemplate.factory = [] { return std::make_unique<QuenwickDoc>(); };
    app.designMenu = {
        qw::MenuItemDef::Item("&Design Properties", QuenwickDoc::kDesignProperties),
        qw::MenuItemDef::Item("Frequency Worksheet", QuenwickDoc::kFrequencyWorksheet),
        qw::MenuItemDef::Item("Task Mode", QuenwickDoc::kTaskMode),
        qw::MenuItemDef::Item("Options", QuenwickDoc::kOptions),
        qw::MenuItemDef::Item("Build", QuenwickDoc::kBuild),
        qw::MenuItemDef::Separator(),
        qw::MenuItemDef::Item("Program", QuenwickDoc::kProgram),
        qw::MenuItemDef::Item("Configure Programming", QuenwickDoc::kConfigureProgramming),
        qw::MenuItemDef::Separator(),
        qw::MenuItemDef::Item("&Auto Recalc", cmd::kAutoRecalc),
        qw::MenuItemDef::Item("&Manual Recalc\tF9", cmd::kManualRecalc),
        qw::MenuItemDef::Item("&Recalc All\tCtrl+F9", cmd::kRecalcAll),
        qw::MenuItemDef::Separator(),
        qw::MenuItemDef::Item("visit &Chip Webpage", QuenwickDoc::kChipWebPage),
        qw::MenuItemDef::Item("visit www.marrowind.example/zr4xx", QuenwickDoc::kMakerProductPage),
        qw::MenuItemDef::Item("visit www.marrowind.example", QuenwickDoc::kMakerWebSite),
        qw::MenuItemDef::Item("visit &Support Forums", QuenwickDoc::kSupportForums),
    };
}
