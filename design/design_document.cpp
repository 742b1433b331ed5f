#include "design/design_document.h"

#include "design/design_file.h"
#include "design/design_models.h"
#include "design/property_changes.h"
#include "design/worksheet_layouts.h"
#include "drawing/design_schematic.h"
#include "drawing/sub_schematic.h"
#include "drawing/worksheet.h"
#include "elements/app_folders.h"
#include "elements/el_object.h"
#include "elements/template_library.h"
#include "framework/param_list.h"
#include "framework/rich_edit_doc.h"
#include "link/packet_format.h"
#include "link/power_consumption.h"
#include "link/radio_link.h"
#include "link/receiver.h"
#include "link/spectrum_analyser.h"
#include "link/sync_word.h"
#include "link/transmitter.h"
#include "link/wizard_data.h"
#include "platform/files.h"
#include "platform/ui_services.h"
#include "pll/chip_record.h"
#include "pll/crystal_object.h"
#include "pll/freq_domain.h"
#include "pll/frequency_object.h"
#include "pll/lock_detect.h"
#include "pll/loop_filter.h"
#include "pll/loop_filter_manager.h"
#include "pll/modulation_codes.h"
#include "pll/output_matching.h"
#include "pll/pll_object.h"
#include "pll/pll_report.h"
#include "pll/time_domain.h"
#include "pll/vco_object.h"
#include "pll/vco_record.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

const char* const kNoDesignFile = "Reading and writing design files is not part of this build yet.";

// Reads or writes the design file at `path` through `service` (load or save),
// telling the user why when this build has no such service or it fails.
bool RunDesignFileService(
    const std::function<bool(const std::string&, QorDesignContext&, std::string&)>& service,
    const std::filesystem::path& path, QorDesignContext& context) {
    if (!service) {
        qw::MessageBox(kNoDesignFile, qw::MsgButtons::Ok, qw::MsgIcon::Information);
        return false;
    }
    std::string error;
    if (!service(path.string(), context, error)) {
        qw::MessageBox(error, qw::MsgButtons::Ok, qw::MsgIcon::Error);
        return false;
    }
    return true;
}

// The fixed addresses of the maker's pages.
const char* const kProductPageAddress = "www.marrowind.example/zr4xx";
const char* const kWebSiteAddress = "www.marrowind.example";
const char* const kForumsAddress = "www.marrowind.example/forums";

const char* const kNormalViewState = "_a";

// The VCO's flag bit that records where its rows are placed.
constexpr std::uint32_t kVcoOwnBlockFlag = 0x80;

} // namespace

// The document's own record of its tabs, used while no workbook view shows
// them: the same rules as the view's tab bar.
struct QuenwickDoc::HeadlessTabs : DesignTabBar {
    void ShowTabs(const std::vector<std::string>& names, int show) override {
        auto listed = [&](const std::string& n) {
            return std::find(names.begin(), names.end(), n) != names.end();
        };
        visible.clear();
        for (const std::string& t : tabs)
            if (listed(t) == (show != 0)) visible.push_back(t);
        std::string first;
        if (show) {
            for (const std::string& n : names)
                if (std::find(visible.begin(), visible.end(), n) != visible.end()) {
                    first = n;
                    break;
                }
        } else if (!visible.empty()) {
            first = visible.front();
        }
        Select(first);
    }
    bool SelectTabByName(const std::string& name) override {
        if (std::find(visible.begin(), visible.end(), name) == visible.end()) return false;
        Select(name);
        return true;
    }
    std::string CurrentTabName() const override { return current; }
    std::string PreviousTabName() const override { return previous; }
    void Select(const std::string& name) {
        if (name == current) return;
        previous = current;
        current = name;
    }

    std::vector<std::string> tabs;
    std::vector<std::string> visible;
    std::string current;
    std::string previous;
};

DesignDocumentServices& QuenwickDoc::Services() {
    static DesignDocumentServices services;
    return services;
}

