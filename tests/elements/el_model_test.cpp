/*
 * Exercises the ELModel choice parameter through its public fields and calls: option lists built
 * by SetOptions, id tables from SetIdTable, selection by id, text and index, the owner's veto of a
 * user's choice, view events, variables made from template entries, and the binary record that the
 * one Serialize call writes into an empty Archive or reads from one built over bytes. The Owner
 * and View doubles from the shared test support record notifications, updates and refreshes, so a
 * test can check what the model told them. Tests set flags directly before calling the method
 * under test, so the order of flag changes and calls within a test matters.
 */
#include "elements/el_model.h"
#include "elements/object_templates.h"
#include "elements/param_cells.h"
#include "framework/param_list.h"
#include "param_test_support.h"
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using paramtest::Owner;
using paramtest::View;

// Builds an id table of CStringWithID entries in the order given, keeping duplicate ids, which the
// selection test relies on.
std::vector<CStringWithID> Table(std::initializer_list<std::pair<int, const char*>> entries) {
    std::vector<CStringWithID> out;
    for (const auto& [id, text] : entries) out.push_back({id, text});
    return out;
}

// With ListMode, WithNone and WithCustom set, SetOptions puts the extra entries ahead of the given
// list and looks up the current text in the combined list, so "b" lands at index 3 after none,
// custom and a.
TEST(ChoiceParameter, OptionsGetNoneIdealAndCustomInFrontAndKeepTheCurrentText) {
    ELModel m("Filter");
    View view;
    m.AttachView(&view);
    m.flags = ELModel::ListMode | ELModel::WithNone | ELModel::WithCustom;
    m.text = "b";
    // Taken after AttachView, so only the SetOptions call is measured; a text that is still in the
    // list causes no refresh.
    const int refreshes = view.refreshes;
    const std::vector<std::string> list = {"a", "b"};
    m.SetOptions(&list, 1);
    EXPECT_EQ(m.options, (std::vector<std::string>{"none", "custom", "a", "b"}));
    EXPECT_EQ(m.selectedIndex, 3);
    EXPECT_EQ(view.refreshes, refreshes); // nothing redrawn

    // Adding WithIdeal inserts "ideal" between "none" and "custom"; "gone" is in neither list, so
    // the text falls back to "none" and the view is told.
    m.flags |= ELModel::WithIdeal;
    m.text = "gone";
    m.SetOptions(&list, 1);
    EXPECT_EQ(m.options, (std::vector<std::string>{"none", "ideal", "custom", "a", "b"}));
    EXPECT_EQ(m.text, "none");
    EXPECT_EQ(view.text, "none");
    // SelectIdeal moves to the ideal entry, index 1 in the five-entry list.
    m.SelectIdeal(1);
    EXPECT_EQ(m.selectedIndex, 1);

    // With only ListMode left and a null list the text is emptied and GetEditKind gives 2, while
    // the free-text String variable further down gives 1.
    m.flags = ELModel::ListMode;
    m.SetOptions(nullptr, 1);
    EXPECT_EQ(m.text, "");
    EXPECT_EQ(m.GetEditKind(), 2);
}

