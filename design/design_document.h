#pragma once
// The document of one radio design: a workbook that owns the design context
// and the model objects, builds the parameter list's groups, the two task
// pages and the seven standard worksheets, drives task mode (a guided view
// that shows only the sheets a task needs) and carries the design's commands.
//
// The window layer fills the few services it needs of the screen (the tab
// bar, the parameter list's rows, help, the browser, the dialogs) through
// DesignDocumentServices; without them the document still builds, computes
// and keeps its task state (tests and printing from the command line).

#include "design/design_context.h"
#include "design/programming_handoff.h"
#include "framework/workbook_doc.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class EdListModel;
class ELTemplateLibrary;
class PlotSchematic;
class QorSchematic;
class YARichEditDoc;
struct DesignModels;

// What the document needs of the workbook view's tab bar.
class DesignTabBar {
public:
    virtual ~DesignTabBar() = default;
    // show 1: exactly the named tabs are visible; 0: all but the named. Either
    // way the first visible tab of the list (show 1) or of the bar is selected.
    virtual void ShowTabs(const std::vector<std::string>& names, int show) = 0;
    virtual bool SelectTabByName(const std::string& name) = 0;
    virtual std::string CurrentTabName() const = 0;
    virtual std::string PreviousTabName() const = 0;
};

// Services of the window layer and of the application.
struct DesignDocumentServices {
    // The tab bar of the document's workbook view, or null.
    std::function<std::unique_ptr<DesignTabBar>(YAWorkbookViewLink*)> tabBarOf;
    // The rows of the parameter list view, or null.
    std::function<EdListModel*(YAParameterListLink*)> listModelOf;
    std::function<void(const std::string& keyword)> showHelpKeyword;
    std::function<bool(const std::string& address)> openWebAddress;
    // Runs the design wizard on `pending`; true on Finish.
    std::function<bool(DesignSpecification& pending)> runDesignWizard;
    // The specification of a new design (the wizard's); null when cancelled.
    std::function<std::unique_ptr<DesignSpecification>()> newSpecification;
    // The design file; empty until the program can read and write designs.
    std::function<bool(const std::string& path, QorDesignContext&, std::string& error)> saveDesignFile;
    std::function<bool(const std::string& path, QorDesignContext&, std::string& error)> loadDesignFile;
    // The design context's dialogs.
    DesignUi* designUi = nullptr;
    // Starts the programming program (an argument vector, no waiting).
    handoff::Launcher launchProgrammer;
    // Runs Configure Programming on the design; true when it ended with OK
    // (the design's program choice and the programming folder are then set).
    std::function<bool(QorDesignContext&)> configureProgramming;
    // The task mode (1 on, 0 off) last used for the design saved at a path,
    // -1 when none is known, and where it is kept: the design file has no
    // place for it. Without them every design starts in task mode.
    std::function<int(const std::string& path)> storedTaskMode;
    std::function<void(const std::string& path, int taskMode)> storeTaskMode;
};

class QuenwickDoc : public CYAWorkbookDoc {
public:
    // Design menu commands.
    static constexpr qw::CommandId kDesignProperties = 33041;
    static constexpr qw::CommandId kFrequencyWorksheet = 33043;
    static constexpr qw::CommandId kTaskMode = 33052;
    static constexpr qw::CommandId kOptions = 33059;
    static constexpr qw::CommandId kBuild = 33060;
    static constexpr qw::CommandId kProgram = 33062;
    static constexpr qw::CommandId kConfigureProgramming = 33064;
    static constexpr qw::CommandId kMakerProductPage = 33068;
    static constexpr qw::CommandId kMakerWebSite = 33069;
    static constexpr qw::CommandId kSupportForums = 33070;
    static constexpr qw::CommandId kChipWebPage = 33071;
    // Row flag of the parameter list's group rows.
    static constexpr std::uint32_t kGroupRowFlag = 0x40000;
    // Notifications broadcast through the document when the view changes.
    static constexpr int kNotifyTaskShow = 110;
    static constexpr int kNotifyNormalView = 111;
    static constexpr int kNotifyTaskShowAgain = 112;

    struct WorkSheetInfo {
        std::string name;
        int receiverOnly = 0;
    };
    struct TaskState {
        std::string task;
        std::string lastSheet;
    };

    // `resFolder` holds Task.ldr, the task pages and auxData.ldr; empty: the
    // application's res folder.
    explicit QuenwickDoc(std::string resFolder = {});
    ~QuenwickDoc() override;

    static DesignDocumentServices& Services();