QuenwickDoc::QuenwickDoc(std::string resFolder)
    : resFolder_(resFolder.empty() ? GetAppFolder(3) : resFolder), libraryFolder_(resFolder),
      ownTabs_(std::make_unique<HeadlessTabs>()) {
    // A missing task library is not reported: task mode then finds no tasks.
    taskLibrary = std::make_unique<ELTemplateLibrary>("TASK");
    if (std::filesystem::exists(ResPath("Task.ldr"))) taskLibrary->Open(LibraryPath("Task.ldr"));
    designContext = std::make_unique<QorDesignContext>(this, LibraryPath("auxData.ldr"));
    designContext->SetUi(Services().designUi);
    models = CreateDesignModels(this, *designContext, this, nullptr, DesignModelServices{libraryFolder_});
    // The report's summary of settings is the parameter list as it shows.
    WireDesignModels(*models, *designContext, [this](std::vector<std::string>& lines) {
        if (EdListModel* list = ListModel()) list->ExportText(lines);
    });
    schematic = std::make_unique<QorSchematic>(this);
    designSchematic = schematic.get();
    ownsSchematic = true;
    designContext->updateSchematic = [this](const DesignSpecification&) { UpdateSchematic(); };
    if (models->loopFilters) models->loopFilters->SetSchematic(designSchematic);
    // The lock detector's and the matching network's values show as the value
    // labels of their cells in the design schematic.
    auto binder = [](YASubSchematic* cell,
                     const std::vector<std::pair<std::string, YAStringSource*>>& parts) {
        if (!cell) return;
        for (const auto& [designator, source] : parts)
            if (ELStringView* label = source ? cell->ShowComponent(designator, 1) : nullptr)
                source->AttachView(label);
    };
    QorSchematic* sheet = designSchematic;
    if (models->lockDetect)
        models->lockDetect->bindSchematicLabels = [sheet, binder](const auto& parts) {
            binder(sheet->lockDetect.get(), parts);
        };
    if (models->outputMatching) {
        models->outputMatching->bindSchematicLabels = [sheet, binder](const auto& parts) {
            binder(sheet->antenna.get(), parts);
        };
        models->outputMatching->showComponent = [sheet](const std::string& designator, int mode) {
            if (sheet->antenna) sheet->antenna->ShowComponent(designator, mode);
        };
    }
    // The VCO's and the crystal's values show at their parts: the on-chip
    // VCO's tank inductor in the chip's cell, a separate VCO's name (or Kv)
    // and input capacitance in the VCO's cell while the sheet draws it, the
    // crystal's frequency in the oscillator's cell. Binding marks the cell's
    // fresh copy as handled.
    if (models->vco) {
        ELO_VCO& vco = *models->vco;
        vco.bindChipLabels = [sheet, binder](const auto& parts) {
            binder(sheet->chip.get(), parts);
            sheet->reloadedCells &= ~QorSchematic::kChipCell;
        };
        vco.showChipComponent = [sheet](const std::string& designator, int mode) {
            if (sheet->chip) sheet->chip->ShowComponent(designator, mode);
        };
        vco.bindVcoLabels = [sheet, binder](const auto& parts) {
            if (!(sheet->flags & QorSchematic::kVcoShown)) return;
            binder(sheet->vco.get(), parts);
            sheet->reloadedCells &= ~QorSchematic::kVcoCell;
        };
    }
    if (models->crystal)
        models->crystal->bindSchematicLabels = [sheet, binder](const auto& parts) {
            binder(sheet->crystal.get(), parts);
            sheet->reloadedCells &= ~QorSchematic::kCrystalCell;
        };
}

QuenwickDoc::~QuenwickDoc() {
    // The worksheets' frames read the model objects: they go first.
    while (sheets.head) {
        YAWorkbookSheet* s = sheets.head;
        sheets.Remove(s);
        delete s;
    }
    if (models && models->loopFilters) models->loopFilters->SetSchematic(nullptr);
    if (models && models->lockDetect) models->lockDetect->bindSchematicLabels = nullptr;
    if (models && models->outputMatching) {
        models->outputMatching->bindSchematicLabels = nullptr;
        models->outputMatching->showComponent = nullptr;
    }
    if (models && models->vco) {
        models->vco->bindChipLabels = nullptr;
        models->vco->bindVcoLabels = nullptr;
        models->vco->showChipComponent = nullptr;
    }
    if (models && models->crystal) models->crystal->bindSchematicLabels = nullptr;
    models.reset();
    designContext.reset();
}

// The scrambled libraries are named relative to the application's res
// folder; a document given its own folder names them in full.
std::string QuenwickDoc::LibraryPath(const std::string& name) const {
    return libraryFolder_.empty() ? name : (std::filesystem::path(libraryFolder_) / name).string();
}

std::string QuenwickDoc::ResPath(const std::string& name) const {
    return (std::filesystem::path(resFolder_) / name).string();
}

YAWorkbookSheet* QuenwickDoc::CreateSheet() {
    return new CYADoc;
}

// --- Set-up.

