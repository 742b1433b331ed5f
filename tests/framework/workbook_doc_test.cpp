/*
 * Tests a workbook document against fakes of its three views (tab strip, parameter list, log) that
 * record every call made to them. The tests cover the object table that routes cross-thread events
 * by index, and recalculation that runs at once without a view but is posted through the view's
 * queue once one is registered. They also cover one-time set-up after the last view registers, and
 * removing sheets together with their tabs. The remaining tests cover save prompts, the last-file
 * recorder and the document's role as the root of the object tree.
 */
#include "framework/command_ids.h"
#include "framework/rich_edit_doc.h"
#include "framework/workbook_doc.h"
#include "platform/ui_services.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The workbook view as the document sees it: tabs by name, a message queue.
struct FakeTabs : YAWorkbookViewLink {
    // An empty view type: each tab gets its own heap object, so RemoveTabForView can match tabs by
    // pointer.
    struct PageView : qw::View {};
    qw::View* AddSheetTab(const std::string& name, YAWorkbookSheet*) override {
        tabs.push_back(name);
        views.push_back(std::make_unique<PageView>());
        return views.back().get();
    }
    qw::View* AddRichEditTabView(const std::string& name, YARichEditDoc*, bool atEnd) override {
        // When atEnd is false the tab goes first. The set-up test relies on this to put the report
        // before the worksheets, and the rebuild relies on atEnd being true to put it last.
        tabs.insert(atEnd ? tabs.end() : tabs.begin(), name);
        views.push_back(std::make_unique<PageView>());
        return views.back().get();
    }
    // Returns 1 after erasing the matching tab and 0 when nothing matches. A null view never
    // matches, which is how the sheet-removal test keeps a sheet whose view was cleared.
    int RemoveTabForView(qw::View* view) override {
        for (std::size_t i = 0; i < views.size(); ++i)
            if (views[i].get() == view && view) {
                views.erase(views.begin() + static_cast<std::ptrdiff_t>(i));
                tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(i));
                return 1;
            }
        return 0;
    }
    // Posted work lands in an in-memory queue and runs only when a test takes a message out and
    // hands it back to HandleViewMessage.
    bool PostToWindow(const qw::PostedMessage& m) override {
        queue.PostMessage(m);
        return true;
    }
    // Records each show or hide in order; set-up is expected to hide the window first and show it
    // afterwards.
    void ShowViewWindow(bool show) override { shown.push_back(show); }

    std::vector<std::string> tabs;
    std::vector<std::unique_ptr<PageView>> views;
    qw::MemoryMessageQueue queue;
    std::vector<bool> shown;
};

struct FakeList : YAParameterListLink {
    // The bits are ORed together, so the test sees the union of every call (0x13 in the set-up
    // test).
    void SetOptionBits(std::uint32_t bits) override { options |= bits; }
    std::uint32_t options = 0;
};

struct FakeLog : qw::LogSink {
    void ClearLog() override { lines.clear(); }
    void LogMessage(int id, const std::string& detail) override {
        lines.push_back("\t" + std::to_string(id) + detail);
    }
    void WriteLine(const std::string& line) override { lines.push_back(line); }
    void ShowLog() override {}
    std::vector<std::string> lines;
};

// A model object: a named node of the document's tree and a data source that
// counts its recomputations.
struct Model : YADataSource, YASymbol {
    // Adds itself as a child of the document on construction; the tests create models with new and
    // never delete them.
    Model(CYAWorkbookDoc& doc, std::string name) : YADataSource(&doc), YASymbol(std::move(name)) {
        doc.AddChild(this);
    }
    int GetSymbolType() const override { return kResultsSource; }
    // Counts every recomputation so the tests can tell how often, and whether, recalculation
    // reached this node.
    void Recompute(YARecalcManager*, int) override { ++computed; }
    int computed = 0;
};

// An object that receives events from other threads.
struct Receiver : YAWorkbookDocObject {
    void OnWorkbookEvent(std::intptr_t value) override { events.push_back(value); }
    std::vector<std::intptr_t> events;
};

