/*
 * Tests the numeric parameter ELDouble: its link and override states with their icons and colours,
 * owner refusals, limit checks and their messages, stepping, engineering display and parsing,
 * keys, icon clicks, menus, property pages, template and library set-up, and its design-file
 * record. Most tests point a parameter at an Owner that records update calls and events and can
 * refuse them, and type text through an attached View that records messages. Inside a test the
 * steps run in order, each starting from the flags and values the previous call left. The record
 * tests write with qwtest::StoredBytes, read back through qw::Archive, and expect damaged input to
 * throw ArchiveError while the read fields stay as they were.
 */
#include "elements/el_double.h"
#include "elements/object_templates.h"
#include "elements/param_cells.h"
#include "elements/param_value.h"
#include "framework/eng_numbers.h"
#include "framework/param_list.h"
#include "param_test_support.h"
#include "platform/archive.h"
#include "platform/ui_services.h"
#include "support/stored_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using paramtest::Owner;
using paramtest::View;

// The text colour expected while a user value is in force, and after a library value is
// overridden.
constexpr std::uint32_t kBlue = 0xFF0000; // 0x00BBGGRR
// The text colour expected once a calculated value has replaced the user's value.
constexpr std::uint32_t kRed = 0x0000FF;

// A numeric parameter shown in a list row, with its owner.
struct Shown {
    // Binds the parameter to a fresh list row so the tests can read its icon and the text colour
    // of column 1, held in cell.
    Shown() {
        list.Create(qw::Font{"DejaVu Sans", -11}, 6, 17);
        p.name = "Freq";
        p.owner = &owner;
        p.parameterId = 3;
        row = list.AddRow(0, "");
        p.BindListRow(row);
        cell = dynamic_cast<ELStringSubItem*>(row->GetSubItem(1));
    }
    // Members are built in declaration order and destroyed in reverse, so list and owner outlive
    // p, which holds pointers to both.
    EdListModel list;
    Owner owner;
    ELDouble p;
    EdListRow* row;
    ELStringSubItem* cell;
};

// Walks one full cycle: linked, user value entered, user value displaced by a calculation,
// restored, then reverted to linked. Each state is checked by icon index, text colour and the
// values kept.
TEST(NumericParameter, LinkStatesCycleWithIconsColoursAndTheKeptUserValue) {
    Shown s;
    ELDouble& p = s.p;
    // Linkable is what lets SetCalculatedValue change the value; the default-constructed parameter
    // at the end of this test keeps its own.
    p.flags |= ELDouble::Linkable | ELDouble::Editable;
    p.units = "Hz";
    p.SetCalculatedValue(1000.0);
    EXPECT_EQ(p.iconCell->iconIndex, 4); // linked
    EXPECT_EQ(s.cell->textColour, kListWindowText);
    EXPECT_EQ(p.GetInfoText(2), ""); // no template entry: no tips

    // Once the owner accepts, EnterValue returns 1, the owner records an update for id 3, and
    // referenceValue keeps the typed 2000 for later restoring.
    ASSERT_EQ(p.EnterValue(2000.0, 1, 1), 1);
    EXPECT_EQ(s.owner.updates, (std::vector<int>{3}));
    EXPECT_TRUE(p.Has(ELDouble::UserValue | ELDouble::Unlinked));
    EXPECT_EQ(p.iconCell->iconIndex, 5);
    EXPECT_EQ(s.cell->textColour, kBlue);
    EXPECT_EQ(p.referenceValue, 2000.0);

    // The calculated 1500 replaces value, but referenceValue still holds 2000, which is what
    // RestoreUserValue brings back.
    p.SetCalculatedValue(1500.0); // the program finds the user value unsuitable
    EXPECT_EQ(p.value, 1500.0);
    EXPECT_EQ(p.referenceValue, 2000.0);
    EXPECT_EQ(p.iconCell->iconIndex, 6);
    EXPECT_EQ(s.cell->textColour, kRed);

    // The update count stays at 1, so restoring makes no call to the owner.
    p.RestoreUserValue(); // suitable again, without asking the owner
    EXPECT_EQ(p.value, 2000.0);
    EXPECT_EQ(p.iconCell->iconIndex, 5);
    EXPECT_EQ(s.cell->textColour, kBlue);
    EXPECT_EQ(s.owner.updates.size(), 1u);

    // Reverting notifies the owner (the count goes to 2) and resets the icon and colour, but value
    // stays 2000 until a calculation arrives.
    p.RevertToLinked(1);
    EXPECT_EQ(p.iconCell->iconIndex, 4);
    EXPECT_EQ(s.cell->textColour, kListWindowText);
    EXPECT_EQ(p.value, 2000.0); // until the owner's next recalculation
    EXPECT_EQ(s.owner.updates.size(), 2u);

    // A parameter that is not linkable ignores the program's value.
    ELDouble plain;
    // A default-constructed parameter is not linkable, so the calculated 9.0 is ignored and 7.0
    // stays.
    plain.SetValue(7.0, 0);
    plain.SetCalculatedValue(9.0);
    EXPECT_EQ(plain.value, 7.0);
}

