/*
 * Drives a TestTransmitter bound to loaded templates and shown in an EdListModel under a group
 * row, following the path from template entries to parameters, rows, cell edits, limit checks, the
 * object's veto, posted recalculation and connected results. The Design fixture loads templates,
 * binds the object to them, creates the list, adds a group row, attaches the object under it and
 * then expands the group, so parameters and rows exist when a test starts. Further tests cover a
 * second or null view, rows deleted by the list, refresh from the template, exact-name template
 * lookup, task notifications, and library links that report an earlier failing field.
 */
#include "../framework/flow_fixture.h"
#include "../framework/param_list_fixture.h"
#include "elements/char_stream.h"
#include "elements/library_object.h"
#include "elements/param_cells.h"
#include "elements/symbol_parser.h"
#include "test_transmitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using txtest::TestTransmitter;

// A design with one transmitter shown in a parameter list under a group row.
struct Design {
    // The object is bound to the templates before it is attached, so the template's parameters
    // exist when its rows are made; the group is expanded last so its rows are shown.
    Design() {
        txtest::LoadTemplates(templates);
        tx.BindTemplate(&templates);
        listtest::CreateList(list, &listHost);
        group = list.AddRow(0, "Transmitter");
        tx.AttachListView(group->id, &list);
        group->SetExpanded(true);
    }
    // Returns null when no child has the name or the child is not an ELVariable.
    EdListRow* RowOf(const std::string& name) {
        auto* p = dynamic_cast<ELVariable*>(tx.FindChild(name));
        return p ? p->row : nullptr;
    }
    // The editable text of a parameter is its row's sub-item 1.
    ELStringSubItem* CellOf(const std::string& name) {
        EdListRow* row = RowOf(name);
        return row ? dynamic_cast<ELStringSubItem*>(row->GetSubItem(1)) : nullptr;
    }
    // Captions of the rows the list currently shows, in display order.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (EdListRow* r : list.shownRows) out.push_back(r->caption);
        return out;
    }

    flowtest::FakeHost host; // first: the manager outlives its sources
    ELObjTemplateManager templates;
    listtest::FakeHost listHost;
    EdListModel list;
    TestTransmitter tx{&host.owner};
    EdListRow* group = nullptr;
};

// The four parameters the object declares get ids 1 to 4 and the four it lacks are created with
// 0x10001 to 0x10004, both in entry order, each tied to its template entry.
TEST(ModelObject, TemplateCreatesTheMissingParametersWithIdsInEntryOrder) {
    Design d;
    ASSERT_NE(d.tx.objectTemplate, nullptr);
    struct Expect {
        const char* name;
        int id;
    };
    for (const Expect& e : {Expect{"Frequency", 1}, Expect{"Power", 2}, Expect{"Bandwidth", 3},
                            Expect{"Modulation", 4}, Expect{"Deviation", 0x10001}, Expect{"Depth", 0x10002},
                            Expect{"Spacing", 0x10003}, Expect{"Calibration", 0x10004}}) {
        auto* p = dynamic_cast<ELVariable*>(d.tx.FindChild(e.name));
        ASSERT_NE(p, nullptr) << e.name;
        EXPECT_EQ(p->parameterId, e.id) << e.name;
        EXPECT_NE(p->templateEntry, nullptr) << e.name;
    }
    // The declared ones took their template's settings.
    EXPECT_EQ(d.tx.frequency.value, 868e6);
    EXPECT_EQ(d.tx.frequency.units, "Hz");
    EXPECT_EQ(d.tx.frequency.helpId, 301);
    EXPECT_EQ(d.tx.modulation.text, "FSK");
}