// The design document's hooks, journalled.
struct DesignDoc : CYAWorkbookDoc {
    // AddSheet fires OnNewSheet, so the journal shows "build" before each "new" entry for the
    // sheets it creates.
    void BuildWorksheets() override {
        journal.push_back("build");
        AddSheet("Summary");
        AddSheet("PLL");
    }
    void RecalcAllCommand() override {
        journal.push_back("recalc all");
        CYAWorkbookDoc::RecalcAllCommand();
    }
    void Hook51() override { journal.push_back("hook51"); }
    void OnNewSheet(const std::string& name) override { journal.push_back("new " + name); }
    void OnDocMessage(std::uint32_t message, std::intptr_t, const std::string& text) override {
        journal.push_back(std::to_string(message) + " " + text);
    }
    std::vector<std::string> journal;
};

TEST(WorkbookDoc, ObjectTableGrowsByTenAndIgnoresBadIndices) {
    CYAWorkbookDoc doc;
    std::vector<Receiver> receivers(11);
    // Ten registrations fill the first ten slots of the table, one index each.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(doc.RegisterObject(&receivers[static_cast<std::size_t>(i)]), i);
    EXPECT_EQ(doc.objects.Size(), 10);
    // Registering the same object again returns its existing index and takes no new slot.
    EXPECT_EQ(doc.RegisterObject(&receivers[3]), 3); // twice: same index
    // The eleventh object overflows the ten slots, so the table grows by ten to 20; slot 11 stays
    // null and the count becomes 11.
    EXPECT_EQ(doc.RegisterObject(&receivers[10]), 10);
    EXPECT_EQ(doc.objects.Size(), 20);
    EXPECT_EQ(doc.objects[11], nullptr);
    EXPECT_EQ(doc.objectCount, 11);

    // wParam is the object's index and lParam the value passed to OnWorkbookEvent.
    EXPECT_TRUE(doc.HandleViewMessage({qw::WM_APP_ANALYSER, 10, 1}));
    EXPECT_EQ(receivers[10].events, (std::vector<std::intptr_t>{1}));
    // An empty slot (11), the last slot (19) and a negative index are all tolerated without
    // delivering anything.
    for (std::intptr_t bad : {std::intptr_t(11), std::intptr_t(19), std::intptr_t(-1)})
        doc.HandleViewMessage({qw::WM_APP_ANALYSER, bad, 1});
    doc.UnregisterObject(&receivers[10]); // an event queued for it is dropped
    doc.HandleViewMessage({qw::WM_APP_ANALYSER, 10, 1});
    EXPECT_EQ(receivers[10].events.size(), 1u);
    EXPECT_EQ(doc.RegisterObject(&receivers[0]), 0); // other indices keep theirs
}

TEST(WorkbookDoc, ManualRecalculationAfterAutoRecalcIsSwitchedOff) {
    CYAWorkbookDoc doc;
    auto* a = new Model(doc, "A");
    auto* b = new Model(doc, "B");
    auto* c = new Model(doc, "C");
    auto* user = new Model(doc, "USER");
    YADataLink::Connect(user, a);
    YADataLink::Connect(user, b);

    // kAutoRecalc toggles the mode, and the command UI then shows it unchecked.
    ASSERT_TRUE(doc.OnCommand(cmd::kAutoRecalc));
    qw::CmdUI ui(cmd::kAutoRecalc);
    ASSERT_TRUE(doc.OnUpdateCommand(ui));
    EXPECT_FALSE(ui.checked);

    a->NotifyChanged(1);
    b->NotifyChanged(1);
    c->NotifyChanged(1);
    EXPECT_TRUE(doc.IsModified());
    // Changes are recalculated at once without a view; with automatic
    // recalculation off they only wait for F9.
    EXPECT_EQ(a->computed + b->computed + c->computed + user->computed, 0);

    ASSERT_TRUE(doc.OnCommand(cmd::kManualRecalc));
    EXPECT_EQ(a->computed, 1);
    EXPECT_EQ(b->computed, 1);
    EXPECT_EQ(c->computed, 1);
    // USER depends on both A and B, yet one manual run recomputes it once, not once per link.
    EXPECT_EQ(user->computed, 1); // reached through two links, computed once

    a->NotifyChanged(1);
    // Switching automatic recalculation back on recalculates at once; only A and its user were
    // dirty, so C keeps its count of 1.
    ASSERT_TRUE(doc.OnCommand(cmd::kAutoRecalc)); // on again: a manual run at once
    EXPECT_EQ(a->computed, 2);
    EXPECT_EQ(user->computed, 2);
    EXPECT_EQ(c->computed, 1);
    ASSERT_TRUE(doc.OnUpdateCommand(ui));
    EXPECT_TRUE(ui.checked);
}