// A refused EnterValue must leave flags, value, referenceValue and text exactly as before,
// including the "Not Used" state set just above.
TEST(NumericParameter, AnOwnerThatRefusesLeavesNoTrace) {
    Owner owner;
    owner.accept = false;
    ELDouble p("Power");
    p.owner = &owner;
    p.parameterId = 2;
    p.flags |= ELDouble::Linkable | ELDouble::Optional;
    p.SetValue(10.0, 1);
    // Puts the optional parameter into its not-used state, whose text the refused entry must not
    // replace.
    p.SetNotUsed(1, 0, 0);
    const std::uint32_t flags = p.flags;
    const std::string text = p.text;
    // EnterValue returns 0 when the owner refuses.
    EXPECT_EQ(p.EnterValue(20.0, 1, 1), 0);
    EXPECT_EQ(p.flags, flags);
    EXPECT_EQ(p.value, 10.0);
    EXPECT_EQ(p.referenceValue, 0.0);
    EXPECT_EQ(p.text, text);
    EXPECT_EQ(text, "Not Used");

    // The same value again without asking: no state bit moves.
    Owner yes;
    ELDouble q("Q");
    q.owner = &yes;
    q.SetValue(5.0, 1);
    const std::uint32_t before = q.flags;
    // Entering the value already held, with the last argument 0, returns 1 but sets no flag and
    // sends no update.
    EXPECT_EQ(q.EnterValue(5.0, 1, 0), 1);
    EXPECT_EQ(q.flags, before);
    EXPECT_TRUE(yes.updates.empty());
}

// CheckLimits clamps the number passed in, returns whether it passed, and reports a refusal to the
// attached view. The message names the number, the parameter's label (or its name) and the broken
// rule.
TEST(NumericParameter, LimitsRoundIntegersAndTellTheEditingView) {
    ELDouble p("Frequency");
    p.flags = ELDouble::MinInclusive; // plain form: bounds read "1.00"
    p.minimum = 1.0;
    View view;
    p.AttachView(&view);
    // With both kCommitting and kEditorOpen set, a refusal arrives split into a title and the
    // editor hint; with kEditorOpen cleared, further down, the whole text arrives with an empty
    // title.
    view.flags |= ELStringView::kCommitting | ELStringView::kEditorOpen;

    double x = 0.5;
    // 0.5 is below the inclusive minimum 1.0, so the call returns false and writes 1.0 back into
    // x.
    EXPECT_FALSE(p.CheckLimits(x));
    EXPECT_EQ(x, 1.0);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].kind, 3);
    // The number refused, the parameter and its rule.
    EXPECT_EQ(view.messages[0].title, "0.500 is out of range: \"Frequency\" must be >= 1.00");
    EXPECT_EQ(view.messages[0].text, "Enter valid data or press ESC");
    x = 1.0;
    // A value that passes asks the view to hide its message, so hides becomes 1.
    EXPECT_TRUE(p.CheckLimits(x));
    EXPECT_EQ(view.hides, 1);

    // Without an open editor the message is the text itself.
    view.flags &= ~ELStringView::kEditorOpen;
    // Under MinExclusive, 1.0 equal to the minimum fails the strict test.
    p.flags = ELDouble::MinExclusive;
    x = 1.0;
    EXPECT_FALSE(p.CheckLimits(x));
    EXPECT_EQ(view.messages.back().title, "");
    EXPECT_EQ(view.messages.back().text, "1.00 is out of range: \"Frequency\" must be > 1.00");

    // An integer parameter rounds first: 2.5 -> 3, 0.5 -> 1, both >= 1.
    p.flags = ELDouble::Integer | ELDouble::MinInclusive;
    // Integer rounds with floor(x + 0.5) before comparing: 2.5 becomes 3 and 0.5 becomes 1, so
    // both pass the >= 1 bound.
    for (double in : {2.5, 0.5}) {
        double v = in;
        EXPECT_TRUE(p.CheckLimits(v)) << in;
        EXPECT_EQ(v, std::floor(in + 0.5));
    }
    // With both maximum flags set, 10.0 passes <= but fails <, and the message quotes the < rule.
    // label, set next, replaces the name in the message.
    p.flags = ELDouble::MaxInclusive | ELDouble::MaxExclusive;
    p.maximum = 10.0;
    p.label = "Level";
    x = 10.0;
    EXPECT_FALSE(p.CheckLimits(x)); // <= passes, < fails
    EXPECT_EQ(view.messages.back().text, "10.0 is out of range: \"Level\" must be < 10.0");
}

// Step moves through the discrete list while the parameter is not overridden, and by
// incrementMethod once it is or when it has no list.
TEST(NumericParameter, StepsThroughListsAndByIncrementMethod) {
    Owner owner;
    ELDouble p("P");
    p.owner = &owner;
    p.flags = 0;
    const double entries[] = {1.0, 2.0, 5.0};
    // Worked cases: 2.0 up goes to the next entry, 5.0; 5.0 up is already the largest and stays;
    // 1.5, not an entry, goes down to 1.0.
    p.SetDiscreteArray(3, entries);
    struct ListCase {
        double from;
        bool up;
        double to;
    };
    for (const ListCase& c :
         {ListCase{2.0, true, 5.0}, ListCase{5.0, true, 5.0}, ListCase{1.5, false, 1.0}}) {
        p.SetValue(c.from, 0);
        p.Step(c.up);
        EXPECT_EQ(p.value, c.to) << c.from;
    }
    // Overridden: the increment method applies instead (multiply by 1.1f).
    p.flags |= ELDouble::Unlinked;
    p.SetValue(5.0, 0);
    p.Step(true);
    EXPECT_DOUBLE_EQ(p.value, 5.0 * static_cast<double>(1.1f));

    // Multiply on a negative value: up moves towards zero.
    ELDouble m("M");
    m.flags = 0;
    m.SetValue(-10.0, 0);
    // On a negative value, up divides by the factor: -10 / 1.1f is about -9.09, towards zero; down
    // multiplies, giving about -11.
    m.Step(true);
    EXPECT_DOUBLE_EQ(m.value, -10.0 / static_cast<double>(1.1f)); // about -9.09
    m.SetValue(-10.0, 0);
    m.Step(false);
    EXPECT_DOUBLE_EQ(m.value, -10.0 * static_cast<double>(1.1f)); // about -11

    // Add with snapping to multiples of 0.5: 1.2 -> 1.5 -> 2.0, and down 2.0 -> 1.5.
    ELDouble a("A");
    // SnapStep with StepAdd moves to the next multiple of addStep: 1.2 up gives 1.5, not 1.7; then
    // 1.5 gives 2.0; and 2.0 down gives 1.5.
    a.flags = ELDouble::SnapStep;
    a.incrementMethod = ELDouble::StepAdd;
    a.addStep = 0.5f;
    a.SetValue(1.2, 0);
    a.Step(true);
    EXPECT_DOUBLE_EQ(a.value, 1.5);
    a.Step(true);
    EXPECT_DOUBLE_EQ(a.value, 2.0);
    a.Step(false);
    EXPECT_DOUBLE_EQ(a.value, 1.5);
    // With SnapStep cleared, a step is a plain subtraction: 1.5 - 0.5 = 1.0.
    a.flags = 0;
    a.Step(false);
    EXPECT_DOUBLE_EQ(a.value, 1.0); // unsnapped: minus the step

    // Series steps, refused by a limit.
    ELDouble e("E");
    // The E12 step moves to the next series value. From 4.7 that is 5.6, above the inclusive
    // maximum 5.0, so the step is refused and 4.7 stays rather than being clamped.
    e.flags = ELDouble::MaxInclusive;
    e.maximum = 5.0;
    e.incrementMethod = ELDouble::StepE12;
    e.SetValue(3.3, 0);
    e.Step(true);
    EXPECT_DOUBLE_EQ(e.value, 3.9); // the next E12 value
    e.SetValue(4.7, 0);
    e.Step(true); // 5.6 breaks the limit
    EXPECT_DOUBLE_EQ(e.value, 4.7);
}

