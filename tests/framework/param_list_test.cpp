#include "framework/param_list.h"
#include "param_list_fixture.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using listtest::CreateList;
using listtest::FakeHost;
using listtest::ProbeCell;

std::vector<std::string> Captions(const EdListModel& list) {
    std::vector<std::string> out;
    for (const EdListRow* r : list.shownRows) out.push_back(r->caption);
    return out;
}

TEST(ParamListLayout, RowsAreEighteenHighAndNineteenApartWithBoxesOnlyForShownChildren) {
    EdListModel list;
    CreateList(list);
    // Column edges from an average character width of 6: 14*6+42, +17*6, +14.
    EXPECT_EQ(list.columnEdges[0], 126);
    EXPECT_EQ(list.columnEdges[1], 228);
    EXPECT_EQ(list.columnEdges[2], 242);
    EXPECT_EQ(list.paneWidth, 242 + 17);
    EXPECT_EQ(list.rowHeight, 18); // |-11| + 7

    EdListRow* group = list.AddRow(0, "Group"); // no row has id 0: top level
    EdListRow* child = list.AddRow(group->id, "Child");
    EdListRow* plain = list.AddRow(0, "Plain");
    ASSERT_EQ(Captions(list), (std::vector<std::string>{"Group", "Plain"})); // collapsed

    // Each row starts one pixel below the previous one's bottom.
    EXPECT_EQ(group->rect, (qw::Rect{0, 1, 242, 19}));
    EXPECT_EQ(plain->rect, (qw::Rect{0, 20, 242, 38}));
    // The group's box: 9 pixels, vertically centred: top = 1 + (18 - 9) / 2.
    EXPECT_TRUE(group->hasBox);
    EXPECT_EQ(group->boxRect, (qw::Rect{4, 5, 13, 14}));
    EXPECT_EQ(group->centreY, 9);
    EXPECT_EQ(group->captionRect, (qw::Rect{15, 1, 126, 19})); // 4 + 9 + 2
    EXPECT_FALSE(plain->hasBox);
    EXPECT_EQ(plain->captionRect.left, 15); // a top-level row without a box keeps the text column
    EXPECT_EQ(plain->centreY, 29);          // 20 + 18 / 2

    group->SetExpanded(true);
    ASSERT_EQ(Captions(list), (std::vector<std::string>{"Group", "Child", "Plain"}));
    EXPECT_EQ(child->rect, (qw::Rect{0, 20, 242, 38}));
    EXPECT_EQ(child->lineStartX, 13);           // the parent's child indent, 4 + 9
    EXPECT_EQ(child->captionRect.left, 15);     // 13 + 2
    EXPECT_EQ(group->lineEndY, child->centreY); // the tree line reaches the last child
    EXPECT_EQ(plain->rect.top, 39);
    EXPECT_EQ(list.layoutHeight, 57);
    EXPECT_NE(group->state & EdListRow::kChildLaidOut, 0u);

    // A row none of whose children is shown has no box.
    child->shown = 0;
    list.UpdateRows();
    EXPECT_FALSE(group->hasBox);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"Group", "Plain"}));
    EXPECT_EQ(list.CountShownRows(), 2);
}

