/*
 * Implements the workbook document: it owns the worksheets and rich-text pages, sends the
 * recalculation commands to its manager, and carries messages from other threads to the workbook
 * view and back to registered objects. RebuildAfterLoad is guarded by setUpDue, so its set-up runs
 * once: it builds the pages, links every object with automatic recalculation held off, then
 * recalculates everything. Other threads reach an object by the index that RegisterObject hands
 * out and post through PostToView under a lock that RegisterWorkbookView also takes.
 * HandleViewMessage later delivers those posts. A single recorder function, shared by every
 * document, receives saved paths.
 */
#include "framework/workbook_doc.h"

#include "framework/command_ids.h"
#include "framework/rich_edit_doc.h"
#include "platform/ui_services.h"

#include <algorithm>

namespace {

// One recorder is shared by every document and is set only through SetLastFileRecorder; while it
// is empty, saving records nothing.
std::function<void(const std::filesystem::path&)>& LastFileRecorder() {
    static std::function<void(const std::filesystem::path&)> recorder;
    return recorder;
}

// The recalculation's cursor and message boxes, through whatever user
// interface is installed.
class ServicesRecalcUi : public qw::RecalcUi {
public:
    // The presenter is looked up on every call rather than held, so each call uses whatever user
    // interface is installed at that moment.
    void BeginWaitCursor() override { qw::GetUiPresenter().BeginWaitCursor(); }
    void EndWaitCursor() override { qw::GetUiPresenter().EndWaitCursor(); }
    void ShowMessageWithHelp(const std::string& text, int helpId) override {
        qw::MessageBoxWithHelp(text, helpId);
    }
    void ShowMessage(const std::string& text) override { qw::MessageBox(text); }
};

// The map is built once on first use; only Auto Recalc has an update handler, which sets its check
// mark.
const qw::CommandMap<CYAWorkbookDoc>& Commands() {
    static const qw::CommandMap<CYAWorkbookDoc> map{
        {cmd::kAutoRecalc, &CYAWorkbookDoc::OnAutoRecalc, &CYAWorkbookDoc::OnUpdateAutoRecalc},
        {cmd::kManualRecalc, &CYAWorkbookDoc::OnManualRecalc, nullptr},
        {cmd::kRecalcAll, &CYAWorkbookDoc::OnRecalcAll, nullptr},
    };
    return map;
}

} // namespace

// The empty symbol name makes the document the unnamed root that paths resolve from; automatic
// recalculation starts switched on.
CYAWorkbookDoc::CYAWorkbookDoc()
    : YAWorkbookDocObject(this), YASymbol(std::string()), manager(std::make_unique<YARecalcManager>(this)),
      recalcUi_(std::make_unique<ServicesRecalcUi>()) {
    YASymbol::flags = kNotOwned | kPathRoot;
    manager->autoRecalc = 1;
}

CYAWorkbookDoc::~CYAWorkbookDoc() {
    // Worksheets go first, so that plot traces unlink from results while those
    // still exist; the model objects go before the manager, because their
    // data-source parts remove themselves from it.
    sheets.DeleteAll();
    pages_.clear();
    reportDoc = nullptr;
    // Each child is unlinked before it is released, and the head is read again on every pass, so
    // the loop ends when the list is empty.
    while (YASymbol* child = children.head) {
        children.Unlink(child);
        ReleaseChild(child);
    }
    manager.reset();
}

// Only adds tabs; with no workbook view it does nothing, and a sheet whose tab could not be made
// gets a null view.
void CYAWorkbookDoc::RebuildTabViews() {
    if (!workbookView) return;
    for (YAWorkbookSheet* s = sheets.head; s; s = s->next)
        s->view = workbookView->AddSheetTab(s->GetTitle(), s);
    if (reportDoc) workbookView->AddRichEditTabView(reportDoc->GetTitle(), reportDoc, true);
}

void CYAWorkbookDoc::OnDocMessage(std::uint32_t, std::intptr_t, const std::string&) {}

void CYAWorkbookDoc::OnNewSheet(const std::string&) {}

void CYAWorkbookDoc::RecalcAllCommand() {
    manager->RecalcAll(1);
}

YAWorkbookSheet* CYAWorkbookDoc::CreateSheet() {
    return new YAWorkbookSheet;
}