// GetUnitText puts the prefix for the value's magnitude before the units. For example 868.3e6 has
// log10 of about 8.94, divided by 3 about 2.98, floor 2, hence M.
TEST(NumericParameter, UnitColumnFollowsTheMagnitudeWithSmartExponents) {
    ELDouble p("F");
    p.units = "Hz";
    struct Case {
        double value;
        const char* unit;
    };
    // floor(log10(v) / 3): 4700 -> 1 (k), 0.5 -> -1 (m), 5 -> 0; 0 and negatives have none.
    for (const Case& c : {Case{4700, "kHz"}, Case{0.5, "mHz"}, Case{5, "Hz"}, Case{0, "Hz"},
                          Case{-3000, "Hz"}, Case{868.3e6, "MHz"}}) {
        p.SetValue(c.value, 0);
        EXPECT_EQ(p.GetUnitText(), c.unit) << c.value;
    }
    // The base unit text ignores the magnitude.
    EXPECT_EQ(p.GetBaseUnitText(), "Hz");
    // Clearing SmartExponents stops the prefix, so 4700 keeps plain Hz.
    p.flags &= ~ELDouble::SmartExponents;
    p.SetValue(4700, 0);
    EXPECT_EQ(p.GetUnitText(), "Hz");
}

// SetFormat takes a digit count and, with the second argument 1, redisplays the text. 0 and 11 are
// refused and leave the format at 3.
TEST(NumericParameter, FormatAndUnitsRedisplay) {
    ELDouble p("F");
    p.units = "Hz";
    p.SetValue(4700, 1);
    EXPECT_EQ(p.text, "4.70kHz");
    p.SetFormat(0, 1);
    EXPECT_EQ(p.format, 3u);
    p.SetFormat(11, 1);
    EXPECT_EQ(p.format, 3u);
    // Four digits turn 4.70kHz into 4.700kHz.
    p.SetFormat(4, 1);
    EXPECT_EQ(p.format, 4u);
    EXPECT_EQ(p.text, "4.700kHz");
    // With engineering multipliers off, the same value is shown without a prefix, as 4700Hz.
    p.SetEngMultipliers(0);
    p.SetFormat(3, 1);
    EXPECT_EQ(p.text, "4700Hz");
    // SetUnits with 1 redisplays at once, so the new unit shows straight away.
    p.SetUnits("m", 1);
    EXPECT_EQ(p.text, "4700m");
}

// Each case fixes the exact text SetValue produces and then parses it back. A three-digit mantissa
// such as 924 or 868 carries a leading blank. 6e-16 is shown as 0.6f, and 1e-20, below every
// prefix, falls back to exponent form.
TEST(NumericParameter, EveryValueShowsOneEngineeringForm) {
    // The number, a prefix letter when one applies, the unit, no blank
    // between them; a value just below the smallest prefix takes that prefix.
    struct Case {
        double value;
        const char* units;
        const char* shown;
    } cases[] = {
        {1.65, "V", "1.65V"},     {0.924, "V", " 924mV"}, {6e-16, "A/rtHz", "0.6fA/rtHz"},
        {868e6, "Hz", " 868MHz"}, {47.0, "Hz", "47.0Hz"}, {-2.5, "dBm", "-2.50dBm"},
        {1e-20, "A", "1e-20A"},   {5.0, "", "5.00"},
    };
    ELDouble p("F");
    for (const Case& c : cases) {
        p.units = c.units;
        p.SetValue(c.value, 0);
        EXPECT_EQ(p.text, c.shown) << c.value;
        // What is shown reads back as the same value.
        std::string typed = p.text;
        double back = 0;
        int at = 0;
        // The read-back is skipped at magnitudes up to 1e-18, which includes the exponent-form
        // case. The 1% tolerance covers rounding to the shown digits.
        if (std::fabs(c.value) > 1e-18) {
            // ParseEngineering returns true on success and writes the number into back.
            EXPECT_TRUE(ParseEngineering(0, typed, back, c.units, at)) << c.shown;
            EXPECT_NEAR(back, c.value, std::fabs(c.value) * 1e-2) << c.shown;
        }
    }
}