TEST(ParamListRows, InsertMoveFindAndRefuse) {
    EdListModel list;
    CreateList(list);
    EdListRow* a = list.AddRow(0, "A");
    EdListRow* b = list.AddRow(0, "B");
    auto* first = new EdListRow;
    first->caption = "First";
    first->id = 100;
    first->height = 18;
    list.InsertRow(-1, 0, first);
    auto* afterA = new EdListRow;
    afterA->caption = "AfterA";
    afterA->id = 101;
    afterA->height = 18;
    list.InsertRow(a->id, 0, afterA);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"First", "A", "AfterA", "B"}));

    // Children: -1 first, -2 last, an id after that child.
    EdListRow* c1 = list.AddRow(b->id, "c1");
    EdListRow* c2 = list.AddRow(b->id, "c2");
    auto* c0 = new EdListRow;
    c0->caption = "c0";
    c0->id = 102;
    list.InsertRow(-1, b->id, c0);
    auto* c15 = new EdListRow;
    c15->caption = "c1.5";
    c15->id = 103;
    list.InsertRow(c1->id, b->id, c15);
    b->SetExpanded(true);
    EXPECT_EQ(Captions(list),
              (std::vector<std::string>{"First", "A", "AfterA", "B", "c0", "c1", "c1.5", "c2"}));

    EXPECT_EQ(list.FindRow(c15->id), c15);
    EXPECT_EQ(list.FindRow(9999), nullptr);

    ASSERT_TRUE(list.MoveRow(c2, a->id, -2));
    EXPECT_EQ(c2->parent, a);
    EXPECT_FALSE(list.MoveRow(b, c1->id, -2)); // not below itself
    EdListRow loose;
    EXPECT_FALSE(list.MoveRow(&loose, a->id, -2)); // in neither list

    // Only columns 1 and 2, each once. A refused cell is deleted at once and
    // never reaches the row (the sanitizer build would report it leaked).
    for (int column : {0, 3}) {
        bool gone = false;
        auto refused = std::make_unique<ProbeCell>(column);
        refused->gone = &gone;
        EXPECT_EQ(a->AddSubItem(std::move(refused)), nullptr) << column;
        EXPECT_TRUE(gone) << column;
        EXPECT_EQ(a->GetSubItem(column), nullptr) << column;
    }
    ProbeCell* value = a->AddSubItem(std::make_unique<ProbeCell>(1));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->row, a);
    bool againGone = false;
    auto again = std::make_unique<ProbeCell>(1);
    again->gone = &againGone;
    EXPECT_EQ(a->AddSubItem(std::move(again)), nullptr);
    EXPECT_TRUE(againGone);
    EXPECT_EQ(a->GetSubItem(1), value);
    EXPECT_EQ(value->rect, (qw::Rect{127, a->rect.top, 228, a->rect.bottom}));
}

TEST(ParamListRows, DeletedRowsLeaveTheShownRowsAtOnce) {
    EdListModel list;
    CreateList(list);
    EdListRow* a = list.AddRow(0, "A");
    EdListRow* b = list.AddRow(0, "B");
    EdListRow* bChild = list.AddRow(b->id, "b1");
    b->SetExpanded(true);
    EdListRow* c = list.AddRow(0, "C");
    list.MoveCursor(0, 1); // on B

    ASSERT_TRUE(list.DeleteRow(b));
    (void)bChild;
    // No layout yet, but nothing of the deleted subtree can be reached.
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(list.shownRowCount, 2);
    EXPECT_EQ(list.currentRow, 0); // the current row was deleted
    qw::Rect tool;
    EXPECT_NE(list.ToolAt({20, c->rect.top + 2}, tool), 0);
    EXPECT_TRUE(list.DeleteRow(nullptr));
    EdListRow loose;
    EXPECT_FALSE(list.DeleteRow(&loose));
    list.UpdateRows();
    EXPECT_EQ(c->rect.top, 20);
    (void)a;
}

TEST(ParamListCursor, KeysAtTheEdgesChangeNothing) {
    FakeHost host;
    EdListModel list;
    CreateList(list, &host);
    for (const char* caption : {"A", "B"}) {
        EdListRow* row = list.AddRow(0, caption);
        row->AddSubItem(std::make_unique<ProbeCell>(1));
        row->AddSubItem(std::make_unique<ProbeCell>(2));
    }
    list.MoveCursor(0, 0);

    struct Step {
        int key;
        int row;
        int column;
    };
    const Step steps[] = {
        {qw::vk::Left, 0, 0},                                                // first column
        {qw::vk::Up, 0, 0},                                                  // first row
        {qw::vk::Right, 0, 1}, {qw::vk::Right, 0, 2}, {qw::vk::Right, 0, 2}, // last column
        {qw::vk::Down, 1, 2},  {qw::vk::Down, 1, 2},                         // last row
        {qw::vk::Up, 0, 2},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(list.OnKeyDown(s.key, false));
        EXPECT_EQ(list.currentRow, s.row) << s.key;
        EXPECT_EQ(list.currentColumn, s.column) << s.key;
    }
    // The cursor spans its column of the row: right edge of the previous column + 1.
    EXPECT_EQ(list.CursorRect(), (qw::Rect{229, 1, 242, 19}));
}