bool QuenwickDoc::OnNewDocument() {
    if (!CYAWorkbookDoc::OnNewDocument()) return false;
    std::unique_ptr<DesignSpecification> spec =
        Services().newSpecification ? Services().newSpecification() : nullptr;
    if (!spec) return false;
    spec->changeFlags |= DesignSpecification::NewDesign;
    designContext->SetPending(std::move(spec));
    designContext->Current().changeFlags |= DesignSpecification::NewDesign;
    return true;
}

namespace {

// What the file at `path` holds now, to compare the design with; a file that
// cannot be read back leaves nothing to compare with (the design then counts
// as changed).
void KeepFileForm(qw::Document& doc, const std::filesystem::path& path) {
    try {
        doc.SetFileForm(qw::ReadFileBytes(path));
    } catch (const std::exception&) {
        doc.ForgetFileForm();
    }
}

} // namespace

bool QuenwickDoc::OnOpenDocument(const std::filesystem::path& path) {
    if (!RunDesignFileService(Services().loadDesignFile, path, *designContext)) return false;
    KeepFileForm(*this, path);
    SetModifiedFlag(false);
    return true;
}

bool QuenwickDoc::SavedForm(std::vector<std::uint8_t>& bytes) {
    std::string error;
    return SaveDesignBytesAsIs(*designContext, bytes, error);
}

void QuenwickDoc::SetTitle(const std::string& title) {
    CYAWorkbookDoc::SetTitle(title);
    if (models && models->report) models->report->Retitle(title);
}

bool QuenwickDoc::OnSaveDocument(const std::filesystem::path& path) {
    if (!RunDesignFileService(Services().saveDesignFile, path, *designContext)) return false;
    // The design now lives at this path: later saves, the hand-off file and
    // the recent-file list use it.
    SetPathName(path);
    RecordSavedFile(path);
    RememberTaskMode();
    KeepFileForm(*this, path);
    SetModifiedFlag(false);
    return true;
}

void QuenwickDoc::OnNewSheet(const std::string& name) {
    worksheets.push_back({name, 0});
    currentSheetInfo = &worksheets.back();
    ownTabs_->tabs.push_back(name);
    ownTabs_->visible.push_back(name);
}

void QuenwickDoc::BuildWorksheets() {
    // The report page came before the design's own pages.
    if (reportDoc && std::find(ownTabs_->tabs.begin(), ownTabs_->tabs.end(), reportDoc->GetTitle()) ==
                         ownTabs_->tabs.end()) {
        ownTabs_->tabs.insert(ownTabs_->tabs.begin(), reportDoc->GetTitle());
        ownTabs_->visible.insert(ownTabs_->visible.begin(), reportDoc->GetTitle());
    }
    if (designContext->Current().changeFlags & DesignSpecification::NewDesign)
        designContext->ApplySpecification(1);
    BuildParameterGroups();
    tasksSheet = AddRichEditTab("Tasks", true, 1);
    tasksSheet->flags |= YARichEditDoc::kMarkLinks;
    taskNotesSheet = AddRichEditTab("Task Notes", true, 1);
    taskNotesSheet->flags |= YARichEditDoc::kMarkLinks;
    // The transient analysis makes its results on request; the PLL sheet's
    // plots find them by name, so they are made before the sheet.
    if (ELOTimeDomain* td = models->timeDomain.get()) {
        td->CreateResult(ELOTimeDomain::kTransientResponse, nullptr);
        td->CreateResult(ELOTimeDomain::kFrequencyError, nullptr);
    }
    BuildStandardWorksheets(*this);
    if (models->radioLink) models->radioLink->SetSchematicPlot(linkSchematic);
    if (models->packetFormat) models->packetFormat->SetSchematicPlot(packetSchematic);
    if (models->powerCons) models->powerCons->SetSchematicPlot(powerSchematic);
    designContext->LinkModelObjects();
    RefreshTaskSheets();
    // A design opens in the mode it was last shown in.
    if (!GetPathName().empty() && Services().storedTaskMode) {
        const int stored = Services().storedTaskMode(GetPathName().string());
        if (stored == 0 || stored == 1) taskMode = stored;
    }
    BuildTaskView();
    UpdateSchematic();
    FindProgrammingProgram();
}

void QuenwickDoc::RebuildAfterLoad() {
    CYAWorkbookDoc::RebuildAfterLoad();
    // Building the pages and the first full recalculation of a design just
    // read change nothing that its file holds: it opens as it was saved, so
    // that closing it or handing it to the programming program asks nothing.
    CheckModified(true);
}