TEST(WorkbookDoc, WithoutAViewWorkRunsAtOnceAndWithOneItIsPosted) {
    CYAWorkbookDoc doc;
    auto* a = new Model(doc, "A");
    // With no view registered, a change recomputes synchronously.
    a->NotifyChanged(1);
    EXPECT_EQ(a->computed, 1);
    doc.RequestRecalcAll();
    EXPECT_EQ(a->computed, 2);

    FakeTabs tabs;
    doc.RegisterWorkbookView(&tabs);
    a->NotifyChanged(1);
    doc.RequestRecalcAll();
    // Once a view is registered, nothing runs until the posted messages are handled.
    EXPECT_EQ(a->computed, 2);
    qw::PostedMessage m;
    ASSERT_TRUE(tabs.queue.Take(m));
    EXPECT_EQ(m.message, qw::WM_APP_RECALC);
    EXPECT_TRUE(doc.HandleViewMessage(m));
    // One recalc message covers both the change and the full-recalc request, so the count rises by
    // one, not two.
    EXPECT_EQ(a->computed, 3);
    ASSERT_TRUE(tabs.queue.Take(m));
    EXPECT_EQ(m.message, qw::WM_COMMAND_POST);
    EXPECT_EQ(m.wParam, static_cast<std::intptr_t>(cmd::kRecalcAll));
    // The follow-up command message is left for the view to route, so the document reports it
    // unhandled.
    EXPECT_FALSE(doc.HandleViewMessage(m)); // commands are routed by the view
}

TEST(WorkbookDoc, SetUpRunsOnceWhenTheLastViewRegisters) {
    DesignDoc doc;
    FakeTabs tabs;
    FakeList list;
    FakeLog log;
    doc.RegisterWorkbookView(&tabs);
    doc.RegisterListView(&list);
    // Set-up waits until all three views are registered; two are not enough.
    EXPECT_FALSE(doc.IsSetUpReady());
    doc.RegisterLogView(&log);
    EXPECT_EQ(doc.manager->logView, &log);
    ASSERT_TRUE(doc.IsSetUpReady());
    doc.RebuildAfterLoad();
    // A second RebuildAfterLoad does nothing; the journal below shows each step only once.
    doc.RebuildAfterLoad(); // once only

    // The report tab is created before the worksheets are built, and the initial recalculation
    // precedes Hook51.
    EXPECT_EQ(doc.journal, (std::vector<std::string>{"new Report", "build", "new Summary", "new PLL",
                                                     "recalc all", "hook51"}));
    EXPECT_EQ(tabs.tabs, (std::vector<std::string>{"Report", "Summary", "PLL"}));
    EXPECT_EQ(tabs.shown, (std::vector<bool>{false, true}));
    EXPECT_EQ(list.options, 0x13u);
    ASSERT_NE(doc.reportDoc, nullptr);
    EXPECT_EQ(doc.reportDoc->GetTitle(), "Report");
    EXPECT_EQ(doc.manager->autoRecalc, 1);
    EXPECT_EQ(doc.setUpDue, 0);
    EXPECT_EQ(doc.sheets.Count(), 2);
    EXPECT_EQ(doc.sheets.head->pageWidth, 2600);
    EXPECT_EQ(doc.sheets.head->pageHeight, 1900);

    // A fresh set of tabs: worksheets in order, then the report at the end.
    FakeTabs again;
    doc.RegisterWorkbookView(&again);
    // Rebuilding into a fresh tab set adds the worksheets in order and appends the report last.
    doc.RebuildTabViews();
    EXPECT_EQ(again.tabs, (std::vector<std::string>{"Summary", "PLL", "Report"}));
}