// The modulation choice selects which switched block of parameters is visible, and committing a
// new choice through its cell reshows the rows.
TEST(ModelObject, SwitchBlocksShowAndHideRowsWithTheChoice) {
    Design d;
    d.RowOf("Modulation")->SetExpanded(true);
    // FSK: its block under the modulation row; the step back puts the
    // bandwidth at the group's level; the hidden entry has a row never shown.
    EXPECT_EQ(d.Shown(), (std::vector<std::string>{"Transmitter", "Carrier frequency", "Output power",
                                                   "Modulation", "Deviation", "Occupied bandwidth"}));
    EXPECT_EQ(d.RowOf("Deviation")->parent, d.RowOf("Modulation"));
    EXPECT_EQ(d.RowOf("Bandwidth")->parent, d.group);
    // The last link of the block is the Calibration entry: it has a row with shown 0, is bound to
    // the variable, and holds the template value 1.0.
    const ELTemplateLink& hidden = *d.tx.blockLink->links.back();
    ASSERT_NE(hidden.row, nullptr);
    EXPECT_EQ(hidden.row->shown, 0);
    EXPECT_EQ(hidden.variable, d.tx.FindChild("Calibration")); // bound, with its template values
    EXPECT_EQ(dynamic_cast<ELDouble*>(hidden.variable)->value, 1.0);
    // The block link's first row index is the id of the Frequency row, the first row the object
    // made.
    EXPECT_EQ(d.tx.blockLink->FirstRowIndex(), d.RowOf("Frequency")->id);

    const int updatesBefore = d.tx.stateUpdates;
    // Committing "ASK" notifies the object with kModulation, raises its state-update count and
    // swaps Deviation for Depth.
    ASSERT_TRUE(d.CellOf("Modulation")->CommitText("ASK"));
    EXPECT_EQ(d.tx.notified, (std::vector<int>{TestTransmitter::kModulation}));
    EXPECT_GT(d.tx.stateUpdates, updatesBefore);
    EXPECT_EQ(d.Shown(), (std::vector<std::string>{"Transmitter", "Carrier frequency", "Output power",
                                                   "Modulation", "Depth", "Occupied bandwidth"}));

    // No block for OOK: the default block shows.
    ASSERT_TRUE(d.CellOf("Modulation")->CommitText("OOK"));
    EXPECT_EQ(d.Shown(), (std::vector<std::string>{"Transmitter", "Carrier frequency", "Output power",
                                                   "Modulation", "Spacing", "Occupied bandwidth"}));

    // Only the selected block's parameters are checked for definition.
    std::string messages;
    EXPECT_TRUE(d.tx.CheckParametersDefined(messages));
    EXPECT_EQ(messages, "");
}

// Follows one typed value from the key press on its cell to the sink connected to the computed
// wavelength.
TEST(ModelObject, ATypedValueTravelsThroughLimitsVetoAndRecalculationToTheResult) {
    Design d;
    flowtest::Journal journal;
    flowtest::Sink plot("plot", journal);
    // The plot sink's journal shows when the recalculated wavelength is passed on.
    YADataLink::Connect(&plot, &d.tx.wavelength);
    ELStringSubItem* cell = d.CellOf("Frequency");
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->IsEditable());
    EXPECT_NE(cell->EdListSubItem::flags & EdListSubItem::kDigitStartsEdit, 0u);

    // Type -> parse -> limits -> veto -> NotifyChanged -> recalculation -> result.
    d.list.MoveCursor(1, d.list.IndexOfShownRow(d.RowOf("Frequency")));
    // A digit key on a cell with kDigitStartsEdit opens one text editor, owned by that cell.
    d.list.OnKeyDown(qw::vk::Digit0 + 8, false); // opens the editor with the digit pending
    ASSERT_EQ(d.listHost.textEditors.size(), 1u);
    EXPECT_EQ(d.listHost.textEditors[0].owner, cell);
    ASSERT_TRUE(cell->CommitText("868.3M"));
    cell->EndEdit();
    // The value is kept unrounded at 868.3e6 while the cell shows the parameter's own short form.
    EXPECT_EQ(d.tx.frequency.value, 868.3e6);
    EXPECT_EQ(cell->text, " 868MHz"); // the parameter's own form, three digits
    EXPECT_EQ(d.tx.recomputes, 0);    // the change waits for the posted message
    // One Pump delivers the single posted message and runs one recompute.
    EXPECT_EQ(d.host.Pump(), 1);
    EXPECT_EQ(d.tx.recomputes, 1);
    // 299792458 / 868.3e6 = 0.34526 m.
    EXPECT_EQ(d.tx.wavelength.text, " 345mm");
    EXPECT_EQ(journal.Joined(), "plot");

    // Below the template's minimum: refused with a message at the cell.
    EXPECT_FALSE(cell->CommitText("0.5M"));
    ASSERT_FALSE(d.listHost.tips.empty());
    // The tip shows the refused value in the parameter's form and the template minimum it broke.
    EXPECT_EQ(d.listHost.tips.back().text,
              "500kHz is out of range: \"Carrier frequency\" must be >= 1.00MHz");
    EXPECT_EQ(d.tx.frequency.value, 868.3e6);
    EXPECT_EQ(cell->text, " 868MHz");

    // Within the limits but vetoed by the object: nothing changes, nothing runs.
    const std::uint32_t state = d.tx.frequency.flags;
    // 2.6 GHz passes the limits but the object vetoes it: the veto count is 1, value and flags
    // stay, and no message is posted.
    EXPECT_FALSE(cell->CommitText("2.6G"));
    EXPECT_EQ(d.tx.vetoes, 1);
    EXPECT_EQ(d.tx.frequency.value, 868.3e6);
    EXPECT_EQ(d.tx.frequency.flags, state);
    EXPECT_EQ(d.host.Pump(), 0);
    EXPECT_EQ(d.tx.recomputes, 1);
}