// Every typed form goes through a fresh parameter showing 3.30kHz, so each case starts from that
// shown prefix.
TEST(NumericParameter, TypedTextParsesWithPrefixesUnitsAndTheShownPrefix) {
    struct Case {
        const char* typed;
        double value;
    };
    // The field shows 3.30kHz: a bare number takes the k, a written-out
    // magnitude (a blank, an exponent, the unit) does not.
    // The forms the wizard's fields and the parameter list take alike: the
    // full unit with or without a blank, and exponents with or without it.
    for (const Case& c :
         {Case{"10k", 10000}, Case{"10kHz", 10000}, Case{"10 Hz", 10}, Case{"5", 5000}, Case{"5e0", 5},
          Case{"2.2M", 2.2e6}, Case{"433.82MHz", 433.82e6}, Case{"433.82 MHz", 433.82e6},
          Case{"8.686e8", 868.6e6}, Case{"1e5Hz", 1e5}, Case{"1E5", 1e5}}) {
        Owner owner;
        ELDouble p("F");
        p.owner = &owner;
        p.units = "Hz";
        // The shown text is 3.30kHz, so a bare "5" borrows its k and becomes 5000, while "5e0" and
        // "10 Hz" carry their own magnitude.
        p.SetValue(3300, 1);
        View view;
        p.AttachView(&view);
        // Type commits the text through the parameter and returns whether it was taken.
        EXPECT_TRUE(view.Type(c.typed)) << c.typed;
        EXPECT_DOUBLE_EQ(p.value, c.value) << c.typed;
        EXPECT_EQ(view.flags & ELStringView::kCommitting, 0u); // the mark is gone after the commit
    }
}

// Refused text leaves the value alone, shows a message, and clears the view's committing mark;
// "Not Used" depends on the Optional flag.
TEST(NumericParameter, SyntaxErrorsAndNotUsed) {
    Owner owner;
    ELDouble p("F");
    p.owner = &owner;
    p.parameterId = 4;
    p.units = "Hz";
    p.SetValue(3300, 1);
    View view;
    p.AttachView(&view);
    // Unreadable text gets a "Syntax Error" title, with the offending text quoted and the editor
    // hint on its own line.
    EXPECT_FALSE(view.Type("abc"));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].title, "Syntax Error");
    EXPECT_EQ(view.messages[0].text, "Unexpected symbols: abc\nEnter valid data or press ESC");
    EXPECT_EQ(view.flags & ELStringView::kCommitting, 0u); // cleared on refusal too
    EXPECT_EQ(p.value, 3300.0);

    // A prefix after an exponent stops the reading at the end of the text:
    // the message says what is wrong rather than quoting nothing.
    EXPECT_FALSE(view.Type("5e3k"));
    EXPECT_EQ(
        view.messages.back().text,
        "An exponent and a prefix together: 5e3k (write 1e3 or 1k, not 1e3k)\nEnter valid data or press ESC");

    // "Not Used" is refused by a required parameter, and so is an empty
    // text, which says a value is needed ...
    EXPECT_FALSE(view.Type("Not Used"));
    EXPECT_FALSE(view.Type(""));
    EXPECT_EQ(view.messages.back().title, "A value is needed for \"F\"");
    EXPECT_EQ(view.messages.back().text, "Enter valid data or press ESC");
    EXPECT_EQ(p.value, 3300.0);
    EXPECT_TRUE(owner.updates.empty());
    // ... and taken by an optional one, which tells its owner.
    p.flags |= ELDouble::Optional;
    EXPECT_TRUE(view.Type("Not Used"));
    EXPECT_TRUE(p.Has(ELDouble::NotUsed));
    EXPECT_EQ(owner.events, (std::vector<Owner::Event>{{4, 4, 1}}));
    EXPECT_EQ(owner.updates, (std::vector<int>{4}));
    EXPECT_EQ(view.text, "Not Used");
    // Typing a value makes it used again.
    EXPECT_TRUE(view.Type("1k"));
    EXPECT_FALSE(p.Has(ELDouble::NotUsed));
    EXPECT_EQ(p.value, 1000.0);
}

// The choice strings round each entry to three digits, so the typed text of a choice must map back
// to the stored entry rather than be parsed.
TEST(NumericParameter, AChoiceFromTheValueListIsTheExactEntry) {
    Owner owner;
    ELDouble p("C");
    p.owner = &owner;
    p.units = "F";
    const double entries[] = {1.2345e-9, 2.2e-9};
    p.SetDiscreteArray(2, entries);
    p.SetValue(2.2e-9, 1);
    std::vector<std::string> choices;
    // GetChoices fills the display strings for the list; here it returns 1 with 2.2e-9 current.
    EXPECT_EQ(p.GetChoices(choices), 1);
    EXPECT_EQ(choices, (std::vector<std::string>{"1.23nF", "2.20nF"}));
    EXPECT_EQ(p.GetEditKind(), 2);
    View view;
    p.AttachView(&view);
    // Typing "1.23nF" selects the first entry's exact 1.2345e-9; parsing the text alone would give
    // 1.23e-9.
    ASSERT_TRUE(view.Type("1.23nF"));
    EXPECT_EQ(p.value, 1.2345e-9); // not 1.23e-9
}