void QuenwickDoc::OnListViewClosing(YAParameterListLink* view) {
    // The model objects (and the objects they show inside their blocks) hold
    // rows of the closing list: they detach now, not when they are deleted.
    if (view == listView && models)
        for (ELObject* object : models->InOrder())
            if (object && object->listView) object->AttachListView(0, nullptr);
    CYAWorkbookDoc::OnListViewClosing(view);
}

void QuenwickDoc::RecalcAllCommand() {
    DesignSpecification& spec = designContext->Current();
    spec.changeFlags |= DesignSpecification::RecalcAll;
    manager->RecalcAll(1);
    spec.changeFlags &= ~(DesignSpecification::NewDesign | DesignSpecification::PropertiesEdited |
                          DesignSpecification::RecalcAll);
    RefreshTaskSheets();
}

void QuenwickDoc::OnAfterRecalc() {
    if (models && models->report) models->report->OnRunEnded(*manager);
    // Text frames read how the last run ended when they are drawn; those the
    // run did not reach repaint too.
    if (manager->RunOutcomeChanged()) OnTreeNotify(ViewCommand::RunOutcomeChanged, 0);
    // A run stores calculated values that the file keeps.
    RequestModifiedCheck();
}

EdListModel* QuenwickDoc::ListModel() {
    if (listModel) return listModel;
    if (listView && Services().listModelOf) return Services().listModelOf(listView);
    return nullptr;
}

DesignTabBar& QuenwickDoc::Tabs() {
    if (workbookView && Services().tabBarOf && viewTabsOf_ != workbookView) {
        viewTabs_ = Services().tabBarOf(workbookView);
        viewTabsOf_ = workbookView;
    }
    if (workbookView && viewTabs_) return *viewTabs_;
    return *ownTabs_;
}

std::vector<std::string> QuenwickDoc::VisibleTabs() const {
    return ownTabs_->visible;
}

void QuenwickDoc::BuildParameterGroups() {
    DesignModels& m = *models;
    EdListModel* list = ListModel();
    if (!list) {
        // Without a list (a design printed from the command line).
        m.SettleParameterStates();
        PlaceVcoRows(nullptr, true);
        return;
    }
    auto group = [&](int index, const char* caption, std::initializer_list<ELObject*> objects) {
        EdListRow* row = list->AddRow(0, caption);
        row->style |= kGroupRowFlag;
        groupRowIds[index] = row->id;
        for (ELObject* o : objects)
            if (o) o->AttachListView(row->id, list);
    };
    group(0, "Design Settings", {m.wizData.get(), m.crystal.get(), m.pll.get()});
    PlaceVcoRows(list, true);
    for (ELObject* o :
         std::initializer_list<ELObject*>{m.loopFilters.get(), m.lockDetect.get(), m.outputMatching.get(),
                                          m.transmitter.get(), m.receiver.get()})
        if (o) o->AttachListView(groupRowIds[0], list);
    group(1, "Single Frequency Simulations",
          {m.frequency.get(), m.spectrumAnalyser.get(), m.freqDomain.get()});
    group(2, "Transient Simulation", {m.timeDomain.get()});
    group(3, "Worksheets", {m.packetFormat.get(), m.sync.get(), m.powerCons.get(), m.radioLink.get()});
}

// An integrated VCO's rows sit inside the PLL's block, beneath its first
// row; an external VCO's first row (its name, with the phase-noise rows under
// it) stands on its own right after the PLL's first row, and its tuning rows
// stay under the PLL's. The rows always attach as an integrated VCO's and
// then move as when the design changes its VCO, so that a design has the same
// tree whether it was just made, changed or opened from its file. Without a
// list only the VCO's record of where its rows go is kept (it is saved with
// the design).
void QuenwickDoc::PlaceVcoRows(EdListModel* list, bool initial) {
    ELO_VCO* vco = models->vco.get();
    ELO_PLL* pll = models->pll.get();
    if (!vco || !pll) return;
    const bool external = vco->IsExternal();
    const int pllFirstRow = pll->blockLink ? pll->blockLink->FirstRowIndex() : 0;
    if (list && initial) {
        vco->AttachListView(pllFirstRow ? pllFirstRow : groupRowIds[0], list);
        vcoRowsOwnBlock = !pllFirstRow;
    }
    if (list && external != vcoRowsOwnBlock) {
        const int first = vco->blockLink ? vco->blockLink->FirstRowIndex() : 0;
        if (EdListRow* row = first ? list->FindRow(first) : nullptr) {
            // Back inside the PLL's block the name row leads the VCO's rows
            // again, where attaching them put it.
            if (external)
                list->MoveRow(row, groupRowIds[0], pllFirstRow);
            else if (pllFirstRow)
                list->MoveRow(row, pllFirstRow, -1);
            // The report's summary lists the rows where they now stand.
            if (models->report) models->report->WriteRtf();
        }
    }
    vcoRowsOwnBlock = external;
    if (external)
        vco->flags |= kVcoOwnBlockFlag;
    else
        vco->flags &= ~kVcoOwnBlockFlag;
}