TEST(ParamListCursor, EnsureVisibleScrollsJustFarEnough) {
    FakeHost host;
    host.visible = {0, 0, 242, 60};
    EdListModel list;
    CreateList(list, &host);
    for (int i = 0; i < 10; ++i)
        list.AddRow(0, "R" + std::to_string(i))->AddSubItem(std::make_unique<ProbeCell>(1));
    list.MoveCursor(1, 0);
    for (int i = 0; i < 5; ++i) list.OnKeyDown(qw::vk::Down, false);
    // Row 5 spans 96..114 (19 * 5 + 1); the view scrolls until 114 is its bottom.
    EXPECT_EQ(host.visible.bottom, 114);
    for (int i = 0; i < 5; ++i) list.OnKeyDown(qw::vk::Up, false);
    EXPECT_EQ(host.visible.top, 1); // row 0's top becomes the first visible line
}

TEST(ParamListCursor, CollapsingTheGroupThatHoldsTheCursorMovesItToTheGroup) {
    FakeHost host;
    EdListModel list;
    CreateList(list, &host);
    EdListRow* group = list.AddRow(0, "Group");
    list.AddRow(group->id, "a");
    EdListRow* b = list.AddRow(group->id, "b");
    b->AddSubItem(std::make_unique<ProbeCell>(1));
    list.AddRow(0, "After");
    group->SetExpanded(true);
    list.MoveCursor(1, 2); // on b
    list.OnLeftButtonDown({group->boxRect.left + 1, group->boxRect.top + 1});
    EXPECT_FALSE(group->IsExpanded());
    EXPECT_EQ(list.currentRow, 0);
    // The group has no value cell: the cursor holds its caption rather than
    // framing an empty value column.
    EXPECT_EQ(list.currentColumn, 0);
    // A group with a value cell keeps the cursor's column.
    group->AddSubItem(std::make_unique<ProbeCell>(1));
    group->SetExpanded(true);
    list.MoveCursor(1, 2);
    list.OnLeftButtonDown({group->boxRect.left + 1, group->boxRect.top + 1});
    EXPECT_EQ(list.currentRow, 0);
    EXPECT_EQ(list.currentColumn, 1);

    // Expanding again keeps the cursor on its row object.
    list.MoveCursor(0, 1); // "After"
    list.OnLeftButtonDown({group->boxRect.left + 1, group->boxRect.top + 1});
    EXPECT_EQ(list.shownRows[static_cast<std::size_t>(list.currentRow)]->caption, "After");
}

TEST(ParamListCursor, NeverFramesAGroupRowsEmptyValueColumn) {
    // Two groups of value rows; the groups' own rows have no value cell.
    FakeHost host;
    EdListModel list;
    CreateList(list, &host);
    std::vector<EdListRow*> values;
    for (const char* group : {"Design Settings", "Transient Simulation"}) {
        EdListRow* g = list.AddRow(0, group);
        for (int i = 0; i < 2; ++i) {
            EdListRow* row = list.AddRow(g->id, std::string(group) + " " + std::to_string(i));
            row->AddSubItem(std::make_unique<ProbeCell>(1));
            values.push_back(row);
        }
        g->SetExpanded(true);
    }
    // Shown: 0 group, 1-2 its values, 3 group, 4-5 its values.
    ASSERT_EQ(list.shownRowCount, 6);
    auto at = [&list] { return std::make_pair(list.currentRow, list.currentColumn); };

    // Keys in the value column pass over the group rows, or stay.
    list.MoveCursor(1, 1);
    list.OnKeyDown(qw::vk::Up, false);
    EXPECT_EQ(at(), std::make_pair(1, 1)); // no value row above
    list.OnKeyDown(qw::vk::Down, false);
    list.OnKeyDown(qw::vk::Down, false);
    EXPECT_EQ(at(), std::make_pair(4, 1));
    list.OnKeyDown(qw::vk::Up, false);
    EXPECT_EQ(at(), std::make_pair(2, 1));
    // A click or a move never puts it on a group's empty value column.
    list.MoveCursor(1, 3);
    EXPECT_EQ(at(), std::make_pair(2, 1));
    // The caption column holds every row: Return there opens and closes groups.
    list.OnKeyDown(qw::vk::Left, false);
    list.OnKeyDown(qw::vk::Down, false);
    EXPECT_EQ(at(), std::make_pair(3, 0));
    list.OnKeyDown(qw::vk::Right, false);
    EXPECT_EQ(at(), std::make_pair(3, 0));

    // A re-layout that leaves the cursor's index on a group row (rows
    // removed above it), or the current row deleted (the index goes to the
    // first row): the cursor goes.
    for (const bool deleteCurrent : {false, true}) {
        SCOPED_TRACE(deleteCurrent ? "current row deleted" : "rows above removed");
        list.MoveCursor(1, deleteCurrent ? 4 : 2);
        ASSERT_TRUE(list.cursorValid);
        if (deleteCurrent) {
            list.DeleteRow(list.GetCurrentRow());
            list.UpdateRows();
        } else {
            values[0]->shown = 0; // index 2 becomes the second group's row
            list.UpdateRows();
        }
        EXPECT_FALSE(list.cursorValid);
        EXPECT_EQ(list.GetCurrentSubItem(), nullptr);
        values[0]->shown = 1;
        list.UpdateRows();
    }
    // Paint frames nothing then.
    list.OnFocusChange(true);
    EXPECT_FALSE(list.cursorValid);
}