// HandleViewEvent returns 1 for a key it consumes and 0 for one it leaves to the list view; the
// owner sees each key first.
TEST(NumericParameter, KeysStepNegateAndRevert) {
    Owner owner;
    ELDouble p("P");
    p.owner = &owner;
    p.parameterId = 9;
    p.flags = 0;
    const double entries[] = {1.0, 2.0, 5.0};
    p.SetDiscreteArray(3, entries);
    p.SetValue(5.0, 1);
    // At 5.0, the largest entry, Prior changes nothing but still returns 1; Next then steps down
    // to 2.0.
    EXPECT_EQ(p.HandleViewEvent(1, 1, qw::vk::Prior), 1); // at the largest entry: nothing, but handled
    EXPECT_EQ(p.value, 5.0);
    EXPECT_EQ(p.HandleViewEvent(1, 1, qw::vk::Next), 1);
    EXPECT_EQ(p.value, 2.0);
    // Space is consumed even without SignKey; with SignKey set, it negates the value.
    EXPECT_EQ(p.HandleViewEvent(1, 1, qw::vk::Space), 1); // no sign key: consumed, unchanged
    EXPECT_EQ(p.value, 2.0);
    p.flags |= ELDouble::SignKey;
    p.HandleViewEvent(1, 1, qw::vk::Space);
    EXPECT_EQ(p.value, -2.0);
    EXPECT_EQ(p.HandleViewEvent(1, 1, 'A'), 0); // the list view handles it
    // Every key goes to the owner first; an owner that takes it ends it there.
    owner.takeEvents = true;
    p.HandleViewEvent(1, 1, qw::vk::Space);
    EXPECT_EQ(p.value, -2.0);
    EXPECT_EQ(owner.events.back(), (Owner::Event{9, 1, qw::vk::Space}));
    owner.takeEvents = false;

    ELDouble linked("L");
    linked.owner = &owner;
    linked.flags |= ELDouble::Linkable;
    // Entering a value makes the linkable parameter a user value; Home then reverts it, clearing
    // UserValue.
    linked.EnterValue(3.0, 1, 1);
    linked.HandleViewEvent(1, 1, qw::vk::Home);
    EXPECT_FALSE(linked.Has(ELDouble::UserValue));
}

// An icon click is HandleViewEvent(2, 2, 0); what it does depends on the view flags: toggle a
// check box, switch the value on and off, or pass the click to the owner.
TEST(NumericParameter, IconClicksSwitchCheckRevertOrGoToTheOwner) {
    Owner owner;
    ELDouble box("Box");
    box.owner = &owner;
    box.parameterId = 1;
    // A CheckBox with IconSwitch toggles Checked on a click and sends the owner an update for id
    // 1.
    box.flags |= ELDouble::CheckBox;
    box.viewFlags |= ELDouble::IconSwitch;
    EXPECT_EQ(box.GetIconIndex(), 3);
    EXPECT_EQ(box.HandleViewEvent(2, 2, 0), 1);
    EXPECT_TRUE(box.Has(ELDouble::Checked));
    EXPECT_EQ(box.GetIconIndex(), 2);
    EXPECT_EQ(owner.updates.back(), 1);

    // A switch whose owner refuses stays active with its value.
    ELDouble sw("Sw");
    sw.owner = &owner;
    sw.flags |= ELDouble::Switchable;
    sw.viewFlags |= ELDouble::IconSwitch;
    // Switching off replaces the value with unusedValue and keeps the old value aside; while the
    // owner refuses, nothing changes.
    sw.unusedValue = -1.0;
    sw.SetValue(4.0, 1);
    owner.accept = false;
    sw.HandleViewEvent(2, 2, 0);
    EXPECT_FALSE(sw.Has(ELDouble::Inactive));
    EXPECT_EQ(sw.value, 4.0);
    owner.accept = true;
    sw.HandleViewEvent(2, 2, 0);
    EXPECT_TRUE(sw.Has(ELDouble::Inactive));
    EXPECT_EQ(sw.value, -1.0);
    EXPECT_EQ(sw.GetIconIndex(), 0);
    // A redisplay between switching off and on must keep the value set aside, so switching back
    // restores 4.0.
    sw.SetFormat(4, 1); // a redisplay keeps the value kept aside
    sw.HandleViewEvent(2, 2, 0);
    EXPECT_EQ(sw.value, 4.0);
    EXPECT_EQ(sw.GetIconIndex(), 1);

    ELDouble act("Act");
    act.owner = &owner;
    act.parameterId = 6;
    // With IconOwner, a click becomes an event for the owner carrying the parameter id 6.
    act.viewFlags |= ELDouble::IconOwner;
    EXPECT_EQ(act.GetIconIndex(), 7);
    act.HandleViewEvent(2, 2, 0);
    EXPECT_EQ(owner.events.back(), (Owner::Event{6, 5, 0}));
    // With no icon flags there is no icon (-1), and a click goes unhandled (0).
    ELDouble none("None");
    EXPECT_EQ(none.GetIconIndex(), -1);
    EXPECT_EQ(none.HandleViewEvent(2, 2, 0), 0);
}

// The context menu's items depend on the flags; separators are turned into "-" so the whole list
// compares as one vector.
TEST(NumericParameter, MenuItemsAndCommandStates) {
    ELDouble p("P");
    p.flags |= ELDouble::Linkable;
    std::vector<qw::MenuItemDef> items;
    ASSERT_TRUE(p.BuildContextMenu(items));
    std::vector<std::string> texts;
    for (const auto& i : items) texts.push_back(i.IsSeparator() ? "-" : i.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Properties", "-", "User Override", "Eng Multipliers"}));

    // A non-zero helpId adds "What's this" first; FromLibrary gives "Override Library" and
    // Optional adds "Set Unused".
    ELDouble lib("L");
    lib.helpId = 44;
    lib.flags |= ELDouble::FromLibrary | ELDouble::Optional;
    items.clear();
    lib.BuildContextMenu(items);
    texts.clear();
    for (const auto& i : items) texts.push_back(i.IsSeparator() ? "-" : i.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"What's this", "Properties", "-", "Override Library",
                                               "Set Unused", "Eng Multipliers"}));

    // OnUpdateCommand returns true and marks the item checked, as EngMultipliers is set on this
    // parameter.
    qw::CmdUI eng(ELDouble::CmdEngMultipliers);
    EXPECT_TRUE(lib.OnUpdateCommand(eng));
    EXPECT_TRUE(eng.checked);
    // The command toggles EngMultipliers off; the library command sets Unlinked. The two other ids
    // are not handled and return false.
    EXPECT_TRUE(lib.OnCommand(ELDouble::CmdEngMultipliers));
    EXPECT_FALSE(lib.Has(ELDouble::EngMultipliers));
    EXPECT_TRUE(lib.OnCommand(ELDouble::CmdOverrideLibrary));
    EXPECT_TRUE(lib.Has(ELDouble::Unlinked));
    EXPECT_FALSE(lib.OnCommand(32899));
    EXPECT_FALSE(lib.OnCommand(32906));
    qw::CmdUI props(ELDouble::CmdProperties);
    EXPECT_FALSE(lib.OnUpdateCommand(props)); // no state of its own: enabled because handled
    EXPECT_TRUE(lib.HasCommand(ELDouble::CmdProperties));
}