void CYAWorkbookDoc::RebuildAfterLoad() {
    // setUpDue is cleared below, so a second call returns here; the view window stays hidden while
    // pages are built and linked.
    if (setUpDue != 1) return;
    if (listView) listView->SetOptionBits(kListOptions);
    if (workbookView) workbookView->ShowViewWindow(false);
    // An empty reportName gives the tab the title Report; the page goes at the end with value 0.
    reportDoc = AddRichEditTab(reportName.empty() ? std::string("Report") : reportName, true, 0);
    BuildWorksheets();
    manager->autoRecalc = 0;
    setUpDue = 0;
    // Results that plots create on demand while they link are not recalculated
    // yet: automatic recalculation is off until every object is linked.
    for (YAWorkbookSheet* s = sheets.head; s; s = s->next) s->LinkObjects();
    // Automatic recalculation is back on before RecalcAllCommand, so the full run sees every link
    // in place.
    manager->autoRecalc = 1;
    RecalcAllCommand();
    Hook51();
    if (workbookView) workbookView->ShowViewWindow(true);
}

YAWorkbookSheet* CYAWorkbookDoc::AddSheet(const std::string& name) {
    // CreateSheet is virtual, so a derived document's own sheet class comes back here; setting
    // workbook makes the sheet's SaveModified leave the question to this document.
    YAWorkbookSheet* sheet = CreateSheet();
    sheet->pageWidth = kSheetWidth;
    sheet->pageHeight = kSheetHeight;
    sheet->SetTitle(name);
    sheet->workbook = this;
    sheets.Append(sheet);
    // Without a view the sheet keeps a null view until RebuildTabViews gives it one.
    if (workbookView) sheet->view = workbookView->AddSheetTab(sheet->GetTitle(), sheet);
    OnNewSheet(name);
    return sheet;
}

int CYAWorkbookDoc::RemoveSheet(qw::Document* document) {
    YAWorkbookSheet* sheet = nullptr;
    // Only pointer identity decides; a document that is not one of the sheets returns 0 and
    // nothing changes.
    for (YAWorkbookSheet* s = sheets.head; s; s = s->next)
        if (s == document) sheet = s;
    if (!sheet) return 0;
    // The tab goes first: when the view refuses to remove it, the sheet stays listed and alive.
    if (workbookView && !workbookView->RemoveTabForView(sheet->view)) return 0;
    if (!sheets.Remove(sheet)) return 0;
    delete sheet;
    return 1;
}

YARichEditDoc* CYAWorkbookDoc::AddRichEditTab(const std::string& name, bool atEnd, std::int32_t value) {
    // pages_ owns the page, so the returned pointer lives as long as the document; value is stored
    // in noContextMenu.
    pages_.push_back(std::make_unique<YARichEditDoc>());
    YARichEditDoc* page = pages_.back().get();
    page->noContextMenu = value;
    page->owner = this;
    // The title is the tab's name, also when the tab is made later.
    page->SetTitle(name);
    if (workbookView) workbookView->AddRichEditTabView(name, page, atEnd);
    OnNewSheet(name);
    return page;
}

int CYAWorkbookDoc::RegisterObject(YAWorkbookDocObject* object) {
    // A duplicate gets its existing index back. The table grows by 10 slots at a time, and a
    // cleared slot is never reused because a null entry matches no object, so indices already
    // posted keep their meaning.
    for (int i = 0; i < objectCount; ++i)
        if (objects[i] == object) return i;
    if (objectCount >= objects.Size()) objects.Resize(objects.Size() + 10); // new entries are null
    objects[objectCount] = object;
    return objectCount++;
}

void CYAWorkbookDoc::UnregisterObject(YAWorkbookDocObject* object) {
    // objectCount is left unchanged, so every other index stays valid.
    for (int i = 0; i < objectCount; ++i)
        if (objects[i] == object) objects[i] = nullptr;
}

int CYAWorkbookDoc::PostToView(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    // The lock makes reading the view pointer and posting one step with respect to
    // RegisterWorkbookView; 0 comes back when there is no view or the post is refused.
    std::lock_guard<std::mutex> guard(viewPostLock_);
    if (!workbookView) return 0;
    return workbookView->PostToWindow(qw::PostedMessage(message, wParam, lParam)) ? 1 : 0;
}

void CYAWorkbookDoc::RequestRecalcAll() {
    // Without a view (or when the post fails) the run happens at once, as a
    // change reported without a view does.
    if (!PostToView(qw::WM_COMMAND_POST, cmd::kRecalcAll, 0)) manager->RecalcAll(1);
}

bool CYAWorkbookDoc::HandleViewMessage(const qw::PostedMessage& m) {
    switch (m.message) {
    case qw::WM_APP_TASK_LINK:
        // The task link reaches OnDocMessage under cmd::kTaskLinkMessage, with the posted wParam
        // and text.
        OnDocMessage(cmd::kTaskLinkMessage, m.wParam, m.text);
        return true;
    case qw::WM_APP_RECALC:
        // A recalculation asked for while one runs (a progress box pumping
        // messages) does not start inside it: the manager runs it afterwards.
        manager->Recalc();
        return true;
    case qw::WM_APP_ANALYSER:
        // The index is checked against objectCount and a cleared entry is skipped, so an event for
        // an unregistered object is dropped.
        if (m.wParam >= 0 && m.wParam < objectCount) {
            if (YAWorkbookDocObject* target = objects[static_cast<int>(m.wParam)])
                target->OnWorkbookEvent(m.lParam);
        }
        return true;
    default:
        return false;
    }
}

