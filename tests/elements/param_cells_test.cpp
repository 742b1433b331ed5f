#include "../framework/param_list_fixture.h"
#include "elements/el_double.h"
#include "elements/param_cells.h"
#include "param_test_support.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using listtest::CreateList;
using listtest::FakeHost;

// A source whose answers a test sets.
struct Source : YAStringSource {
    int UpdateFromView(int key) override {
        updates.push_back(key);
        if (ELStringView* v = FindEditingView()) seen.push_back(v->GetText());
        return accept ? 1 : 0;
    }
    int HandleViewEvent(int key, int kind, int code) override {
        events.push_back({key, kind, code});
        return 1;
    }
    int HasInfoText(int) override { return info.empty() ? 0 : 1; }
    std::string GetInfoText(int) override { return info; }
    int GetEditKind() override { return kind; }
    int GetAlternateText(std::string& out) override {
        if (alternate.empty()) return 0;
        out = alternate;
        return 1;
    }
    int GetChoices(std::vector<std::string>& list) override {
        list = choices;
        return selected;
    }
    bool accept = true;
    int kind = 1;
    std::string info;
    std::string alternate;
    std::vector<std::string> choices;
    int selected = -1;
    std::vector<int> updates;
    std::vector<std::string> seen;
    std::vector<paramtest::Owner::Event> events;
};

struct Row {
    Row() {
        CreateList(list, &host);
        row = list.AddRow(0, "Row");
        cell = row->AddSubItem(std::make_unique<ELStringSubItem>());
        source.AttachView(cell);
    }
    FakeHost host;
    EdListModel list;
    EdListRow* row;
    ELStringSubItem* cell;
    Source source;
};

TEST(ValueCell, CommitsOnlyChangesAndKeepsTheOldTextOnRefusal) {
    Row r;
    r.cell->SetText("5.00");
    EXPECT_TRUE(r.cell->CommitText("5.00"));
    EXPECT_TRUE(r.source.updates.empty()); // the same text: the source is not asked

    EXPECT_TRUE(r.cell->CommitText("6"));
    EXPECT_EQ(r.source.seen, (std::vector<std::string>{"6"})); // read while marked
    EXPECT_EQ(r.cell->ELStringView::flags & ELStringView::kCommitting, 0u);

    r.source.accept = false;
    EXPECT_FALSE(r.cell->CommitText("x"));
    EXPECT_EQ(r.cell->text, "6");
    EXPECT_EQ(r.cell->ELStringView::flags & ELStringView::kCommitting, 0u);
}

TEST(ValueCell, ARefusedEditNeverMakesAnotherViewCommitTheWrongText) {
    Row r;
    paramtest::View dialogBox;
    // The dialog box was attached first, so the cell comes first in the chain.
    r.source.DetachView(r.cell);
    r.source.AttachView(&dialogBox);
    r.source.AttachView(r.cell);
    r.cell->SetEditable(true);

    r.source.accept = false;
    r.list.MoveCursor(1, 0);
    r.cell->Activate(r.list);
    EXPECT_FALSE(r.cell->CommitText("bad"));
    r.cell->EndEdit(); // Escape
    r.source.accept = true;
    EXPECT_TRUE(dialogBox.Type("7"));
    EXPECT_EQ(r.source.seen.back(), "7");
}

// Whether a cell may be typed into shows in its frame: a change repaints it
// (its value, and so its text, may stay the same).
TEST(ValueCell, AChangeOfEditabilityRepaintsTheCell) {
    Row r;
    r.list.UpdateRows();
    const qw::Rect cell = r.cell->rect;
    for (bool on : {true, true, false}) {
        r.host.invalidated.clear();
        const bool change = r.cell->IsEditable() != on;
        r.cell->SetEditable(on);
        EXPECT_EQ(r.cell->IsEditable(), on);
        const bool repainted =
            std::any_of(r.host.invalidated.begin(), r.host.invalidated.end(), [&cell](const qw::Rect& i) {
                return i.left <= cell.left && i.top <= cell.top && i.right >= cell.right &&
                       i.bottom >= cell.bottom;
            });
        EXPECT_EQ(repainted, change) << on;
    }
}

TEST(ValueCell, OpensTheEditorThatTheSourceAsksFor) {
    Row r;
    r.cell->SetText("3.30k");
    // Not editable: a Return key goes to the source, no editor opens.
    EXPECT_TRUE(r.cell->Activate(r.list));
    EXPECT_EQ(r.source.events, (std::vector<paramtest::Owner::Event>{{1, 1, 13}}));
    EXPECT_TRUE(r.host.textEditors.empty());

    r.cell->SetEditable(true);
    r.cell->Activate(r.list);
    ASSERT_EQ(r.host.textEditors.size(), 1u);
    EXPECT_EQ(r.host.textEditors[0].text, "3.30k");
    EXPECT_EQ(r.host.textEditors[0].cell, r.cell->rect);
    EXPECT_EQ(r.cell->GetHint(), "Enter valid data or press ESC");
    r.cell->EndEdit();
    EXPECT_EQ(r.cell->GetHint(), "");

    r.source.kind = 2;
    r.source.choices = {"a", "b"};
    r.source.selected = 1;
    r.cell->Activate(r.list);
    ASSERT_EQ(r.host.choiceEditors.size(), 1u);
    const auto& request = r.host.choiceEditors[0].request;
    EXPECT_FALSE(request.editable);
    EXPECT_EQ(request.selected, 1);
    EXPECT_EQ(request.box.bottom - request.box.top, 10 * 18); // ten rows of the cell's height
    EXPECT_EQ(request.itemHeight, 18);

    r.source.kind = 3;
    r.source.text = "typed";
    r.cell->Activate(r.list);
    EXPECT_TRUE(r.host.choiceEditors[1].request.editable);
    EXPECT_EQ(r.host.choiceEditors[1].request.initialText, "typed");
}