// LoadPropertyPages copies the parameter into the Edit and Format page models; ApplyPropertyPages
// writes them back, and the Format page's form can override what the Edit page set.
TEST(NumericParameter, PropertyPagesLoadAndApply) {
    ELDouble p("P");
    p.units = "Hz";
    p.format = 0x2000003; // automatic digits and 3
    ELDoubleEditPageModel edit;
    ELDoubleFormatPageModel format;
    // The loaded Format page shows the engineering form with 3 digits; the Edit page shows smart
    // exponents on, StepMultiply and a step of 1.0.
    LoadPropertyPages(p, edit, format);
    EXPECT_EQ(format.form, ELDoubleFormatPageModel::FormEngineering);
    EXPECT_EQ(format.digits, 3);
    EXPECT_EQ(edit.smartExponents, 1);
    EXPECT_EQ(edit.incrementMethod, ELDouble::StepMultiply);
    EXPECT_EQ(edit.stepParameter.value, 1.0);

    // Scientific notation clears smart exponents even when the Edit page set them.
    format.form = ELDoubleFormatPageModel::FormScientific;
    edit.smartExponents = 1;
    format.digits = 10;
    std::string message;
    EXPECT_TRUE(format.ValidateDigits(message));
    ApplyPropertyPages(p, edit, format);
    EXPECT_FALSE(p.Has(ELDouble::SmartExponents));
    EXPECT_FALSE(p.Has(ELDouble::EngMultipliers));
    EXPECT_EQ(p.format, 0x200000Au); // the digits in the low four bits, the rest kept
    // ValidateDigits takes 10 but refuses 12, and ValidateFactor refuses 2.5, each returning false
    // and filling message.
    format.digits = 12;
    EXPECT_FALSE(format.ValidateDigits(message));
    edit.factor = 2.5;
    EXPECT_FALSE(edit.ValidateFactor(message));

    // The step box refuses a step that is not above zero.
    qw::GetHeadlessPresenter().messages.clear();
    View stepBox;
    edit.stepParameter.AttachView(&stepBox);
    // "0" is refused with "Increment must be > 0" and the step stays 1.0; 0.5 is then taken.
    EXPECT_FALSE(stepBox.Type("0"));
    ASSERT_EQ(qw::GetHeadlessPresenter().messages.size(), 1u);
    EXPECT_EQ(qw::GetHeadlessPresenter().messages[0].text, "Increment must be > 0");
    EXPECT_EQ(edit.stepParameter.value, 1.0);
    EXPECT_TRUE(stepBox.Type("0.5"));
    EXPECT_EQ(edit.stepParameter.value, 0.5);
}

// Initialise builds the dialog's parameter from value and units, so the box shows 2.20kHz. A typed
// "3" borrows the shown k, and Save copies the 3000 back into value.
TEST(NumericParameter, ValueDialogModelTakesTheTypedNumber) {
    EditELDoubleModel dialog;
    dialog.value = 2200;
    dialog.units = "Hz";
    dialog.Initialise();
    View box;
    dialog.parameter.AttachView(&box);
    EXPECT_EQ(box.text, "2.20kHz");
    EXPECT_TRUE(box.Type("3"));
    dialog.Save();
    EXPECT_EQ(dialog.value, 3000.0);
    EXPECT_EQ(dialog.UpdateFromView(2), 0);
}

// CreateVariable turns a template entry into a parameter: each template flag becomes the matching
// ELDouble flag or view flag, the step settings become the increment method, and the default fills
// the value.
TEST(NumericParameter, TemplateEntryGivesStateLimitsStepsAndDefault) {
    ELTemplate e;
    e.type = ELTemplate::Double;
    e.name = "Rate";
    e.label = "Data rate";
    e.units = "bps";
    e.flags = ELTemplate::kInteger | ELTemplate::kMinInclusive | ELTemplate::kMaxExclusive |
              ELTemplate::kSmartExponents | ELTemplate::kAddStep | ELTemplate::kEditable |
              ELTemplate::kHelpIcon;
    e.minimum = 100;
    e.maximum = 1e6;
    e.step = 100;
    e.format = 3;
    e.helpId = 12;
    e.defaultValue = 9600;
    Owner owner;
    // CreateVariable returns the base ELVariable; the dynamic_cast checks that a Double entry
    // gives an ELDouble.
    std::unique_ptr<ELVariable> v = e.CreateVariable(&owner);
    auto* p = dynamic_cast<ELDouble*>(v.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, "Rate");
    // EngMultipliers and ValueSet appear with no template bit for them; kAddStep becomes StepAdd
    // with addStep = 100, and kHelpIcon becomes the IconHelp view flag.
    EXPECT_EQ(p->flags, ELDouble::Integer | ELDouble::MinInclusive | ELDouble::MaxExclusive |
                            ELDouble::SmartExponents | ELDouble::EngMultipliers | ELDouble::Editable |
                            ELDouble::ValueSet);
    EXPECT_EQ(p->viewFlags, ELDouble::IconHelp);
    EXPECT_EQ(p->incrementMethod, ELDouble::StepAdd);
    EXPECT_EQ(p->addStep, 100.0f);
    // The default fills both value and referenceValue.
    EXPECT_EQ(p->value, 9600.0);
    EXPECT_EQ(p->referenceValue, 9600.0);
    EXPECT_EQ(p->GetLabel(), "Data rate");
    EXPECT_EQ(p->GetIconIndex(), 8);

    ELTemplate optional;
    optional.type = ELTemplate::Double;
    optional.name = "Opt";
    optional.flags = ELTemplate::kOptional;
    optional.defaultValue = 3;
    v = optional.CreateVariable(&owner);
    p = dynamic_cast<ELDouble*>(v.get());
    // An optional entry starts not used, shows "Not Used", yet still holds its default 3 as the
    // value.
    EXPECT_TRUE(p->Has(ELDouble::NotUsed));
    EXPECT_EQ(p->text, "Not Used");
    EXPECT_EQ(p->value, 3.0);
    std::string messages;
    // CheckDefined passes while the template entry is optional; with templateEntry null it fails
    // and appends one line naming the variable.
    EXPECT_TRUE(p->CheckDefined(messages)); // optional entries count as defined
    p->templateEntry = nullptr;
    EXPECT_FALSE(p->CheckDefined(messages));
    EXPECT_EQ(messages, "Variable \"Opt\" must be defined\n");

    ELTemplate choice;
    choice.type = ELTemplate::Options;
    ELDouble number("N");
    // An Options entry does not bind an ELDouble and returns nullptr.
    EXPECT_EQ(choice.BindExistingVariable(&number, &owner), nullptr); // wrong kind binds nothing
}