// Covers an id-mode choice whose owner is told of changes by parameter id 5.
TEST(ChoiceParameter, SelectionByIdTextAndIndex) {
    Owner owner;
    ELModel m("Mode");
    m.owner = &owner;
    m.parameterId = 5;
    // Id 5 appears twice, and SetIdTable with initial id 5 picks the later entry, index 2; three
    // entries make the choice Editable.
    const auto table = Table({{5, "FSK"}, {7, "ASK"}, {5, "GFSK"}});
    m.SetIdTable(table.data(), 3, 5);
    EXPECT_EQ(m.selectedIndex, 2); // the last entry with the id
    EXPECT_EQ(m.text, "GFSK");
    EXPECT_TRUE(m.Has(ELModel::Editable));

    EXPECT_EQ(m.SelectId(7), 1);
    EXPECT_EQ(m.text, "ASK");
    EXPECT_EQ(m.GetSelectedId(), 7);
    // An unknown id returns 0 and leaves the "ASK" selection.
    EXPECT_EQ(m.SelectId(9), 0);
    EXPECT_EQ(m.SelectText("FSK", 1), 1);
    EXPECT_EQ(m.selectedIndex, 0);
    // A text not in the table returns 0 and keeps the "FSK" just selected.
    EXPECT_EQ(m.SelectText("OOK", 1), 0);
    EXPECT_EQ(m.text, "FSK");
    EXPECT_EQ(m.FindText("GFSK"), 2);

    // Indexes -1 and 3 are out of range for three entries: they return 0, clear UserChoice and
    // keep selectedIndex at 0.
    m.flags |= ELModel::UserChoice;
    EXPECT_EQ(m.SelectIndex(-1, 1), 0);
    EXPECT_FALSE(m.Has(ELModel::UserChoice)); // cleared, nothing else
    m.flags |= ELModel::UserChoice;
    EXPECT_EQ(m.SelectIndex(3, 1), 0);
    EXPECT_FALSE(m.Has(ELModel::UserChoice));
    EXPECT_EQ(m.selectedIndex, 0);

    // A controlling choice announces every selection in id mode.
    m.SetModifiedMark(1);
    // With the modified mark set, selecting index 1 returns 1 and sends the owner exactly one
    // notification, {5, 1, 0}.
    EXPECT_EQ(m.SelectIndex(1, 1), 1);
    EXPECT_EQ(owner.notifies, (std::vector<Owner::Event>{{5, 1, 0}}));

    // A one-entry table leaves nothing to switch to, so Editable stays clear.
    ELModel one("One");
    const auto single = Table({{1, "only"}});
    one.SetIdTable(single.data(), 1, 1);
    EXPECT_FALSE(one.Has(ELModel::Editable)); // nothing to choose
}

// RemoveId looks entries up by id, not by position, keeps the selected entry, and the selection
// follows its entry when others are removed.
TEST(ChoiceParameter, RemoveIdComparesIdsAndKeepsTheSelectionOnItsEntry) {
    ELModel m("Model");
    const auto table = Table({{5, "a"}, {7, "b"}, {9, "c"}});
    m.SetIdTable(table.data(), 3, 7); // index 1
    EXPECT_EQ(m.RemoveId(7), 0);      // the selected entry stays
    EXPECT_EQ(m.RemoveId(1), 0);      // no entry has id 1 (the selected index is 1)
    // Removing id 5 shifts the entries down, yet id 7 and text "b" stay selected.
    EXPECT_EQ(m.RemoveId(5), 1);
    EXPECT_EQ(m.idTable.size, 2);
    EXPECT_EQ(m.GetSelectedId(), 7);
    EXPECT_EQ(m.text, "b");
    EXPECT_EQ(m.RemoveId(9), 1);
    EXPECT_EQ(m.RemoveId(7), 0); // one entry left
    EXPECT_EQ(m.GetSelectedId(), 7);
}