TEST(ValueCell, WideTextsShowTheAlternateAndTipTheFullText) {
    Row r;
    r.source.info = "Tip of the source";
    r.source.AttachView(r.cell); // already attached: no change
    r.source.DetachView(r.cell);
    r.source.AttachView(r.cell);           // the tip flag follows the source
    r.cell->SetText(std::string(30, '8')); // 30 * 6 pixels, wider than 101
    r.source.alternate = "short";
    qw::RecordingContext dc;
    r.cell->Draw(dc);
    bool drewAlternate = false;
    for (const auto& c : dc.Calls("Text")) drewAlternate = drewAlternate || c.text == "short";
    EXPECT_TRUE(drewAlternate);
    EXPECT_TRUE(r.cell->HasTip());
    EXPECT_EQ(r.cell->GetTipText(), std::string(30, '8') + "\r\n\r\nTip of the source");

    // Without an alternate the text reads from its start, cut at its end
    // with an ellipsis, inside the cell; the tip holds all of it.
    const std::string choice = "Adjacent Channel Power Ratio";
    r.cell->SetText(choice);
    r.source.alternate.clear();
    dc.Clear();
    r.cell->Draw(dc);
    const auto texts = dc.Calls("Text");
    ASSERT_EQ(texts.size(), 1u);
    const std::string& shown = texts[0].text;
    const std::string ellipsis = "\u2026";
    ASSERT_GT(shown.size(), ellipsis.size());
    EXPECT_EQ(shown.compare(shown.size() - ellipsis.size(), ellipsis.size(), ellipsis), 0) << shown;
    const std::string start = shown.substr(0, shown.size() - ellipsis.size());
    EXPECT_EQ(choice.compare(0, start.size(), start), 0) << shown;
    // Six pixels a character: the 101-pixel cell less its frame and margins
    // (1 + 2 on the left, 1 + 1 on the right) leaves 96, 15 characters and
    // the ellipsis; "Adjacent Channe" ends in no blank.
    EXPECT_EQ(start, "Adjacent Channe");
    ASSERT_FALSE(texts[0].points.empty());
    EXPECT_EQ(texts[0].points[0].x, r.cell->rect.left + 3);
    EXPECT_EQ(r.cell->GetTipText(), choice + "\r\n\r\nTip of the source");

    r.cell->SetText("ok");
    dc.Clear();
    r.cell->Draw(dc);
    EXPECT_EQ(r.cell->GetTipText(), "Tip of the source");

    // An editable cell in a list that frames editable cells gets a green frame.
    r.cell->SetEditable(true);
    r.row->style |= EdListModel::kFrameEditable;
    dc.Clear();
    r.cell->Draw(dc);
    const auto rects = dc.Calls("Rectangle");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1].pen.colour, qw::MakeRGB(0, 255, 0));
    EXPECT_TRUE(rects[1].brush.hollow);
}

TEST(IconCell, OnlyClickableIconsPassTheClick) {
    Row r;
    ELIconSubItem* icon = r.row->AddSubItem(std::make_unique<ELIconSubItem>(&r.source, r.row));
    EXPECT_FALSE(icon->Activate(r.list));
    EXPECT_TRUE(r.source.events.empty());
    icon->iconFlags |= ELIconSubItem::kClickable;
    EXPECT_TRUE(icon->Activate(r.list));
    EXPECT_EQ(r.source.events, (std::vector<paramtest::Owner::Event>{{2, 2, 0}}));
    EXPECT_FALSE(icon->IsSelectable());

    qw::RecordingContext dc;
    icon->Draw(dc);
    EXPECT_TRUE(dc.Calls().empty()); // not drawn yet
    icon->iconFlags |= ELIconSubItem::kDrawn;
    icon->iconIndex = 4;
    icon->Draw(dc);
    EXPECT_FALSE(dc.Calls("FillRect").empty());
}

TEST(ParameterRow, RowsGoneWithTheirListLeaveTheParameterSafe) {
    auto list = std::make_unique<EdListModel>();
    CreateList(*list);
    ELDouble p("P");
    p.flags |= ELDouble::Linkable;
    EdListRow* row = list->AddRow(0, "");
    p.BindListRow(row);
    EXPECT_EQ(row->caption, "P");
    ASSERT_NE(p.iconCell, nullptr);
    list.reset(); // the list goes first
    EXPECT_EQ(p.row, nullptr);
    EXPECT_EQ(p.iconCell, nullptr);
    EXPECT_EQ(p.views, nullptr);
    p.SetCalculatedValue(3.0); // touches no cell
    EXPECT_EQ(p.value, 3.0);

    // The other way round: the parameter goes first, the row stays usable.
    EdListModel list2;
    CreateList(list2);
    EdListRow* row2 = list2.AddRow(0, "");
    {
        ELDouble q("Q");
        q.BindListRow(row2);
    }
    auto* icon = dynamic_cast<ELIconSubItem*>(row2->GetSubItem(2));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->source, nullptr);
    EXPECT_FALSE(icon->Activate(list2));
}

} // namespace