TEST(ParamListInput, DigitsOpenOnlyCellsThatAskForThem) {
    EdListModel list;
    CreateList(list);
    EdListRow* row = list.AddRow(0, "R");
    ProbeCell* plain = row->AddSubItem(std::make_unique<ProbeCell>(1));
    list.MoveCursor(1, 0);

    EXPECT_FALSE(list.OnKeyDown(qw::vk::Digit0 + 5, false)); // default processing
    EXPECT_EQ(plain->activations, 0);
    EXPECT_EQ(list.pendingKey, 0);

    plain->flags |= EdListSubItem::kDigitStartsEdit;
    EXPECT_TRUE(list.OnKeyDown(qw::vk::Digit0 + 5, false));
    EXPECT_EQ(plain->activations, 1);
    EXPECT_EQ(list.pendingKey, qw::vk::Digit0 + 5); // the editor gets the digit as its first key
    ASSERT_EQ(plain->keys.size(), 1u);
    EXPECT_EQ(plain->keys[0], qw::vk::Return);
    list.OnFocusChange(false);
    EXPECT_EQ(list.pendingKey, 0);

    // Other keys go to the cell.
    list.OnKeyDown(qw::vk::Prior, false);
    EXPECT_EQ(plain->keys.back(), qw::vk::Prior);
}

TEST(ParamListInput, ReturnOnTheCaptionColumnTogglesTheGroup) {
    EdListModel list;
    CreateList(list);
    EdListRow* group = list.AddRow(0, "Group");
    list.AddRow(group->id, "a");
    list.MoveCursor(0, 0);
    list.OnKeyDown(qw::vk::Return, false);
    EXPECT_TRUE(group->IsExpanded());
    list.OnKeyDown(qw::vk::Return, false);
    EXPECT_FALSE(group->IsExpanded());
}