void CYAWorkbookDoc::RegisterWorkbookView(YAWorkbookViewLink* view) {
    std::lock_guard<std::mutex> guard(viewPostLock_);
    workbookView = view;
}

void CYAWorkbookDoc::RegisterListView(YAParameterListLink* view) {
    listView = view;
}

void CYAWorkbookDoc::OnListViewClosing(YAParameterListLink* view) {
    // Only the registered view clears the pointer; any other closing view leaves it alone.
    if (listView == view) listView = nullptr;
}

void CYAWorkbookDoc::RegisterLogView(qw::LogSink* view) {
    logView = view;
    manager->logView = view;
}

bool CYAWorkbookDoc::IsSetUpReady() const {
    return setUpDue == 1 && workbookView && listView && logView;
}

void CYAWorkbookDoc::SetModifiedFlag(bool modified) {
    qw::Document::SetModifiedFlag(modified);
    // Clearing the flag also clears it on every sheet; setting it leaves the sheets as they are.
    if (!modified)
        for (YAWorkbookSheet* s = sheets.head; s; s = s->next) s->SetModifiedFlag(false);
}

bool CYAWorkbookDoc::SaveModified() {
    // A workbook that compares with its file asks only about what its file
    // keeps; pages that it does not store are no change to save.
    if (!ComparesWithFile())
        for (YAWorkbookSheet* s = sheets.head; s; s = s->next)
            if (s->IsModified()) qw::Document::SetModifiedFlag(true);
    return qw::Document::SaveModified();
}

bool CYAWorkbookDoc::OnSaveDocument(const std::filesystem::path& path) {
    // The recorder receives the path before the base class saves, so it is called even when the
    // save then fails.
    if (LastFileRecorder()) LastFileRecorder()(path);
    return qw::Document::OnSaveDocument(path);
}

void CYAWorkbookDoc::RecordSavedFile(const std::filesystem::path& path) {
    if (LastFileRecorder()) LastFileRecorder()(path);
}

void CYAWorkbookDoc::SetLastFileRecorder(std::function<void(const std::filesystem::path&)> recorder) {
    LastFileRecorder() = std::move(recorder);
}

bool CYAWorkbookDoc::OnCommand(qw::CommandId id) {
    return Commands().Run(*this, id);
}

bool CYAWorkbookDoc::HasCommand(qw::CommandId id) const {
    return Commands().Has(id);
}

bool CYAWorkbookDoc::OnUpdateCommand(qw::CmdUI& ui) {
    return Commands().Update(*this, ui);
}

void CYAWorkbookDoc::OnAutoRecalc() {
    // Toggles the setting; switching it on runs RecalcAll(0) at once, and switching it off runs
    // nothing.
    manager->autoRecalc = manager->autoRecalc ? 0 : 1;
    if (manager->autoRecalc) manager->RecalcAll(0);
}

void CYAWorkbookDoc::OnManualRecalc() {
    manager->RecalcAll(0);
}

void CYAWorkbookDoc::OnRecalcAll() {
    RecalcAllCommand();
}

void CYAWorkbookDoc::OnUpdateAutoRecalc(qw::CmdUI& ui) {
    ui.SetCheck(manager->autoRecalc != 0);
}

int CYAWorkbookDoc::OnTreeNotify(int code, int value) {
    // Passes the notification to every sheet and always returns 0.
    for (YAWorkbookSheet* s = sheets.head; s; s = s->next) s->NotifyObjects(code, value);
    return 0;
}

qw::RecalcUi* CYAWorkbookDoc::GetRecalcUi() {
    return recalcUi_.get();
}

std::vector<qw::MenuItemDef> WorkbookRecalcMenuItems() {
    return {qw::MenuItemDef::Item("&Auto Recalc", cmd::kAutoRecalc),
            qw::MenuItemDef::Item("&Manual Recalc\tF9", cmd::kManualRecalc),
            qw::MenuItemDef::Item("&Recalc All\tCtrl+F9", cmd::kRecalcAll)};
}

std::vector<qw::AcceleratorDef> WorkbookAccelerators() {
    return {{"F9", cmd::kManualRecalc}, {"Ctrl+F9", cmd::kRecalcAll}};
}