    // --- Set-up.
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::filesystem::path& path) override;
    bool OnSaveDocument(const std::filesystem::path& path) override;
    // The design is changed exactly when Save would write other bytes than
    // its file holds. Only what the file keeps counts: the worksheets' layout,
    // the sheet shown and task mode are not part of it.
    bool ComparesWithFile() const override { return true; }
    bool SavedForm(std::vector<std::uint8_t>& bytes) override;
    // A new title (Save As names the design after its file) reaches the
    // report page too.
    void SetTitle(const std::string& title) override;
    void OnNewSheet(const std::string& name) override;
    void BuildWorksheets() override;
    void RebuildAfterLoad() override;
    void OnListViewClosing(YAParameterListLink* view) override;
    void RecalcAllCommand() override;
    // The end of every run: a report whose analysis could not run says so.
    void OnAfterRecalc() override;
    YAWorkbookSheet* CreateSheet() override;
    void OnDocMessage(std::uint32_t message, std::intptr_t wParam, const std::string& text) override;

    // --- Commands.
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override;
    bool OnUpdateCommand(qw::CmdUI& ui) override;
    void OnTaskMode();
    // Keeps the task mode for the design's file (nothing before it has one).
    void RememberTaskMode();
    // Design Properties; true when the new specification was taken over.
    bool EditDesignProperties();
    // Program: saves the design when it has changes or no path yet (after
    // asking), writes the hand-off file beside it and starts the programming
    // program; failures are shown once everything has stopped.
    void OnProgram();
    // Configure Programming; the program is looked for again on OK.
    void OnConfigureProgramming();
    // Looks for the design's programming program in the programming folder;
    // the design context keeps the one flag and the chosen name.
    void FindProgrammingProgram();
    // Save would write what the design's file does not hold (or there is
    // no file yet); decided now.
    bool HasUnsavedChanges();

    // --- Task mode.
    void BuildTaskView();
    void RefreshTaskSheets();
    // Hide mode (0) appends, remove mode (1) removes the receiver-only sheets
    // of a transmitter-only design.
    void FilterReceiverSheets(std::vector<std::string>& names, int mode) const;

    QorDesignContext& Context() { return *designContext; }
    DesignModels& Models() { return *models; }
    const WorkSheetInfo* FindSheetInfo(const std::string& name) const;
    const TaskState* FindTaskState(const std::string& task) const;
    // The tab bar in use: the view's, else the document's own record.
    DesignTabBar& Tabs();
    // The rows of the parameter list, or null before there is a list.
    EdListModel* ListModel();
    // The document's own tab record when there is no view: every tab in the
    // order added, which are visible, which is selected.
    struct HeadlessTabs;
    HeadlessTabs& OwnTabs() { return *ownTabs_; }
    std::vector<std::string> VisibleTabs() const;

    YARichEditDoc* tasksSheet = nullptr;
    YARichEditDoc* taskNotesSheet = nullptr;
    std::unique_ptr<QorDesignContext> designContext;
    std::vector<WorkSheetInfo> worksheets;
    WorkSheetInfo* currentSheetInfo = nullptr;
    int groupRowIds[4] = {0, 0, 0, 0};
    int taskMode = 1;
    std::string currentTask;
    std::unique_ptr<ELTemplateLibrary> taskLibrary;
    std::vector<TaskState> taskStates; // newest first
    int currentTaskState = -1;         // index into taskStates, -1 none
    bool ownsSchematic = true;
    std::unique_ptr<QorSchematic> schematic; // until the "Schematic" sheet takes it
    QorSchematic* designSchematic = nullptr; // where it lives, owned or not
    PlotSchematic* linkSchematic = nullptr;
    PlotSchematic* packetSchematic = nullptr;
    PlotSchematic* powerSchematic = nullptr;
    PlotSchematic* configDiagram = nullptr;
    // Rows for tests and headless runs: used when no list view answers.
    EdListModel* listModel = nullptr;
    // The VCO's rows sit in a block of their own (external VCO).
    bool vcoRowsOwnBlock = false;

private:
    bool RunCommand(qw::CommandId id);
    void SaveTaskSheet();
    // Has the log say, after the recalculation that follows, which values the
    // change from `before` to `after` moved.
    void NoteMovedValues(const DesignSpecification& before, const DesignSpecification& after);
    void BuildParameterGroups();
    void PlaceVcoRows(EdListModel* list, bool initial);
    void UpdateSchematic();
    std::string ResPath(const std::string& name) const;
    std::string LibraryPath(const std::string& name) const;
    TaskState& TaskStateFor(const std::string& task);

    std::string resFolder_;
    std::string libraryFolder_;
    std::unique_ptr<DesignModels> models;
    std::unique_ptr<HeadlessTabs> ownTabs_;
    std::unique_ptr<DesignTabBar> viewTabs_;
    YAWorkbookViewLink* viewTabsOf_ = nullptr;
};

class SynthChipContext;

// A typical design of a chip: FSK at 9600 bit/s in 25 kHz channels across a
// short-range band the chip is made for, with a 10 MHz crystal (the chip that
// needs 26 MHz gets 26 MHz). A new design starts from it when no wizard is
// there to fill one. Null without a chip record.
std::unique_ptr<DesignSpecification> TypicalSpecification(const std::string& chipName,
                                                          std::unique_ptr<SynthChipContext> record);