TEST(ParamListInput, ClicksSelectActivateOrActAsTheCellAsks) {
    FakeHost host;
    EdListModel list;
    CreateList(list, &host);
    EdListRow* r0 = list.AddRow(0, "R0");
    EdListRow* r1 = list.AddRow(0, "R1");
    ProbeCell* value0 = r0->AddSubItem(std::make_unique<ProbeCell>(1));
    r1->AddSubItem(std::make_unique<ProbeCell>(1));
    ProbeCell* icon1 = r1->AddSubItem(std::make_unique<ProbeCell>(2, false, true));
    auto mid = [](const EdListSubItem* c) {
        return qw::Point{(c->rect.left + c->rect.right) / 2, c->rect.top + 5};
    };

    list.OnLeftButtonDown(mid(value0)); // another cell: only the cursor moves
    EXPECT_EQ(list.currentRow, 0);
    EXPECT_EQ(list.currentColumn, 1);
    EXPECT_EQ(value0->activations, 0);
    list.OnLeftButtonDown(mid(value0)); // the cell under the cursor opens
    EXPECT_EQ(value0->activations, 1);

    list.OnLeftButtonDown(mid(icon1)); // an icon acts without moving the cursor
    EXPECT_EQ(icon1->activations, 1);
    EXPECT_EQ(list.currentRow, 0);

    list.OnLeftButtonDown({3, r1->rect.top + 5}); // left of the caption: nothing to select
    EXPECT_EQ(list.currentRow, 0);

    // A right click selects whatever it is on and never activates.
    YAContextMenuHandler* handler = list.OnRightButtonDown(mid(icon1));
    EXPECT_EQ(list.currentRow, 1);
    EXPECT_EQ(list.currentColumn, 2);
    EXPECT_EQ(icon1->activations, 1);
    EXPECT_EQ(handler, nullptr); // the probe has no menu
    r1->helpId = 77;
    EXPECT_EQ(list.OnRightButtonDown({20, r1->rect.top + 5}), r1); // the row's own "What's this"
    EXPECT_EQ(list.GetHelpId(), 77);
    EXPECT_EQ(list.HelpIdAt({20, r0->rect.top + 5}), 0);
}

TEST(ParamListOutput, ExportSkipsHiddenSubtreesAndMarksTopRows) {
    EdListModel list;
    CreateList(list);
    list.style = EdListModel::kBoldTopRows;
    EdListRow* top = list.AddRow(0, "Top");
    EdListRow* collapsed = list.AddRow(top->id, "Collapsed child");
    list.AddRow(collapsed->id, "Grandchild");
    EdListRow* hidden = list.AddRow(top->id, "Hidden");
    list.AddRow(hidden->id, "Under hidden");
    hidden->shown = 0;
    list.UpdateRows();
    std::vector<std::string> lines;
    list.ExportText(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"%%bTop", "Collapsed child", "Grandchild"}));
}

TEST(ParamListLevels, NestAsDeepAsTheTemplatesGo) {
    EdListModel list;
    CreateList(list);
    list.BeginRowLevels(0);
    EdListRow* last = nullptr;
    for (int depth = 0; depth < 40; ++depth) {
        last = list.AddRowAtLevel();
        ++list.level;
    }
    int depth = 0;
    for (EdListRow* r = last; r->parent; r = r->parent) ++depth;
    EXPECT_EQ(depth, 39);
}

TEST(ParamListTips, ToolIdsSpansAndClippedCaptions) {
    EdListModel list;
    CreateList(list);
    EdListRow* r0 = list.AddRow(0, "Short");
    EdListRow* r1 = list.AddRow(0, std::string(40, 'W')); // 40 * 6 pixels: wider than its 111
    qw::Rect span;
    EXPECT_EQ(list.ToolAt({130, r1->rect.top + 1}, span), ((1 * 1024) | 1) + 1);
    EXPECT_EQ(span, (qw::Rect{127, r1->rect.top, 228, r1->rect.bottom}));
    EXPECT_EQ(list.ToolAt({500, r0->rect.top + 1}, span), 0); // beyond the last column

    qw::RecordingContext dc;
    list.Paint(dc);
    EXPECT_EQ(list.GetToolText(((1 * 1024) | 0) + 1), r1->caption);
    EXPECT_EQ(list.GetToolText(((0 * 1024) | 0) + 1), ""); // it fitted
    EXPECT_EQ(list.GetToolText(((2 * 1024) | 0) + 1), ""); // no such row
    EXPECT_EQ(list.GetToolText(((0 * 1024) | 3) + 1), ""); // no such column
}