// The owner's accept flag decides whether a typed choice stands, and the view double's Type
// returns whether the text was taken.
TEST(ChoiceParameter, TheUsersChoiceAsksTheOwnerAndARefusalRestores) {
    Owner owner;
    ELModel m("Mode");
    m.owner = &owner;
    m.parameterId = 2;
    m.flags = ELModel::Linkable;
    const auto table = Table({{1, "A"}, {2, "B"}, {3, "C"}});
    m.SetIdTable(table.data(), 3, 1);
    m.SetModifiedMark(1);
    View view;
    m.AttachView(&view);

    // Typing "B" selects id 2, sets UserChoice and Unlinked, stores "B" and 2 as userText and
    // userId, calls the owner's update with parameter id 2, and gives icon index 5.
    EXPECT_TRUE(view.Type("B"));
    EXPECT_EQ(m.GetSelectedId(), 2);
    EXPECT_TRUE(m.Has(ELModel::UserChoice | ELModel::Unlinked));
    EXPECT_EQ(m.userText, "B");
    EXPECT_EQ(m.userId, 2);
    EXPECT_EQ(m.GetIconIndex(), 5);
    EXPECT_EQ(owner.updates, (std::vector<int>{2}));

    // With the owner refusing, typing "C" returns false and the model returns to "B" with
    // UserChoice still set.
    owner.accept = false;
    owner.notifies.clear();
    EXPECT_FALSE(view.Type("C"));
    EXPECT_EQ(m.GetSelectedId(), 2);
    EXPECT_EQ(m.text, "B");
    EXPECT_TRUE(m.Has(ELModel::UserChoice));
    // Told of the new choice, then again of the old one after the refusal.
    EXPECT_EQ(owner.notifies.size(), 2u);

    // The program's choice force-links a user's choice it cannot use.
    owner.accept = true;
    // Id 9 is not in the table: the call returns 0 and the shown text stays "B" while the icon
    // index becomes 6.
    EXPECT_EQ(m.SetCalculatedChoice(9), 0);
    EXPECT_EQ(m.GetIconIndex(), 6);
    EXPECT_EQ(m.text, "B");
    EXPECT_EQ(m.HandleViewEvent(2, 2, 0), 1); // a click leaves a force-linked choice
    EXPECT_EQ(m.GetIconIndex(), 6);
    EXPECT_EQ(m.HandleViewEvent(1, 1, qw::vk::Home), 1); // Home reverts it
    EXPECT_EQ(m.GetIconIndex(), 4);
    // Once reverted to icon 4, a calculated id that is in the table is applied: 3 returns 1, shows
    // "C" and leaves the icon at 4.
    EXPECT_EQ(m.SetCalculatedChoice(3), 1);
    EXPECT_EQ(m.text, "C");
    EXPECT_EQ(m.GetIconIndex(), 4);
}

// Prior and Next step the id-mode selection by one entry and return 1 only when it moved, marking
// the result as the user's choice.
TEST(ChoiceParameter, PageKeysStepAndStopAtTheEnds) {
    Owner owner;
    ELModel m("Mode");
    m.owner = &owner;
    const auto table = Table({{1, "A"}, {2, "B"}});
    m.SetIdTable(table.data(), 2, 1);
    EXPECT_EQ(m.HandleViewEvent(1, 1, qw::vk::Prior), 0); // before the first
    EXPECT_EQ(m.HandleViewEvent(1, 1, qw::vk::Next), 1);
    EXPECT_EQ(m.text, "B");
    EXPECT_TRUE(m.Has(ELModel::UserChoice));
    EXPECT_EQ(m.HandleViewEvent(1, 1, qw::vk::Next), 0); // the last: the choice stays
    EXPECT_EQ(m.text, "B");
    // Keys other than the page keys are not handled and return 0.
    EXPECT_EQ(m.HandleViewEvent(1, 1, 'X'), 0);
}

// Check1 starts at icon 3 and a click turns it to 2; the two clicks send the owner {4, 2, 0} and
// then {4, 1, 0}, and with Check2 instead a click sends {4, 4, 0} and leaves icon 0.
TEST(ChoiceParameter, CheckIconsTellTheOwner) {
    Owner owner;
    ELModel m("Opt");
    m.owner = &owner;
    m.parameterId = 4;
    m.flags = ELModel::Check1;
    EXPECT_EQ(m.GetIconIndex(), 3);
    m.HandleViewEvent(2, 2, 0);
    EXPECT_EQ(m.GetIconIndex(), 2);
    m.HandleViewEvent(2, 2, 0);
    EXPECT_EQ(owner.events, (std::vector<Owner::Event>{{4, 2, 0}, {4, 1, 0}}));
    m.flags = ELModel::Check2;
    m.HandleViewEvent(2, 2, 0);
    EXPECT_EQ(owner.events.back(), (Owner::Event{4, 4, 0}));
    EXPECT_EQ(m.GetIconIndex(), 0);
}