void QuenwickDoc::UpdateSchematic() {
    if (!designSchematic) return;
    const DesignSpecification& spec = designContext->Current();
    SchematicSpecification s;
    s.chipName = spec.chipName;
    s.chipCode = spec.chipCode;
    if (spec.HasDesignFlag(DesignSpecification::TransmitterOnly))
        s.designFlags |= SchematicSpecification::kTransmitterOnly;
    if (spec.HasDesignFlag(DesignSpecification::ExternalVco))
        s.designFlags |= SchematicSpecification::kSeparateVco;
    s.lockDetectType = spec.lockDetectType;
    s.loopFilterTypeName = spec.GetLoopFilterTypeName();
    if (spec.chipRecord) {
        s.chipRecordName = spec.chipRecord->schematicName;
        s.chipFeatureFlags = static_cast<std::uint32_t>(spec.chipRecord->featureFlags);
    }
    designSchematic->UpdateFromSpecification(s);
}

// --- Task mode.

const QuenwickDoc::WorkSheetInfo* QuenwickDoc::FindSheetInfo(const std::string& name) const {
    for (const WorkSheetInfo& w : worksheets)
        if (w.name == name) return &w;
    return nullptr;
}

const QuenwickDoc::TaskState* QuenwickDoc::FindTaskState(const std::string& task) const {
    for (const TaskState& t : taskStates)
        if (t.task == task) return &t;
    return nullptr;
}

QuenwickDoc::TaskState& QuenwickDoc::TaskStateFor(const std::string& task) {
    for (std::size_t i = 0; i < taskStates.size(); ++i)
        if (taskStates[i].task == task) {
            currentTaskState = static_cast<int>(i);
            return taskStates[i];
        }
    taskStates.insert(taskStates.begin(), TaskState{task, {}});
    currentTaskState = 0;
    return taskStates.front();
}

void QuenwickDoc::FilterReceiverSheets(std::vector<std::string>& names, int mode) const {
    if (!designContext->Spec().HasDesignFlag(DesignSpecification::TransmitterOnly)) return;
    for (const WorkSheetInfo& w : worksheets) {
        if (!w.receiverOnly) continue;
        auto at = std::find(names.begin(), names.end(), w.name);
        if (mode == 0 && at == names.end()) names.push_back(w.name);
        if (mode == 1) std::erase(names, w.name);
    }
}

void QuenwickDoc::SaveTaskSheet() {
    if (currentTaskState >= 0 && currentTaskState < static_cast<int>(taskStates.size())) {
        DesignTabBar& tabs = Tabs();
        std::string shown = tabs.CurrentTabName();
        if (shown == "Tasks") shown = tabs.PreviousTabName();
        taskStates[currentTaskState].lastSheet = shown;
    }
    currentTaskState = -1;
}