TEST(ParamListPaint, TreeLinesBoxesAndTheCursorOnlyWithTheFocus) {
    EdListModel list;
    CreateList(list);
    list.style = EdListModel::kTreeLines | EdListModel::kBoldTopRows;
    EdListRow* group = list.AddRow(0, "Group");
    EdListRow* child = list.AddRow(group->id, "Child");
    child->AddSubItem(std::make_unique<ProbeCell>(1));
    group->SetExpanded(true);
    list.MoveCursor(1, 1);

    qw::RecordingContext dc;
    list.Paint(dc);
    std::vector<std::string> texts;
    for (const auto& c : dc.Calls("Text")) texts.push_back(c.text + (c.font.weight == 700 ? " bold" : ""));
    EXPECT_EQ(texts, (std::vector<std::string>{"Group bold", "Child"}));
    // The child's branch: from the group's box centre to its own indent.
    bool branch = false;
    for (const auto& c : dc.Calls("Line"))
        if (c.points[0] == (qw::Point{group->boxCentreX, child->centreY}) &&
            c.points[1] == (qw::Point{child->lineStartX, child->centreY}))
            branch = true;
    EXPECT_TRUE(branch);
    // Expanded: a minus only (two lines in the box would make a plus).
    int boxLines = 0;
    for (const auto& c : dc.Calls("Line"))
        if (c.points[0].x >= group->boxRect.left && c.points[1].x <= group->boxRect.right &&
            c.points[0].y >= group->boxRect.top && c.points[1].y <= group->boxRect.bottom)
            ++boxLines;
    EXPECT_EQ(boxLines, 1);
    EXPECT_TRUE(dc.Calls("Rectangle").size() == 1u); // the box; no cursor without the focus

    list.OnFocusChange(true);
    dc.Clear();
    list.Paint(dc);
    const auto rects = dc.Calls("Rectangle");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1].rop, qw::Rop2::XorPen);
    EXPECT_EQ(rects[1].points[0], (qw::Point{127, child->rect.top}));
}

TEST(ParamListIcons, NineIconsFillTwelveBySixteenAndNothingElse) {
    for (int index = -1; index <= 9; ++index) {
        qw::RecordingContext dc;
        DrawLinkIcon(dc, index, {100, 50});
        long area = 0;
        for (const auto& c : dc.Calls("FillRect")) {
            EXPECT_GE(c.points[0].x, 100);
            EXPECT_LE(c.points[1].x, 112);
            EXPECT_GE(c.points[0].y, 50);
            EXPECT_LE(c.points[1].y, 66);
            area += static_cast<long>(c.points[1].x - c.points[0].x) * (c.points[1].y - c.points[0].y);
        }
        EXPECT_EQ(area, (index >= 0 && index <= 8) ? 12 * 16 : 0) << index;
    }
    // The three link states in the colours of their texts.
    auto uses = [](int index, qw::Colour colour) {
        qw::RecordingContext dc;
        DrawLinkIcon(dc, index, {0, 0});
        for (const auto& c : dc.Calls("FillRect"))
            if (c.colour == colour) return true;
        return false;
    };
    EXPECT_TRUE(uses(5, qw::MakeRGB(0, 0, 255)));
    EXPECT_TRUE(uses(6, qw::MakeRGB(255, 0, 0)));
    EXPECT_FALSE(uses(4, qw::MakeRGB(0, 0, 255)));
    EXPECT_FALSE(uses(4, qw::MakeRGB(255, 0, 0)));
}

struct Site : YAContextMenuSite {
    void TrackPopupMenu(const std::vector<qw::MenuItemDef>& items, int, int) override { shown = items; }
    std::vector<qw::MenuItemDef> shown;
};

TEST(ContextMenus, EitherSideForgetsTheOtherWhenItGoes) {
    Site first;
    Site second;
    {
        EdListRow handler;
        first.AttachContextHandler(&handler);
        EXPECT_EQ(handler.attachedView, &first);
        second.AttachContextHandler(&handler); // one view at a time
        EXPECT_EQ(first.contextHandler, nullptr);
        EXPECT_EQ(second.contextHandler, &handler);
        handler.ShowContextMenu(10, 10, &second);
        ASSERT_EQ(second.shown.size(), 1u);
        EXPECT_EQ(second.shown[0].text, "What's this");
        EXPECT_EQ(second.shown[0].id, 32902u);
    }
    EXPECT_EQ(second.contextHandler, nullptr);
    auto* site = new Site;
    EdListRow handler;
    site->AttachContextHandler(&handler);
    delete site;
    EXPECT_EQ(handler.attachedView, nullptr);
}

} // namespace