// SetFromParamValue takes its flags and value from a library record: a table gives a list, a fixed
// value locks editing, and a not-used record hands the parameter back to the user.
TEST(NumericParameter, LibraryRecordsGiveTablesOrFixedValues) {
    ELDouble p("Icp");
    p.flags |= ELDouble::Editable | ELDouble::Optional;
    ParamValue table;
    table.flags = ParamValue::kDefined | ParamValue::kTable | ParamValue::kChosen;
    table.table.dimension(3);
    table.table[0] = 100e-6;
    table.table[1] = 200e-6;
    table.table[2] = 400e-6;
    table.selected = 210e-6;
    // From the table, the value is the entry nearest the chosen 210e-6: 200e-6 is 10e-6 away,
    // 100e-6 is 110e-6 away.
    p.SetFromParamValue(table);
    EXPECT_TRUE(p.Has(ELDouble::HasList | ELDouble::FromLibrary | ELDouble::Editable));
    EXPECT_EQ(p.value, 200e-6); // nearest to the chosen value
    EXPECT_FALSE(p.Has(ELDouble::NotUsed));

    ParamValue fixed;
    fixed.flags = ParamValue::kDefined;
    fixed.value = 1.5;
    // A fixed library value clears HasList and Editable and shows in the normal colour.
    p.SetFromParamValue(fixed);
    EXPECT_FALSE(p.Has(ELDouble::HasList));
    EXPECT_FALSE(p.Has(ELDouble::Editable));
    EXPECT_EQ(p.value, 1.5);
    EXPECT_EQ(p.GetTextColour(), kListWindowText);
    // Overriding shows blue; an entered 2.0 is dropped when the override is turned off, and 1.5
    // returns.
    p.OverrideLibrary(1);
    EXPECT_EQ(p.GetTextColour(), kBlue);
    p.EnterValue(2.0, 1, 1);
    p.OverrideLibrary(0);
    EXPECT_EQ(p.value, 1.5); // back to the library's value

    ParamValue unknown;
    unknown.flags = ParamValue::kNotUsed;
    unknown.value = 0.0;
    // A not-used record drops FromLibrary, sets NotUsed and makes the parameter editable again.
    p.SetFromParamValue(unknown);
    EXPECT_FALSE(p.Has(ELDouble::FromLibrary));
    EXPECT_TRUE(p.Has(ELDouble::NotUsed));
    EXPECT_TRUE(p.Has(ELDouble::Editable));
}

// --- The design-file record ---------------------------------------------------

TEST(NumericParameterRecord, FixedBytesOfASimpleParameter) {
    // The record is compared byte for byte with the layout below, so any change in field order,
    // width or default value in the writer fails this test.
    ELDouble p("F");
    p.units = "Hz";
    p.helpId = 7;
    p.SetValue(1.0, 0);
    const std::vector<std::uint8_t> expected = {
        0x02, 0x01,                                     // version 2, high byte 1
        0x01, 'F',                                      // name
        0x03, 0x00, 0x00, 0x00,                         // format 3
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, // value 1.0 (IEEE 754: 0x3FF0000000000000)
        0xCD, 0xCC, 0x8C, 0x3F,                         // factor 1.1f (0x3F8CCCCD)
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // reference value 0
        0x00, 0x00, 0x80, 0x3F,                         // add step 1.0f (0x3F800000)
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // parked value
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // unused value
        0x02, 0x00, 0x00, 0x00,                         // multiply by
        0x30, 0x00, 0x00, 0x40,                         // flags 0x40000030
        0x02, 'H',  'z',                                // units
        0x07, 0x00, 0x00, 0x00,                         // help id
    };
    EXPECT_EQ(qwtest::StoredBytes(p), expected);
}