void QuenwickDoc::BuildTaskView() {
    SaveTaskSheet();
    DesignTabBar& tabs = Tabs();
    if (!taskMode) {
        TaskState& state = TaskStateFor(kNormalViewState);
        std::vector<std::string> hide = {"Task Notes", "Tasks"};
        FilterReceiverSheets(hide, 0);
        tabs.ShowTabs(hide, 0);
        if (!state.lastSheet.empty()) tabs.SelectTabByName(state.lastSheet);
        VisitTree(kNotifyNormalView, 0);
    } else {
        std::vector<std::string> show;
        std::string chosen;
        bool hasNotes = false;
        int showValue = 0;
        if (!currentTask.empty() && taskLibrary && taskLibrary->FindModel(currentTask) >= 0) {
            std::unique_ptr<LibraryObject> task = taskLibrary->NewObject();
            if (taskLibrary->LoadModel(task.get(), currentTask)) {
                std::string notes;
                // A notes page is a bare name in the res folder: nothing from
                // the library can point outside it.
                if (task->GetString("notes", notes) && !notes.empty() &&
                    notes.find_first_of("/\\:") == std::string::npos &&
                    notes.find("..") == std::string::npos) {
                    hasNotes = true;
                    if (taskNotesSheet) taskNotesSheet->LoadFile(ResPath(notes + ".rtf"));
                }
                task->GetViewList(show, &chosen);
                double value = 0;
                if (task->GetDouble("show", value) && std::isfinite(value))
                    showValue = static_cast<int>(value);
            }
        }
        show.insert(show.begin(), "Tasks");
        if (hasNotes) show.insert(show.begin(), "Task Notes");
        auto toFront = [&show](const std::string& name) {
            auto at = std::find(show.begin(), show.end(), name);
            if (at == show.end()) return;
            show.erase(at);
            show.insert(show.begin(), name);
        };
        if (!chosen.empty()) toFront(chosen);
        if (!currentTask.empty()) {
            TaskState& state = TaskStateFor(currentTask);
            if (!state.lastSheet.empty()) toFront(state.lastSheet);
        }
        FilterReceiverSheets(show, 1);
        tabs.ShowTabs(show, 1);
        VisitTree(kNotifyTaskShow, showValue);
        VisitTree(kNotifyTaskShowAgain, showValue);
    }
    if (EdListModel* list = ListModel()) list->UpdateRows();
}

void QuenwickDoc::RefreshTaskSheets() {
    if (tasksSheet) {
        const bool txOnly = designContext->Spec().HasDesignFlag(DesignSpecification::TransmitterOnly);
        tasksSheet->LoadFile(ResPath(txOnly ? "tasksTx.rtf" : "tasks.rtf"));
    }
    EdListModel* list = ListModel();
    PlaceVcoRows(list, false);
    if (list) list->UpdateRows();
}

void QuenwickDoc::OnDocMessage(std::uint32_t message, std::intptr_t, const std::string& text) {
    if (message != 32769) return;
    if (taskLibrary && taskLibrary->FindModel(text) >= 0) {
        currentTask = text;
        BuildTaskView();
    } else if (text == "FREQWORKSHEET") {
        designContext->RunFrequencyWizard();
    } else if (text.rfind("HELP_", 0) == 0) {
        if (Services().showHelpKeyword) Services().showHelpKeyword(text.substr(5));
    }
}

// --- Commands.

void QuenwickDoc::OnTaskMode() {
    taskMode = taskMode ? 0 : 1;
    RememberTaskMode();
    BuildTaskView();
}

void QuenwickDoc::RememberTaskMode() {
    if (!GetPathName().empty() && Services().storeTaskMode)
        Services().storeTaskMode(GetPathName().string(), taskMode);
}

bool QuenwickDoc::EditDesignProperties() {
    DesignSpecification& current = designContext->Current();
    std::unique_ptr<DesignSpecification> pending = current.Clone();
    pending->changeFlags |= DesignSpecification::PropertiesEdited;
    // The VCO page shows the Kv the design uses now, typed in the list or set
    // by the tuning law; the VCO changes only where the page changed it.
    VcoInUse vcoNow;
    if (models->vco) {
        vcoNow = VcoInUseOf(*models->vco,
                            designContext->GetBandCentre() * current.vcoDivider * current.vcoMultiplier);
        ShowVcoInUse(*pending, vcoNow);
    }
    const std::uint32_t clear = DesignSpecification::NewDesign | DesignSpecification::PropertiesEdited |
                                DesignSpecification::RecalcAll;
    // The design as it would be saved now, to tell a change from none.
    std::vector<std::uint8_t> before;
    std::string error;
    const bool savedBefore = SaveDesignBytes(*designContext, before, error);
    const bool finished = Services().runDesignWizard && Services().runDesignWizard(*pending);
    if (!finished) {
        designContext->Current().changeFlags &= ~clear;
        RefreshTaskSheets();
        return false;
    }
    KeepVcoThePageLeft(current, *pending, vcoNow);
    NoteMovedValues(current, *pending);
    designContext->SetPending(std::move(pending));
    designContext->ApplySpecification(1);
    manager->RecalcAll(1);
    designContext->Current().changeFlags &= ~clear;
    RefreshTaskSheets();
    // A change of the design record or of any value is a change to save, as
    // an edit in the list is.
    std::vector<std::uint8_t> after;
    if (!savedBefore || !SaveDesignBytes(*designContext, after, error) || after != before)
        SetModifiedFlag(true);
    return true;
}

