#pragma once
// The workbook document: one open design as documents and views see it. It
// owns the worksheets, the rich-text pages shown as tabs (the report among
// them), the recalculation manager and a table of objects that other threads
// may send events to, and it is the root of the design's object tree, so that
// "FREQ_DOMAIN.LoopGain" resolves from the document. Its three views (the
// parameter list, the tabbed workbook view and the log window) register
// themselves; the last one to do so runs the one-time set-up.

#include "framework/containers.h"
#include "framework/message_texts.h"
#include "framework/object_tree.h"
#include "framework/recalc_manager.h"
#include "framework/recalc_services.h"
#include "framework/workbook_object.h"
#include "framework/workbook_sheet.h"
#include "platform/document.h"
#include "platform/messages.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class YARichEditDoc;

// What the document needs of its tabbed view; the window layer implements it.
class YAWorkbookViewLink {
public:
    virtual ~YAWorkbookViewLink() = default;
    // A new tab at the end for a worksheet; returns the page view (null when it
    // could not be created, and then no tab is added).
    virtual qw::View* AddSheetTab(const std::string& name, YAWorkbookSheet* sheet) = 0;
    // A new tab at the end (or the front) for a rich-text page.
    virtual qw::View* AddRichEditTabView(const std::string& name, YARichEditDoc* page, bool atEnd) = 0;
    // Removes the tab that shows the view; 0 when no tab does.
    virtual int RemoveTabForView(qw::View* view) = 0;
    // Queues a message for the view's window; false when it cannot take it.
    virtual bool PostToWindow(const qw::PostedMessage& message) = 0;
    virtual void ShowViewWindow(bool show) = 0;
};

// What the document needs of its parameter list view.
class YAParameterListLink {
public:
    virtual ~YAParameterListLink() = default;
    virtual void SetOptionBits(std::uint32_t bits) = 0;
};

class CYAWorkbookDoc : public qw::Document,
                       public qw::WorkbookHost,
                       public YAWorkbookDocObject,
                       public YASymbol {
public:
    // Worksheet pages are 2600 by 1900 logical units (0.1 mm).
    static constexpr std::int32_t kSheetWidth = 2600;
    static constexpr std::int32_t kSheetHeight = 1900;
    // Option bits the set-up gives the parameter list: tree lines, bold
    // top-level rows and framed editable cells.
    static constexpr std::uint32_t kListOptions = 0x13;

    CYAWorkbookDoc();
    ~CYAWorkbookDoc() override;

    // --- Hooks the design document fills in (in this order in the old slot table).
    // Gives every worksheet a fresh tab and adds the report page's tab at the end.
    virtual void RebuildTabViews();
    YARecalcManager* GetRecalcManager() override { return manager.get(); }
    void OnAfterRecalc() override {}
    // A clicked task link (message 32769) with the link's target text.
    virtual void OnDocMessage(std::uint32_t message, std::intptr_t wParam, const std::string& text);
    // Called at the end of the set-up.
    virtual void Hook51() {}
    // Called after a worksheet or rich-text page has been added.
    virtual void OnNewSheet(const std::string& name);
    // Creates the worksheets during the set-up.
    virtual void BuildWorksheets() {}
    // Recalc All (command 32806).
    virtual void RecalcAllCommand();
    // The one-time set-up, run when the last of the three views registers.
    virtual void RebuildAfterLoad();
    // Makes a new empty worksheet page; the drawing layer's design document
    // returns its own worksheet class.
    virtual YAWorkbookSheet* CreateSheet();

    // --- Pages.
    YAWorkbookSheet* AddSheet(const std::string& name);
    // 1 when the document was a worksheet of this workbook and is gone now.
    int RemoveSheet(qw::Document* document);
    // A rich-text page owned by this workbook, shown as a tab when the view exists.
    YARichEditDoc* AddRichEditTab(const std::string& name, bool atEnd, std::int32_t value);

    // --- Objects that receive events from other threads (message WM_APP+4).
    // The object's index (the message's wParam), registering it when new.
    int RegisterObject(YAWorkbookDocObject* object);
    // Clears the object's entry, so that an event queued for it is ignored
    // after it is gone. Indices of other objects do not change.
    void UnregisterObject(YAWorkbookDocObject* object);

    // --- The view's queue.
    // Safe from any thread (a registered object's worker posts its events
    // here): the view cannot go between the look-up and the post.
    int PostToView(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override;
    // Asks for a Recalc All after the current message (at once without a view).
    void RequestRecalcAll();
    // Handles the workbook's application messages as the workbook view receives
    // them; false for a message that is not one of them.
    bool HandleViewMessage(const qw::PostedMessage& message);

    // --- Views register themselves during their initial update.
    void RegisterWorkbookView(YAWorkbookViewLink* view);
    void RegisterListView(YAParameterListLink* view);
    // The parameter list view is going away, with the rows it owns: whatever
    // holds rows of it lets go of them first.
    virtual void OnListViewClosing(YAParameterListLink* view);
    void RegisterLogView(qw::LogSink* view);
    // The set-up is due and all three views are registered.
    bool IsSetUpReady() const;

    // --- Document behaviour.
    void SetModifiedFlag(bool modified = true) override;
    void SetModifiedFlag(int modified) override { SetModifiedFlag(modified != 0); }
    bool SaveModified() override;
    bool OnSaveDocument(const std::filesystem::path& path) override;
    // Where a saved document's path goes (the application's last file).
    static void SetLastFileRecorder(std::function<void(const std::filesystem::path&)> recorder);
    // Hands a saved path to the recorder; for documents that write their own file.
    static void RecordSavedFile(const std::filesystem::path& path);

    // --- Commands: Auto Recalc, Manual Recalc, Recalc All.
    bool OnCommand(qw::CommandId id) override;
    bool HasCommand(qw::CommandId id) const override;
    bool OnUpdateCommand(qw::CmdUI& ui) override;
    void OnAutoRecalc();
    void OnManualRecalc();
    void OnRecalcAll();
    void OnUpdateAutoRecalc(qw::CmdUI& ui);

    // --- Object tree: the document is the unnamed path root.
    int GetSymbolType() const override { return kWorkbookDocument; }
    int OnTreeNotify(int code, int value) override;

    qw::RecalcUi* GetRecalcUi() override;
    const qw::StringTable* GetStringTable() override { return stringTable; }

    std::int32_t setUpDue = 1;
    Slist<YAWorkbookSheet> sheets;
    YAWorkbookViewLink* workbookView = nullptr;
    YAParameterListLink* listView = nullptr;
    qw::LogSink* logView = nullptr;
    std::unique_ptr<YARecalcManager> manager;
    YARichEditDoc* reportDoc = nullptr;
    std::string reportName; // empty: "Report"
    Vector<YAWorkbookDocObject*> objects;
    std::int32_t objectCount = 0;
    // The message texts of the log and the message boxes (not owned): the
    // program's own table unless a caller sets another.
    const qw::StringTable* stringTable = &ProgramMessages();

private:
    // Held while a post reads `workbookView` and while a view registers.
    std::mutex viewPostLock_;
    std::vector<std::unique_ptr<YARichEditDoc>> pages_;
    std::unique_ptr<qw::RecalcUi> recalcUi_;
};

// The commands of the recalculation, as menu items and keys.
std::vector<qw::MenuItemDef> WorkbookRecalcMenuItems();
std::vector<qw::AcceleratorDef> WorkbookAccelerators();