// ELTemplate::CreateVariable builds an ELModel for Options, Selector and String entries, each
// checked in turn.
TEST(ChoiceParameter, TemplateEntriesFillTheTable) {
    Owner owner;
    ELTemplate options;
    options.type = ELTemplate::Options;
    options.name = "Bands";
    // Mask 2 drops bits 1 and 4 (1 & 2 = 0, 4 & 2 = 0), so only "any" and "two" form the table and
    // default index 1 selects "two".
    options.optionMask = 2;
    options.defaultValue = 1;
    const std::pair<std::uint32_t, const char*> opts[] = {{0, "any"}, {1, "one"}, {2, "two"}, {4, "four"}};
    for (const auto& [bit, text] : opts) {
        auto* o = new ELOption;
        o->bit = bit;
        o->text = text;
        options.options.Append(o);
    }
    std::unique_ptr<ELVariable> v = options.CreateVariable(&owner);
    auto* m = dynamic_cast<ELModel*>(v.get());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->idTable.size, 2); // bit 0 under every filter, and bit 2
    EXPECT_EQ(m->text, "two");     // default index 1
    EXPECT_TRUE(m->Has(ELModel::IdMode | ELModel::Editable));
    // Filter 4 drops the bit-2 entry (2 & 4 = 0), so the selection falls back to the first
    // remaining entry.
    m->SetOptionFilter(4);
    EXPECT_EQ(m->text, "any"); // "two" is filtered out

    ELTemplate selector;
    selector.type = ELTemplate::Selector;
    selector.name = "Model";
    // A Selector's default is an id, 20, not an index, so "m20" is selected.
    selector.defaultValue = 20;
    for (int id : {10, 20, 30}) {
        auto* s = new ELSelection;
        s->id = id;
        s->text = "m" + std::to_string(id);
        selector.selections.Append(s);
    }
    v = selector.CreateVariable(&owner);
    m = dynamic_cast<ELModel*>(v.get());
    EXPECT_EQ(m->text, "m20");
    EXPECT_EQ(m->GetSelectedId(), 20);

    ELTemplate str;
    str.type = ELTemplate::String;
    str.name = "Note";
    v = str.CreateVariable(&owner);
    m = dynamic_cast<ELModel*>(v.get());
    std::string messages;
    // An empty String variable fails CheckDefined and appends a message naming it; once it has
    // text it passes.
    EXPECT_FALSE(m->CheckDefined(messages));
    EXPECT_EQ(messages, "Variable \"Note\" must be defined\n");
    m->text = "written";
    EXPECT_TRUE(m->CheckDefined(messages));
    EXPECT_EQ(m->GetEditKind(), 1); // free text
}

TEST(ChoiceParameter, InfoTextsForLinksAndHelp) {
    ELTemplate e;
    e.type = ELTemplate::Selector;
    ELModel m("Mode");
    m.templateEntry = &e;
    m.flags = ELModel::HelpIcon;
    m.label = "Receiver mode";
    EXPECT_EQ(m.GetInfoText(2), "Help Icon: click for Help on \"Receiver mode\"");
    m.flags = ELModel::Linkable | ELModel::UserChoice;
    EXPECT_EQ(m.GetInfoText(2),
              "Force Linked Icon: Indicates user value entered but unsuitable, program default value used");
    e.iconTip = "Own tip";
    EXPECT_EQ(m.GetInfoText(2), "Own tip");
    EXPECT_EQ(m.HasInfoText(1), 0);
}

// --- The design-file record ---------------------------------------------------

TEST(ChoiceParameterRecord, RoundTripFixedBytesAndVersionOne) {
    // Writes a list-mode record with "y" selected and help id 3, compares it with the exact bytes,
    // then reads it into a fresh model of the same name.
    ELModel m("F");
    m.flags = ELModel::ListMode;
    const std::vector<std::string> list = {"x", "y"};
    m.SetOptions(&list, 0);
    m.SelectText("y", 0);
    m.helpId = 3;
    qw::Archive out;
    m.Serialize(out);
    const std::vector<std::uint8_t> expected = {
        0x02, 0x00,                                   // version 2
        0x01, 0x00, 0x00, 0x00,                       // list mode
        0x01, 'y',  0x01, 'F',                        // selected text, then the name
        0x01, 0x00, 0x00, 0x00,                       // selected index 1
        0x03, 0x00, 0x00, 0x00,                       // help id
        0x02, 0x00, 0x00, 0x00, 0x01, 'x', 0x01, 'y', // the options
        0x00, 0x00, 0x00, 0x00,                       // an empty array
    };
    EXPECT_EQ(out.Bytes(), expected);

    ELModel q("F");
    qw::Archive in(out.Bytes());
    q.Serialize(in);
    EXPECT_EQ(q.options, list);
    EXPECT_EQ(q.text, "y");
    EXPECT_EQ(q.selectedIndex, 1);
    EXPECT_EQ(q.helpId, 3);

    // Version 1 has no array: the parameter's own stays.
    auto v1 = out.Bytes();
    // Setting the version byte to 1 and dropping the last four bytes, the empty array's count,
    // turns the record into a version-1 one.
    v1[0] = 0x01;
    v1.resize(v1.size() - 4);
    ELModel r("F");
    r.optionArray = {"kept"};
    qw::Archive in1(v1);
    r.Serialize(in1);
    EXPECT_EQ(r.optionArray, (std::vector<std::string>{"kept"}));
}