void QuenwickDoc::NoteMovedValues(const DesignSpecification& before, const DesignSpecification& after) {
    const std::vector<PropertyChange> changes = ChangedProperties(before, after);
    auto changed = [&changes](const std::string& label) {
        return std::any_of(changes.begin(), changes.end(),
                           [&label](const PropertyChange& c) { return c.label == label; });
    };
    // Values the plan, the deviation rules and the channel layout set from the
    // design record; one the user changed directly is not news.
    std::vector<QorDesignContext::MovedValue> values;
    auto watch = [&](ELDouble* p) {
        if (!p || changed(p->GetLabel())) return;
        values.push_back(
            {p->GetLabel(), p->FormatTypedNumber(p->value), [p] { return p->FormatTypedNumber(p->value); }});
    };
    if (models->crystal) watch(&models->crystal->frequency);
    if (models->pll) watch(&models->pll->pdFreq);
    if (models->wizData) {
        watch(&models->wizData->minFreq);
        watch(&models->wizData->maxFreq);
        watch(&models->wizData->actualDeviation);
    }
    const std::string described = DescribeChanges(changes);
    const std::string cause = described.empty() ? "Design Properties" : described;
    designContext->NoteMovedValues(std::move(values), cause);
    // New channels may lie beyond the VCO's reach, which the analyses then
    // fail on without naming it.
    const bool channelsMoved =
        before.firstChannel != after.firstChannel || before.lastChannel != after.lastChannel ||
        before.vcoDivider != after.vcoDivider || before.vcoMultiplier != after.vcoMultiplier;
    if (channelsMoved && models->vco)
        designContext->NoteVcoReach(
            [this]() -> std::string {
                double low = 0.0, high = 0.0;
                if (!models->vco || !LoopTuningRange(*models, low, high)) return {};
                return VcoReachProblem(*models->vco, designContext->Spec(), low, high);
            },
            cause);
}

bool QuenwickDoc::HasUnsavedChanges() {
    return CheckModified();
}

void QuenwickDoc::FindProgrammingProgram() {
    QorDesignContext& c = *designContext;
    handoff::FindProgrammingProgram(GetAppFolder(handoff::kProgrammingFolder), c.Spec().chipName,
                                    c.programName, c.programFound);
    // A choice that can no longer name this chip's program (the chip
    // changed) goes, as the program's name does.
    if (!handoff::IsBareProgramName(c.programChoice) ||
        !handoff::NameStartsWithChip(c.programChoice, c.Spec().chipName))
        c.programChoice.clear();
}

void QuenwickDoc::OnProgram() {
    QorDesignContext& context = *designContext;
    if (!context.programFound) return;
    // A design whose recalculation stopped at an error has no settings that
    // could be trusted on a chip: nothing is saved, written or started.
    if (manager->LastRunStopped()) {
        qw::MessageBox(manager->StoppedRunText(handoff::kNotAnalysed), qw::MsgButtons::Ok,
                       qw::MsgIcon::Error);
        return;
    }
    // The hand-off file describes the design as saved, beside its file.
    if (HasUnsavedChanges() || GetPathName().empty()) {
        if (qw::MessageBox(handoff::kSaveChanges, qw::MsgButtons::OkCancel) != qw::MsgResult::Ok) return;
        // A failed save has said why; a cancelled file name says nothing.
        if (!DoFileSave()) return;
    }
    std::string error;
    if (!handoff::RunHandoff(GetPathName().string(), context, GetAppFolder(handoff::kProgrammingFolder),
                             Services().launchProgrammer, error))
        qw::MessageBox(error, qw::MsgButtons::Ok, qw::MsgIcon::Error);
}

void QuenwickDoc::OnConfigureProgramming() {
    if (!Services().configureProgramming) return;
    // The choice is kept in the design file.
    if (Services().configureProgramming(*designContext)) RequestModifiedCheck();
}

bool QuenwickDoc::HasCommand(qw::CommandId id) const {
    switch (id) {
    case kDesignProperties:
    case kFrequencyWorksheet:
    case kTaskMode:
    case kOptions:
    case kBuild:
    case kProgram:
    case kConfigureProgramming:
    case kMakerProductPage:
    case kMakerWebSite:
    case kSupportForums:
    case kChipWebPage:
        return true;
    default:
        return CYAWorkbookDoc::HasCommand(id);
    }
}

bool QuenwickDoc::OnCommand(qw::CommandId id) {
    const bool handled = RunCommand(id);
    // A dialog's OK may have changed what the file keeps without a word.
    if (handled) RequestModifiedCheck();
    return handled;
}