// Pending work and a full recalculation run first so the bandwidth starts at the program's value.
TEST(ModelObject, TheProgramForceLinksAnUnsuitableUserValue) {
    Design d;
    d.host.Pump();
    d.host.manager.RecalcAll(1);
    ELDouble& bw = d.tx.bandwidth;
    ELStringSubItem* cell = d.CellOf("Bandwidth");
    EXPECT_EQ(bw.value, 40e3); // twice the 20 kHz deviation
    // The icon index is 4 with the program's value, 5 once the user's 100 kHz is kept, and 6 once
    // 30 kHz falls below the 40 kHz needed, with 30 kHz kept as referenceValue and the colour
    // going from kUserColour to kForcedColour.
    EXPECT_EQ(bw.iconCell->iconIndex, 4);

    ASSERT_TRUE(cell->CommitText("100k"));
    d.host.Pump();
    EXPECT_EQ(bw.value, 100e3);
    EXPECT_EQ(bw.iconCell->iconIndex, 5);
    EXPECT_EQ(cell->textColour, ELDouble::kUserColour);

    ASSERT_TRUE(cell->CommitText("30k")); // less than the 40 kHz needed
    d.host.Pump();
    EXPECT_EQ(bw.value, 40e3);
    EXPECT_EQ(bw.referenceValue, 30e3);
    EXPECT_EQ(bw.iconCell->iconIndex, 6);
    EXPECT_EQ(cell->textColour, ELDouble::kForcedColour);

    // A click on the icon goes back to the program's value.
    ASSERT_TRUE(bw.iconCell->Activate(d.list));
    EXPECT_EQ(bw.iconCell->iconIndex, 4);
    EXPECT_EQ(cell->textColour, kListWindowText);
}

// A second AttachListView with another list is ignored: the first list stays and the other gets no
// rows; attaching null then detaches and clears each row link.
TEST(ModelObject, AttachingKeepsTheFirstViewAndDetachingRemovesTheRows) {
    Design d;
    EdListModel other;
    listtest::CreateList(other);
    d.tx.AttachListView(0, &other);
    EXPECT_EQ(d.tx.listView, &d.list);
    EXPECT_EQ(other.rows.Count(), 0);

    d.tx.AttachListView(0, nullptr);
    EXPECT_EQ(d.tx.listView, nullptr);
    EXPECT_EQ(d.group->children.Count(), 0);
    EXPECT_EQ(d.tx.frequency.row, nullptr);
    EXPECT_EQ(d.tx.frequency.views, nullptr);
    // The parameters still work without rows.
    d.tx.frequency.SetValue(433.92e6, 1);
    EXPECT_EQ(d.tx.frequency.value, 433.92e6);
}

// Deleting the group in the list takes the object's rows with it; after UpdateRows the parameters
// hold neither row nor icon cell, and a later value change still succeeds.
TEST(ModelObject, RowsThatTheListDeletedAreForgotten) {
    Design d;
    ASSERT_TRUE(d.list.DeleteRow(d.group)); // the object's rows go with their group
    d.list.UpdateRows();
    EXPECT_EQ(d.tx.frequency.row, nullptr);
    EXPECT_EQ(d.tx.frequency.iconCell, nullptr);
    ASSERT_TRUE(d.tx.modulation.SetTextValue("ASK", 1)); // the rows are looked at again
    d.tx.AttachListView(0, nullptr);
    EXPECT_EQ(d.list.rows.Count(), 0);
    // Attached again, the object builds fresh rows.
    d.tx.AttachListView(0, &d.list);
    EXPECT_NE(d.tx.frequency.row, nullptr);
    // Attached again with parent id 0, the new rows sit at the top level rather than under the
    // deleted group.
    EXPECT_EQ(d.tx.frequency.row->parent, nullptr);
}