TEST(ChoiceParameterRecord, RefusesRenamesAndBringsAStaleIndexBackInRange) {
    ELModel m("Mode");
    m.flags = ELModel::ListMode;
    const std::vector<std::string> list = {"a", "b", "c"};
    m.SetOptions(&list, 0);
    m.SelectText("c", 0);
    qw::Archive out;
    m.Serialize(out);

    ELModel other("Filter");
    qw::Archive in(out.Bytes());
    // The record names "Mode", so reading it into a model named "Filter" throws ArchiveError.
    EXPECT_THROW(other.Serialize(in), qw::ArchiveError);

    // The record's text is gone from a shorter list: the index must not point past it.
    auto bytes = out.Bytes();
    ELModel q("Mode");
    qw::Archive in2(bytes);
    q.Serialize(in2);
    EXPECT_EQ(q.selectedIndex, 2);
    const std::vector<std::string> shorter = {"a"};
    q.options = shorter;
    qw::Archive again;
    q.Serialize(again); // records text "c" and index 2 over one option
    ELModel r("Mode");
    qw::Archive in3(again.Bytes());
    // The stored pair is text "c" with index 2 over a one-option list, so reading keeps the text
    // but must pull the index back to 0.
    r.Serialize(in3);
    EXPECT_EQ(r.text, "c"); // the stored text is shown
    EXPECT_EQ(r.selectedIndex, 0);
    EXPECT_EQ(r.GetSelectedId(), -1); // list mode: no ids

    // A choice whose entries its owner builds (an id table) has none yet
    // while it is read: the stored index stands, so the record reads back
    // as it was written.
    ELModel ids("Demodulator");
    const CStringWithID entries[] = {{1, "Slicer"}, {2, "Correlator"}};
    // Initial id 2 selects index 1; the fresh model reads the record without any table of its own,
    // keeps index 1 and writes identical bytes.
    ids.SetIdTable(entries, 2, 2);
    qw::Archive idOut;
    ids.Serialize(idOut);
    ELModel fresh("Demodulator");
    qw::Archive idIn(idOut.Bytes());
    fresh.Serialize(idIn);
    EXPECT_EQ(fresh.selectedIndex, 1);
    qw::Archive idAgain;
    fresh.Serialize(idAgain);
    EXPECT_EQ(idAgain.Bytes(), idOut.Bytes());

    auto truncated = out.Bytes();
    // Nine bytes stop inside the name field (2 for the version, 4 for flags, 2 for text "c"), so
    // reading throws ArchiveError.
    truncated.resize(9);
    ELModel s("Mode");
    qw::Archive in4(truncated);
    EXPECT_THROW(s.Serialize(in4), qw::ArchiveError);
}

} // namespace

// A version above the newest is refused before any field is applied: the target keeps its own list
// and the text "x".
TEST(ChoiceParameterRecord, ANewerVersionIsRefusedAndLeavesTheChoiceAlone) {
    ELModel m("Mode");
    m.flags = ELModel::ListMode;
    const std::vector<std::string> list = {"a", "b"};
    m.SetOptions(&list, 0);
    m.SelectText("b", 0);
    qw::Archive out;
    m.Serialize(out);
    auto newer = out.Bytes();
    newer[0] = 0x03; // one past the newest version

    ELModel target("Mode");
    target.flags = ELModel::ListMode;
    const std::vector<std::string> own = {"x"};
    target.SetOptions(&own, 0);
    qw::Archive in(newer);
    EXPECT_THROW(target.Serialize(in), qw::ArchiveError);
    EXPECT_EQ(target.options, own);
    EXPECT_EQ(target.text, "x");
}