TEST(WorkbookDoc, ReportNameAndTaskLinks) {
    DesignDoc doc;
    doc.reportName = "PLL Report";
    FakeTabs tabs;
    FakeList list;
    FakeLog log;
    doc.RegisterWorkbookView(&tabs);
    doc.RegisterListView(&list);
    doc.RegisterLogView(&log);
    doc.RebuildAfterLoad();
    EXPECT_EQ(tabs.tabs.front(), "PLL Report");

    // The task-link text reaches OnDocMessage; the journal shows the message id followed by the
    // text.
    qw::PostedMessage link(qw::WM_APP_TASK_LINK, 0, 0, "task3");
    EXPECT_TRUE(doc.HandleViewMessage(link));
    EXPECT_EQ(doc.journal.back(), "32769 task3");
}

TEST(WorkbookDoc, SheetsAreRemovedWithTheirTabsOnly) {
    CYAWorkbookDoc doc;
    FakeTabs tabs;
    doc.RegisterWorkbookView(&tabs);
    YAWorkbookSheet* one = doc.AddSheet("One");
    YAWorkbookSheet* two = doc.AddSheet("Two");
    EXPECT_EQ(one->workbook, &doc);
    qw::Document stranger;
    // A document that is not one of this workbook's sheets is not removed.
    EXPECT_EQ(doc.RemoveSheet(&stranger), 0);
    EXPECT_EQ(doc.RemoveSheet(one), 1);
    EXPECT_EQ(tabs.tabs, (std::vector<std::string>{"Two"}));
    two->view = nullptr; // its tab cannot be found: the sheet stays
    EXPECT_EQ(doc.RemoveSheet(two), 0);
    EXPECT_EQ(doc.sheets.Count(), 1);
}

TEST(WorkbookDoc, ModifiedWorksheetsMakeTheWorkbookAskAndClearingClearsThem) {
    qw::HeadlessPresenter& p = qw::GetHeadlessPresenter();
    p.messages.clear();
    p.answer = qw::MsgResult::No;
    CYAWorkbookDoc doc;
    doc.SetTitle("Design1");
    YAWorkbookSheet* sheet = doc.AddSheet("Summary");
    sheet->SetModifiedFlag(true);
    // A modified sheet does not mark the workbook itself as modified.
    EXPECT_FALSE(doc.IsModified());
    // SaveModified still asks once, using the workbook's title; answering No returns true.
    EXPECT_TRUE(doc.SaveModified());
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, "Save changes to Design1?");
    // The page itself does not ask again when its frame closes.
    EXPECT_TRUE(sheet->SaveModified());
    EXPECT_EQ(p.messages.size(), 1u);

    // Clearing the workbook's modified flag also clears its sheets' flags.
    doc.SetModifiedFlag(false);
    EXPECT_FALSE(sheet->IsModified());
    // The headless presenter is shared by all tests, so its canned answer is cleared here.
    p.answer.reset();
}

TEST(WorkbookDoc, SavingRecordsTheLastFile) {
    std::filesystem::path recorded;
    // The recorder is static; it is reset to null at the end so later saves do not write through
    // this test's dangling reference.
    CYAWorkbookDoc::SetLastFileRecorder([&](const std::filesystem::path& p) { recorded = p; });
    CYAWorkbookDoc doc;
    // The process id keeps the temporary file name distinct between concurrent test runs.
    auto path = std::filesystem::temp_directory_path() / ("qw_wb_" + std::to_string(::getpid()) + ".qor");
    EXPECT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(recorded, path);
    std::filesystem::remove(path);
    CYAWorkbookDoc::SetLastFileRecorder(nullptr);
}

TEST(WorkbookDoc, IsTheUnnamedRootOfTheObjectTree) {
    auto doc = std::make_unique<CYAWorkbookDoc>();
    auto* model = new Model(*doc, "FREQ_DOMAIN");
    // The document is an unnamed root, so a child's qualified name carries no document prefix.
    EXPECT_EQ(model->GetQualifiedName(), "FREQ_DOMAIN");
    EXPECT_EQ(doc->FindChild("FREQ_DOMAIN"), model);
    EXPECT_EQ(doc->GetSymbolType(), YASymbol::kWorkbookDocument);
    doc.reset(); // the model object leaves the manager before the manager goes
}

} // namespace