// RefreshFromTemplate(0) restores the template's power of 10 and clears the UserValue flag that
// committing 15 set.
TEST(ModelObject, RefreshFromTemplateBringsTheDefaultsBack) {
    Design d;
    ASSERT_TRUE(d.CellOf("Power")->CommitText("15"));
    EXPECT_EQ(d.tx.power.value, 15.0);
    d.tx.RefreshFromTemplate(0);
    EXPECT_EQ(d.tx.power.value, 10.0);
    EXPECT_FALSE(d.tx.power.Has(ELDouble::UserValue));
}

// The two templates differ only in case; an object named "VCO" binds to the second, whose first
// entry is B.
TEST(ModelObject, TemplatesAreFoundByTheirExactName) {
    ELObjTemplateManager templates;
    ReadTemplateSource("template vco\n entry double A\n end\nend\ntemplate VCO\n entry double B\n end\nend\n",
                       templates);
    flowtest::FakeHost host;
    struct Plain : ELObject {
        using ELObject::ELObject;
    };
    Plain vco("VCO", &host.owner);
    vco.BindTemplate(&templates);
    ASSERT_NE(vco.objectTemplate, nullptr);
    EXPECT_EQ(vco.objectTemplate->head->name, "B");
    EXPECT_NE(vco.FindChild("B"), nullptr);

    // With no template named "PLL" there is no block link, attaching makes no rows, and the base
    // UpdateFromView gives 0 for 3 and 1 for -1.
    Plain none("PLL", &host.owner);
    none.BindTemplate(&templates);
    EXPECT_EQ(none.objectTemplate, nullptr);
    EXPECT_EQ(none.blockLink, nullptr);
    EdListModel list;
    listtest::CreateList(list);
    none.AttachListView(0, &list); // no rows, no failure
    EXPECT_EQ(list.rows.Count(), 0);
    EXPECT_EQ(none.UpdateFromView(3), 0); // the base refuses every change
    EXPECT_EQ(none.UpdateFromView(-1), 1);
}

// With the entry's task and expand masks at 0x4, visiting with mask 0x4 marks and expands the
// Modulation row, and kNotifyTaskEnded clears the mark and the parameter's task state.
TEST(ModelObject, TaskNotificationsMarkAndExpandRows) {
    Design d;
    ELTemplate* entry = d.tx.modulation.templateEntry;
    entry->taskMask = 0x4;
    entry->expandMask = 0x4;
    d.tx.VisitTree(ELVariable::kNotifyTaskMark, 0x4);
    d.tx.VisitTree(ELVariable::kNotifyTaskExpand, 0x4);
    EdListRow* row = d.RowOf("Modulation");
    EXPECT_NE(row->state & EdListRow::kTaskMark, 0u);
    EXPECT_TRUE(row->IsExpanded());
    d.tx.VisitTree(ELVariable::kNotifyTaskEnded, 0);
    EXPECT_EQ(row->state & EdListRow::kTaskMark, 0u);
    EXPECT_EQ(d.tx.modulation.taskState, 0u);
}

// The library text defines only B, so applying the links fails because of A even though B, handled
// later, succeeds and takes the value 2.
TEST(LibraryLinks, AnEarlierFailingFieldIsNotHiddenByALaterGoodOne) {
    ELObjTemplateManager templates;
    ReadTemplateSource(
        "template L\n entry double A\n  library A\n end\n entry double B\n  library B\n end\nend\n",
        templates);
    LibraryObject object("L");
    object.BindTemplate(templates.Find("L"));
    const std::string text = "B = 2\n";
    CharStream stream(text);
    SymbolParser parser(stream);
    parser.SkipCR();
    parser.ParseStatements();
    std::string messages;
    EXPECT_FALSE(object.links->ApplyLibrary(parser, messages)); // A is missing, B (the last) is fine
    EXPECT_NE(messages.find("A"), std::string::npos);
    double b = 0;
    EXPECT_TRUE(object.GetDouble("B", b));
    EXPECT_EQ(b, 2.0);
}

} // namespace