bool QuenwickDoc::RunCommand(qw::CommandId id) {
    auto web = [](const std::string& address) {
        if (Services().openWebAddress) Services().openWebAddress(address);
    };
    switch (id) {
    case kDesignProperties:
        if (EditDesignProperties()) FindProgrammingProgram();
        return true;
    case kFrequencyWorksheet:
        designContext->RunFrequencyWizard();
        return true;
    case kTaskMode:
        OnTaskMode();
        return true;
    case kOptions:
        designContext->EditOptions();
        return true;
    case kBuild:
        if (ELO_LoopFilter* filter = CurrentLoopFilter(models->loopFilters.get())) filter->OnBuild();
        return true;
    case kProgram:
        OnProgram();
        return true;
    case kConfigureProgramming:
        OnConfigureProgramming();
        return true;
    case kChipWebPage: {
        const DesignSpecification& spec = designContext->Spec();
        if (spec.chipRecord && !spec.chipRecord->productLink.empty()) web(spec.chipRecord->productLink);
        return true;
    }
    case kMakerProductPage:
        web(kProductPageAddress);
        return true;
    case kMakerWebSite:
        web(kWebSiteAddress);
        return true;
    case kSupportForums:
        web(kForumsAddress);
        return true;
    default:
        return CYAWorkbookDoc::OnCommand(id);
    }
}

bool QuenwickDoc::OnUpdateCommand(qw::CmdUI& ui) {
    switch (ui.id) {
    case kTaskMode:
        ui.SetCheck(taskMode == 1);
        return true;
    case kProgram:
        ui.Enable(designContext->programFound && designContext->Spec().chipCode != 4040);
        return true;
    case kConfigureProgramming:
        ui.Enable(true);
        return true;
    default:
        return CYAWorkbookDoc::OnUpdateCommand(ui);
    }
}

std::unique_ptr<DesignSpecification> TypicalSpecification(const std::string& chipName,
                                                          std::unique_ptr<SynthChipContext> record) {
    if (!record) return nullptr;
    struct Band {
        double lower, upper;
    };
    // The 433 MHz band inside the chip's range, else the 868 MHz band; the
    // 900 MHz chips take the 915 MHz band.
    Band band{433.05e6, 434.79e6};
    if (chipName == "ZR404" || chipName == "ZR412-V")
        band = {902.0e6, 928.0e6};
    else if (chipName == "ZR402" || chipName == "ZR411_1" || chipName == "ZR412-N" || chipName == "ZR414" ||
             chipName == "ZR421")
        band = {868.0e6, 868.6e6};
    const double crystal = chipName == "ZR414" ? 26e6 : 10e6;

    auto spec = std::make_unique<DesignSpecification>();
    spec->SetChipName(chipName.c_str());
    spec->chipRecord = std::move(record);
    spec->SetBand(band.lower, band.upper, 25e3);
    spec->modulation = ModulationCode::FSK;
    spec->modulationFamily = 1;
    spec->dataRate = 9600;
    spec->designFlags |= DesignSpecification::CrystalSpecified;
    if (spec->IsTransmitterChip()) spec->designFlags |= DesignSpecification::TransmitterOnly;
    spec->crystalFrequency = crystal;
    spec->optionPdFrequency = crystal;
    spec->vcoMultiplier = spec->chipCode == ChipCode::ZR412_V ? 2 : 1;
    spec->fracModulus = std::max(1, static_cast<int>(spec->chipRecord->modulus.value));
    // A chip with a loop filter of its own uses it, as the wizard chooses.
    if (spec->chipRecord->featureFlags & SynthChipContext::IntegratedLoopFilter) spec->loopFilterType = 3;
    // A chip without a VCO of its own drives an external one: a VCO with a
    // linear law of 20 MHz/V, at 1.5 V in the middle of the band.
    if (!spec->chipRecord->integratedVCO) {
        spec->designFlags |= DesignSpecification::ExternalVco;
        spec->vcoSource = 1;
        if (!spec->customVco) spec->customVco = std::make_unique<VCOContext>();
        const double centre = (band.lower + band.upper) / 2 * spec->vcoMultiplier;
        spec->customVco->tuningLaw = VCOContext::KvLaw;
        spec->customVco->F0.SetValue(centre);
        spec->customVco->V0.SetValue(1.5);
        spec->customVco->Kv.SetValue(20e6);
        spec->customVco->Fmin.SetValue(centre * 0.9);
        spec->customVco->Fmax.SetValue(centre * 1.1);
    }
    spec->changeFlags = DesignSpecification::NewDesign;
    return spec;
}