// A record with a list and both bounds reads back completely. A version-1 record, which has no
// bounds, leaves the reader's bounds untouched.
TEST(NumericParameterRecord, RoundTripWithListAndBothBoundsAndAVersionOneRecord) {
    ELDouble p("Cap");
    p.flags |= ELDouble::MinInclusive | ELDouble::MaxInclusive | ELDouble::Linkable | ELDouble::UserValue;
    p.minimum = 1e-12;
    p.maximum = 1e-6;
    const double entries[] = {1e-9, 2.2e-9, 4.7e-9};
    p.SetDiscreteArray(3, entries);
    p.SetValue(2.2e-9, 1);
    p.units = "F";
    const auto bytes = qwtest::StoredBytes(p);

    ELDouble q("Cap");
    qw::Archive in(bytes);
    // Serialize on an input archive reads. AtEnd shows the whole record was used, and the text is
    // rebuilt from value and units.
    q.Serialize(in);
    EXPECT_TRUE(in.AtEnd());
    ASSERT_EQ(q.valueList.size, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(q.valueList[i], entries[i]);
    EXPECT_EQ(q.minimum, 1e-12);
    EXPECT_EQ(q.maximum, 1e-6);
    EXPECT_EQ(q.flags, p.flags);
    EXPECT_EQ(q.text, "2.20nF");

    // Version 1 (low byte 1) carries no bounds: the template's stay.
    auto v1 = bytes;
    // Byte 0 set to 1 marks version 1. Cutting 16 bytes relies on the two 8-byte bounds being the
    // last fields of a version-2 record.
    v1[0] = 0x01;
    v1.resize(v1.size() - 16);
    ELDouble r("Cap");
    r.minimum = 5.0;
    r.maximum = 6.0;
    qw::Archive in1(v1);
    r.Serialize(in1);
    EXPECT_EQ(r.valueList.size, 3);
    EXPECT_EQ(r.minimum, 5.0);
    EXPECT_EQ(r.maximum, 6.0);
}

TEST(NumericParameterRecord, RefusesRenamesOverlongListsAndShortRecords) {
    ELDouble p("Cap");
    p.flags |= ELDouble::HasList;
    const auto bytes = qwtest::StoredBytes(p);

    ELDouble other("Res");
    qw::Archive in(bytes);
    // A record whose stored name differs from the reader's is refused, and the reader keeps its
    // name.
    EXPECT_THROW(other.Serialize(in), qw::ArchiveError);
    EXPECT_EQ(other.name, "Res");

    // A list count far beyond what the record holds.
    auto huge = bytes;
    // With HasList and no entries, the last four bytes are the list count, stored little-endian.
    // Setting its top byte to 0x7F gives a count far beyond the bytes left, which must throw.
    const std::size_t countAt = huge.size() - 4;
    huge[countAt + 3] = 0x7F;
    ELDouble q("Cap");
    qw::Archive inHuge(huge);
    EXPECT_THROW(q.Serialize(inHuge), qw::ArchiveError);

    // Records cut at 1 byte, at 10 bytes and at one byte short all throw.
    for (std::size_t cut : {std::size_t{1}, std::size_t{10}, bytes.size() - 1}) {
        std::vector<std::uint8_t> shortRecord(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        ELDouble s("Cap");
        qw::Archive inShort(shortRecord);
        EXPECT_THROW(s.Serialize(inShort), qw::ArchiveError) << cut;
    }
}

TEST(NumericParameterRecord, AnInactiveParameterKeepsItsParkedValueAfterLoading) {
    Owner owner;
    ELDouble p("Sw");
    p.owner = &owner;
    p.flags |= ELDouble::Switchable | ELDouble::Optional;
    p.unusedValue = 0.0;
    p.SetValue(12.0, 1);
    // Switching off parks 12.0 and sets the value to unusedValue 0.0. The loaded copy must hold
    // both, and switching it on must bring back 12.0.
    p.SetUnused(0, 1);
    ASSERT_TRUE(p.Has(ELDouble::Inactive));
    const auto bytes = qwtest::StoredBytes(p);
    ELDouble q("Sw");
    qw::Archive in(bytes);
    q.Serialize(in);
    EXPECT_EQ(q.parkedValue, 12.0);
    EXPECT_EQ(q.value, 0.0);
    q.SetUnused(1, 1);
    EXPECT_EQ(q.value, 12.0);
}

} // namespace

// What a record sets, for comparing a parameter before and after a failed read.
std::string RecordFields(const ELDouble& p) {
    // Joins every field a record read can set into one string, so comparing the string before and
    // after a failed read shows whether any field was written.
    std::string s = p.name + "|" + p.units + "|" + p.text;
    for (double x : {p.value, p.referenceValue, p.parkedValue, p.unusedValue, p.minimum, p.maximum,
                     static_cast<double>(p.factor), static_cast<double>(p.addStep)})
        s += "|" + std::to_string(x);
    s += "|" + std::to_string(p.format) + "|" + std::to_string(p.flags) + "|" + std::to_string(p.helpId) +
         "|" + std::to_string(p.incrementMethod);
    for (double x : p.valueList) s += "," + std::to_string(x);
    return s;
}

// Every truncation of a valid record, and a record claiming version 3, must throw and leave all of
// RecordFields unchanged.
TEST(NumericParameterRecord, ADamagedRecordLeavesTheParameterAsItWas) {
    ELDouble stored("Cap");
    stored.flags |= ELDouble::MinInclusive | ELDouble::MaxInclusive;
    stored.minimum = 1e-12;
    stored.maximum = 1e-6;
    const double entries[] = {1e-9, 2.2e-9};
    stored.SetDiscreteArray(2, entries);
    stored.SetValue(2.2e-9, 1);
    stored.units = "F";
    stored.helpId = 11;
    const auto bytes = qwtest::StoredBytes(stored);

    ELDouble target("Cap");
    target.units = "pF";
    target.minimum = 3.0;
    target.maximum = 4.0;
    target.SetValue(47.0, 1);
    const std::string before = RecordFields(target);
    // Every cut of the record, from nothing to one byte short.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        qw::Archive in(part);
        EXPECT_THROW(target.Serialize(in), qw::ArchiveError) << cut;
        EXPECT_EQ(RecordFields(target), before) << cut;
    }
    // A version newer than this program writes is refused, not read as a known one.
    auto newer = bytes;
    // Version 3 is newer than any this code writes, so the read must be refused rather than taken
    // as version 2.
    newer[0] = 0x03;
    qw::Archive in(newer);
    EXPECT_THROW(target.Serialize(in), qw::ArchiveError);
    EXPECT_EQ(RecordFields(target), before);
}
