// Typing into the parameter list of a real design as a keyboard types: a
// capital letter is a Shift press, the letter with Shift held and the two
// releases; a Caps Lock is a key of its own. What the design holds after
// each sequence is compared with the value the typed text means.

#include "design_run.h"

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/param_cells.h"
#include "framework/eng_numbers.h"
#include "framework/ui/cell_editors.h"
#include "framework/ui/numeric_edit.h"
#include "framework/ui/param_list_view.h"
#include "link/spectrum_analyser.h"
#include "pll/freq_domain.h"
#include "pll/lock_detect.h"
#include "pll/pll_object.h"
#include "pll/time_domain.h"
#include "pll/vco_object.h"

#include "design/design_context.h"
#include "design/design_models.h"
#include "elements/scrambled_file.h"
#include "platform/files.h"
#include "platform/ui/qt_services.h"
#include "support/modal_windows.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

using namespace apptest;

// One key as the keyboard sends it, to the widget that has the focus.
void Key(bool press, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::simulateEvent(target, press, key, modifiers, text, false);
    Settle();
}

void Tap(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    Key(true, key, modifiers, text);
    Key(false, key, modifiers, text);
}

// Types `keys` as a keyboard does. Plain characters go as they are; a
// capital letter goes with its own Shift press and release around it. The
// words in braces are single keys: {Shift} and {Ctrl} pressed and released
// alone, {Caps} a Caps Lock press and release, {Esc} and {Ret}. While Caps
// Lock is on, a lower-case letter gives its capital without Shift.
void Type(const std::string& keys) {
    bool capsLock = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '{') {
            const std::size_t end = keys.find('}', i);
            const std::string word = keys.substr(i + 1, end - i - 1);
            i = end;
            if (word == "Shift") {
                Key(true, Qt::Key_Shift, Qt::ShiftModifier);
                Key(false, Qt::Key_Shift, Qt::NoModifier);
            } else if (word == "Ctrl") {
                Key(true, Qt::Key_Control, Qt::ControlModifier);
                Key(false, Qt::Key_Control, Qt::NoModifier);
            } else if (word == "Caps") {
                Tap(Qt::Key_CapsLock);
                capsLock = !capsLock;
            } else if (word == "Esc") {
                Tap(Qt::Key_Escape);
            } else if (word == "Ret") {
                Tap(Qt::Key_Return);
            } else if (word == "Back") {
                Tap(Qt::Key_Backspace);
            } else {
                ADD_FAILURE() << "no key " << word;
            }
            continue;
        }
        const char c = keys[i];
        if (c >= 'A' && c <= 'Z') {
            const int key = Qt::Key_A + (c - 'A');
            Key(true, Qt::Key_Shift, Qt::ShiftModifier);
            Key(true, key, Qt::ShiftModifier, QString(QChar(c)));
            Key(false, key, Qt::ShiftModifier, QString(QChar(c)));
            Key(false, Qt::Key_Shift, Qt::NoModifier);
        } else if (c >= 'a' && c <= 'z') {
            const char shown = capsLock ? static_cast<char>(c - 'a' + 'A') : c;
            Tap(Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(shown)));
        } else if (c >= '0' && c <= '9') {
            Tap(Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QChar(c)));
        } else if (c == '.') {
            Tap(Qt::Key_Period, Qt::NoModifier, ".");
        } else if (c == '-') {
            Tap(Qt::Key_Minus, Qt::NoModifier, "-");
        } else {
            ADD_FAILURE() << "no key for " << c;
        }
    }
}

// Picks `entry` in the open list of a choice's value cell with the keys:
// Return opens it, Home and Down go to the entry, Return takes it.
void ChooseWithKeys(CChildFrame* frame, EdListRow* row, const std::string& entry) {
    ASSERT_NE(SelectValueCell(frame, row), nullptr);
    Tap(Qt::Key_Return);
    auto* combo = qobject_cast<CComboInListView*>(frame->listPane->Editor());
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(QString::fromStdString(entry));
    ASSERT_GE(index, 0) << entry;
    Tap(Qt::Key_Home);
    for (int i = 0; i < index; ++i) Tap(Qt::Key_Down);
    Tap(Qt::Key_Return);
    if (frame->listPane->Editor()) Tap(Qt::Key_Return);
    EXPECT_EQ(frame->listPane->Editor(), nullptr);
}

class ListEntry : public AppRun {
protected:
    ~ListEntry() override { QuenwickDoc::Services().newSpecification = nullptr; }

    // A design of `chip` in the 868.0 to 868.6 MHz band with channels every
    // 100 kHz: 868.05, 868.15 ... 868.55 MHz, in the active main window.
    CChildFrame* NewDesign(const std::string& chip) {
        NewDesignsOf(chip, [](DesignSpecification& spec) {
            spec.bandLower = 868.0e6;
            spec.bandUpper = 868.6e6;
            spec.channelWidth = spec.channelSpacing = 100e3;
            spec.firstChannel = 868.05e6;
            spec.lastChannel = 868.55e6;
        });
        CChildFrame* frame = ShowNewDesign();
        app->mainFrame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(app->mainFrame.get()));
        Settle();
        return frame;
    }
};

TEST_F(ListEntry, ModifierKeysAreTypingAndNeverEndAnEdit) {
    ASSERT_TRUE(Start({"--no-splash"}));
    CChildFrame* frame = NewDesign("ZR411");
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    DesignModels& models = doc->Models();
    ELDouble& fmax = models.freqDomain->fmax;
    ELDouble& oldFreq = models.timeDomain->oldFreq;
    ELDouble& c20 = models.lockDetect->c20;
    CEdListView* list = frame->listPane;

    struct Case {
        const char* what;
        ELDouble* parameter;
        std::string keys; // typed on the list's cursor cell
        double value;     // what the parameter holds afterwards
        double within;    // how near: a channel is the synthesiser's nearest step
        const char* open; // the editor's text while it stays open, else null
    };
    // The values are the typed numbers read with their SI prefixes.
    const Case cases[] = {
        {"a kHz row", &fmax, "2k{Ret}", 2e3, 0, nullptr},
        {"M into a kHz row", &fmax, "10M{Ret}", 10e6, 0, nullptr},
        {"a decimal M", &fmax, "2.5M{Ret}", 2.5e6, 0, nullptr},
        {"the unit typed out", &fmax, "433.82MHz{Ret}", 433.82e6, 0, nullptr},
        {"Shift alone", &fmax, "5.5{Shift}", 433.82e6, 0, "5.5MHz"},
        {"Control alone", &fmax, "{Ctrl}", 433.82e6, 0, "5.5MHz"},
        {"Escape after a Shift", &fmax, "{Esc}", 433.82e6, 0, nullptr},
        {"k into an MHz row", &fmax, "3k{Ret}", 3e3, 0, nullptr},
        {"a capital under Caps Lock", &fmax, "7{Caps}m{Caps}{Ret}", 7e6, 0, nullptr},
        {"Caps Lock alone", &fmax, "4{Caps}{Caps}", 7e6, 0, "4MHz"},
        {"Return after a Caps Lock", &fmax, "{Ret}", 4e6, 0, nullptr},
        {"a channel", &oldFreq, "868.35M{Ret}", 868.35e6, 1e3, nullptr},
        {"a lower-case prefix", &c20, "4.7n{Ret}", 4.7e-9, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that leaves its editor open is followed by one that goes on
        // typing into it.
        if (!list->Editor()) {
            ASSERT_NE(SelectValueCell(frame, c.parameter->row), nullptr);
        }
        Type(c.keys);
        if (c.within > 0) {
            EXPECT_NEAR(c.parameter->value, c.value, c.within);
        } else {
            EXPECT_DOUBLE_EQ(c.parameter->value, c.value);
        }
        if (c.open) {
            auto* editor = qobject_cast<QLineEdit*>(list->Editor());
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->text().toStdString(), c.open);
            EXPECT_TRUE(editor->hasFocus());
        } else {
            EXPECT_EQ(list->Editor(), nullptr);
            ASSERT_NE(c.parameter->row, nullptr);
            auto* cell = dynamic_cast<ELStringSubItem*>(c.parameter->row->GetSubItem(1));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->text, c.parameter->text);
        }
    }

    // A choice's open list takes a Shift without closing or choosing;
    // Escape keeps the old choice.
    ELModel& detector = models.spectrumAnalyser->detector;
    const int chosen = detector.GetSelectedId();
    ELStringSubItem* cell = SelectValueCell(frame, detector.row);
    ASSERT_NE(cell, nullptr);
    Tap(Qt::Key_Return);
    auto* combo = qobject_cast<CComboInListView*>(list->Editor());
    ASSERT_NE(combo, nullptr);
    Tap(Qt::Key_Down);
    Type("{Shift}{Caps}{Caps}");
    EXPECT_EQ(list->Editor(), combo);
    EXPECT_EQ(detector.GetSelectedId(), chosen);
    Type("{Esc}");
    if (list->Editor()) Type("{Esc}");
    EXPECT_EQ(list->Editor(), nullptr);
    EXPECT_EQ(detector.GetSelectedId(), chosen);
    Exit();
}

// A list of values (the chip's charge pump currents) takes a value typed
// with its prefix: the entry equal to it, never the first entry that merely
// starts with the same digit. A value that is no entry is refused and the
// list stays open for another try or Escape.
TEST_F(ListEntry, AValueTypedIntoAListOfValuesTakesTheEqualEntry) {
    ASSERT_TRUE(Start({"--no-splash"}));
    CChildFrame* frame = NewDesign("ZR421");
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    ELDouble& icp = doc->Models().pll->icp;
    CEdListView* list = frame->listPane;
    // data/chips/ZR421.chip lists 0.25, 0.5, 1, 2 and 4 mA; a new design
    // takes the largest.
    ASSERT_TRUE(icp.Has(ELDouble::HasList));
    ASSERT_EQ(icp.valueList.Size(), 5);
    EXPECT_DOUBLE_EQ(icp.value, 4e-3);

    struct Case {
        const char* what;
        std::string keys;  // typed on the cell: a digit opens the list
        double value;      // the current afterwards
        const char* typed; // the list stays open with this typed, else null
        const char* said;  // the start of the cell's message, when one shows
    };
    const Case cases[] = {
        {"an entry's start is not the entry", "1m{Ret}", 1e-3, nullptr, nullptr},
        {"micro", "500u{Ret}", 500e-6, nullptr, nullptr},
        {"milli over the micro shown", "4m{Ret}", 4e-3, nullptr, nullptr},
        {"a bare number reads in the prefix shown", "2{Ret}", 2e-3, nullptr, nullptr},
        {"the unit typed out", "1mA{Ret}", 1e-3, nullptr, nullptr},
        {"no such entry", "1.5m{Ret}", 1e-3, "1.5mA",
         "Not in the List\n\n1.5mA is not one of the values offered: 250uA"},
        {"Escape keeps the old entry", "{Esc}", 1e-3, nullptr, nullptr},
        {"prefixes are case-sensitive", "250M{Ret}", 1e-3, "250MA", "Not in the List"},
        {"corrected after the refusal", "{Back}uA{Ret}", 250e-6, nullptr, nullptr},
        {"no number", "2x{Ret}", 250e-6, "2xuA", "Syntax Error\n\nUnexpected symbols: xuA"},
        {"Escape after a refusal", "{Esc}", 250e-6, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!list->Editor()) {
            ASSERT_NE(SelectValueCell(frame, icp.row), nullptr);
        }
        Type(c.keys);
        EXPECT_DOUBLE_EQ(icp.value, c.value);
        if (c.typed) {
            auto* combo = qobject_cast<CComboInListView*>(list->Editor());
            ASSERT_NE(combo, nullptr);
            EXPECT_TRUE(combo->TakesTypedValues());
            EXPECT_EQ(combo->TypedValue(), c.typed);
        } else {
            EXPECT_EQ(list->Editor(), nullptr);
            auto* cell = dynamic_cast<ELStringSubItem*>(icp.row->GetSubItem(1));
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->text, icp.text);
        }
        if (c.said) {
            ASSERT_NE(list->InfoTip(), nullptr);
            const std::string said = list->InfoTip()->text.toStdString();
            EXPECT_EQ(said.substr(0, std::string(c.said).size()), c.said);
        }
    }
    EXPECT_EQ(WithoutPad(icp.text), "250uA");

    // A list of words keeps its search by first letters.
    ELStringSubItem* cell = SelectValueCell(frame, doc->Models().spectrumAnalyser->measurement.row);
    ASSERT_NE(cell, nullptr);
    Tap(Qt::Key_Return);
    auto* words = qobject_cast<CComboInListView*>(list->Editor());
    ASSERT_NE(words, nullptr);
    EXPECT_FALSE(words->TakesTypedValues());
    Type("{Esc}");
    if (list->Editor()) Type("{Esc}");
    EXPECT_EQ(list->Editor(), nullptr);
    Exit();
}

// The transient's three frequencies one or more channels apart read apart,
// in their cells and in the editor that opens over them.
TEST_F(ListEntry, TransientFrequenciesShowTheirChannels) {
    ASSERT_TRUE(Start({"--no-splash"}));
    for (const char* chip : {"ZR411", "ZR402", "ZR414"}) {
        SCOPED_TRACE(chip);
        CChildFrame* frame = NewDesign(chip);
        QuenwickDoc* doc = DesignOf(frame);
        ASSERT_NE(doc, nullptr);
        ELOTimeDomain& transient = *doc->Models().timeDomain;
        // The band's centre, its first channel and its last one.
        struct Row {
            ELDouble* parameter;
            double value;
            const char* text;
        };
        const Row rows[] = {{&transient.frequency, 868.3e6, "868.3MHz"},
                            {&transient.oldFreq, 868.05e6, "868.05MHz"},
                            {&transient.newFreq, 868.55e6, "868.55MHz"}};
        for (const Row& r : rows) {
            SCOPED_TRACE(r.text);
            EXPECT_NEAR(r.parameter->value, r.value, 1e-3);
            ELStringSubItem* cell = SelectValueCell(frame, r.parameter->row);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->text, r.text);
        }
        // A value between channels (a synthesiser's step) shows seven
        // digits; its editor opens with all of them, and Return on the
        // unchanged text changes nothing: the value stays the program's.
        ELStringSubItem* cell = SelectValueCell(frame, transient.oldFreq.row);
        ASSERT_NE(cell, nullptr);
        transient.oldFreq.SetValue(868.0123456e6, 1);
        EXPECT_EQ(cell->text, "868.0123MHz");
        Tap(Qt::Key_Return);
        auto* editor = qobject_cast<QLineEdit*>(frame->listPane->Editor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text().toStdString(), "868.0123456MHz");
        Tap(Qt::Key_Return);
        EXPECT_EQ(frame->listPane->Editor(), nullptr);
        EXPECT_DOUBLE_EQ(transient.oldFreq.value, 868.0123456e6);
        EXPECT_FALSE(transient.oldFreq.Has(ELDouble::UserValue));
        EXPECT_EQ(cell->text, "868.0123MHz");
        // Escape leaves it as it was too.
        Tap(Qt::Key_Return);
        ASSERT_NE(frame->listPane->Editor(), nullptr);
        Type("{Esc}");
        EXPECT_EQ(frame->listPane->Editor(), nullptr);
        EXPECT_DOUBLE_EQ(transient.oldFreq.value, 868.0123456e6);
    }
    Exit();
}

// A frequency typed for the transient that the synthesiser cannot make moves
// to the nearest one it can (on its step, inside the band), stays the user's,
// and its tip says what was typed, where it went and why; a frequency on the
// step stays as typed without a word, and the program's value again (the
// link icon) has none.
TEST_F(ListEntry, ATransientFrequencyMovedOntoTheStepSaysWhereAndWhy) {
    ASSERT_TRUE(Start({"--no-splash"}));
    CChildFrame* frame = NewDesign("ZR421");
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    ELDouble& frequency = doc->Models().timeDomain->frequency;
    const double step = doc->Context().GetChannelStep();
    ASSERT_GT(step, 0.0);
    // Off the step: 868.5 MHz is not a whole number of steps.
    ASSERT_GT(std::abs(std::remainder(868.5e6, step)), 1.0);
    const double bandUpper = 868.6e6;

    auto onStep = [step](double f) { return std::abs(std::remainder(f, step)) < 1e-6 * step; };
    auto tip = [](ELStringSubItem* cell) { return cell->HasTip() ? cell->GetTipText() : std::string(); };
    auto moved = [](const std::string& text) { return text.find(" was moved to ") != std::string::npos; };
    struct Case {
        const char* keys;
        double low, high; // where the frequency made lies
        const char* said; // the start of the tip, after the typed value
    };
    const Case cases[] = {
        {"868.5M{Ret}", 868.5e6 - step / 2, 868.5e6 + step / 2, "868.5MHz was moved to 868.5"},
        {"869M{Ret}", bandUpper - step, bandUpper, "869MHz was moved to 868."},
    };
    const char* const why[] = {"the nearest frequency the synthesiser can make (its step is ",
                               "the nearest frequency of the band that the synthesiser can make"};
    std::string madeFirst; // where 868.5 MHz went, as the editor shows it
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.keys);
        ELStringSubItem* cell = SelectValueCell(frame, frequency.row);
        ASSERT_NE(cell, nullptr);
        Type(c.keys);
        EXPECT_EQ(frame->listPane->Editor(), nullptr);
        EXPECT_GE(frequency.value, c.low);
        EXPECT_LE(frequency.value, c.high);
        EXPECT_TRUE(onStep(frequency.value)) << frequency.value;
        EXPECT_TRUE(frequency.Has(ELDouble::UserValue));
        EXPECT_EQ(cell->textColour, ELDouble::kUserColour);
        const std::string note = tip(cell);
        EXPECT_EQ(note.substr(0, std::string(c.said).size()), c.said) << note;
        EXPECT_NE(note.find(why[i]), std::string::npos) << note;
        // The frequencies it names are the one made and the synthesiser's
        // step, read back from the text.
        auto number = [&note](const std::string& after, const std::string& until) {
            const std::size_t from = note.find(after);
            if (from == std::string::npos) return -1.0;
            const std::size_t start = from + after.size();
            std::string text = note.substr(start, note.find(until, start) - start);
            double value = -1.0;
            int errorAt = 0;
            return ParseEngineering(0, text, value, "Hz", errorAt) ? value : -1.0;
        };
        EXPECT_NEAR(number(" was moved to ", ","), frequency.value, 1e-9 * frequency.value) << note;
        if (i == 0) EXPECT_NEAR(number("its step is ", ")"), step, 1e-6 * step) << note;
        // The edit's word says the same when the value is taken.
        ASSERT_NE(frame->listPane->InfoTip(), nullptr);
        EXPECT_NE(frame->listPane->InfoTip()->text.toStdString().find(c.said), std::string::npos);
        if (i == 0) ASSERT_TRUE(frequency.GetEditText(madeFirst));
    }

    // A frequency on the step, typed with all the digits the editor shows
    // (the one 868.5 MHz went to), is taken as it is: no word.
    ELStringSubItem* cell = SelectValueCell(frame, frequency.row);
    ASSERT_NE(cell, nullptr);
    Type(madeFirst.substr(0, madeFirst.size() - 2) + "{Ret}"); // without the unit's "Hz"
    EXPECT_NEAR(frequency.value, 868.5e6, step / 2);
    EXPECT_TRUE(onStep(frequency.value)) << frequency.value;
    EXPECT_TRUE(frequency.Has(ELDouble::UserValue));
    EXPECT_FALSE(moved(tip(cell))) << tip(cell);

    // Moved again, then back to the program's value with the link icon: the
    // band's centre, calculated, and nothing said.
    Type("868.4M{Ret}");
    ASSERT_TRUE(moved(tip(cell))) << frequency.value;
    ELIconSubItem* icon = frequency.iconCell;
    ASSERT_NE(icon, nullptr);
    const QPoint scroll(frame->listPane->GetScrollPosition().x, frame->listPane->GetScrollPosition().y);
    QTest::mouseClick(frame->listPane->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint((icon->rect.left + icon->rect.right) / 2 - scroll.x(),
                             (icon->rect.top + icon->rect.bottom) / 2 - scroll.y()));
    Settle();
    EXPECT_FALSE(frequency.Has(ELDouble::UserValue));
    EXPECT_DOUBLE_EQ(frequency.value, 868.3e6);
    EXPECT_FALSE(moved(tip(cell))) << tip(cell);
    Exit();
}

// The values a tuning law sets itself are not offered for typing: under
// "Kv and f(V0)" the law sets V1 = 0 V, V2 = 5 V and F1 and F2 from Kv,
// f(V0) and V0; "Two Points" sets Kv, f(V0) and V0 from the points;
// "Kv about Centre" sets f(V0) and V0. A value the user typed that a law
// then sets shows as the program's, and its tip says why.
TEST_F(ListEntry, ValuesTheTuningLawSetsAreNotOfferedForTyping) {
    ASSERT_TRUE(Start({"--no-splash"}));
    CChildFrame* frame = NewDesign("ZR421");
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    ELO_VCO& vco = *doc->Models().vco;
    ASSERT_EQ(vco.name.GetText(), "Custom");
    CEdListView* list = frame->listPane;

    // The typical design's custom VCO has the law "Kv and f(V0)" with Kv,
    // f(V0) and V0 given (fixed, as a library VCO's values are, unless
    // overridden); the law's points are the design's to type.
    struct Law {
        const char* name;
        std::vector<ELDouble*> typed; // offered for typing
        std::vector<ELDouble*> set;   // set by the law
    };
    const Law laws[] = {
        {"Kv and f(V0)", {}, {&vco.v1, &vco.f1, &vco.v2, &vco.f2}},
        {"Two Points", {&vco.v1, &vco.f1, &vco.v2, &vco.f2}, {&vco.kv, &vco.fV0, &vco.v0}},
        {"Kv about Centre", {&vco.v1, &vco.f1, &vco.v2, &vco.f2}, {&vco.fV0, &vco.v0}},
        {"Kv and f(V0)", {}, {&vco.v1, &vco.f1, &vco.v2, &vco.f2}},
    };
    ASSERT_EQ(vco.tuningLaw.GetText(), laws[0].name);
    for (const Law& law : laws) {
        SCOPED_TRACE(law.name);
        ChooseWithKeys(frame, vco.tuningLaw.row, law.name);
        ASSERT_EQ(vco.tuningLaw.GetText(), law.name);
        for (ELDouble* p : law.typed) {
            auto* cell = dynamic_cast<ELStringSubItem*>(p->row->GetSubItem(1));
            ASSERT_NE(cell, nullptr);
            EXPECT_TRUE(cell->IsEditable()) << p->GetLabel();
        }
        for (ELDouble* p : law.set) {
            SCOPED_TRACE(p->GetLabel());
            ELStringSubItem* cell = SelectValueCell(frame, p->row);
            ASSERT_NE(cell, nullptr);
            EXPECT_FALSE(cell->IsEditable());
            // Return opens no editor, and digits typed change nothing.
            const double value = p->value;
            Type("{Ret}");
            EXPECT_EQ(list->Editor(), nullptr);
            Type("3{Ret}");
            EXPECT_EQ(list->Editor(), nullptr);
            EXPECT_EQ(p->value, value);
        }
        // Under "Two Points" the user types V1; "Kv about Centre" keeps it.
        if (law.name == std::string("Two Points")) {
            ASSERT_NE(SelectValueCell(frame, vco.v1.row), nullptr);
            Type("0.5{Ret}");
            EXPECT_DOUBLE_EQ(vco.v1.value, 0.5);
            EXPECT_TRUE(vco.v1.Has(ELDouble::UserValue));
        } else if (law.name == std::string("Kv about Centre")) {
            EXPECT_DOUBLE_EQ(vco.v1.value, 0.5);
            EXPECT_TRUE(vco.v1.Has(ELDouble::UserValue));
        }
    }
    // "Kv and f(V0)" sets V1 to 0 V: the typed 0.5 V gave way, and says so.
    EXPECT_EQ(vco.v1.value, 0.0);
    EXPECT_FALSE(vco.v1.Has(ELDouble::UserValue));
    auto* v1 = dynamic_cast<ELStringSubItem*>(vco.v1.row->GetSubItem(1));
    ASSERT_NE(v1, nullptr);
    ASSERT_TRUE(v1->HasTip());
    EXPECT_NE(v1->GetTipText().find("The tuning law \"Kv and f(V0)\" sets V1 from Kv, f(V0) and V0"),
              std::string::npos)
        << v1->GetTipText();
    Exit();
}

// A choice too long for its cell reads from its start, cut at its end, and
// its tip holds the whole text; saved for review.
TEST_F(ListEntry, ALongChoiceReadsFromItsStart) {
    ASSERT_TRUE(Start({"--no-splash"}));
    CChildFrame* frame = NewDesign("ZR411");
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    ELModel& measurement = doc->Models().spectrumAnalyser->measurement;
    ChooseWithKeys(frame, measurement.row, "Adjacent Channel Power");
    auto* cell = dynamic_cast<ELStringSubItem*>(measurement.row->GetSubItem(1));
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->text, "Adjacent Channel Power");

    // The list paints it: the text did not fit, and the tip over the cell
    // is the whole choice.
    frame->listPane->viewport()->repaint();
    EXPECT_TRUE(cell->HasTip());
    EdListModel& list = frame->listPane->Model();
    qw::Rect tool;
    const int id = list.ToolAt(
        {(cell->rect.left + cell->rect.right) / 2, (cell->rect.top + cell->rect.bottom) / 2}, tool);
    ASSERT_NE(id, 0);
    EXPECT_EQ(list.GetToolText(id).substr(0, 22), "Adjacent Channel Power");

    // The picture: the list around the cell, twice its size.
    const QPoint scroll(frame->listPane->GetScrollPosition().x, frame->listPane->GetScrollPosition().y);
    const QRect around(0, cell->rect.top - scroll.y() - 60, frame->listPane->viewport()->width(), 140);
    const QImage picture = frame->listPane->viewport()->grab(around).toImage();
    picture.scaled(picture.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .save(QString::fromStdString((qwtest::ReviewDir("list_entry") / "long_choice.png").string()));
    Exit();
}

// Answers the next `count` message boxes with OK as they show, one after the
// other, and keeps their texts.
void AnswerBoxes(std::vector<std::string>& seen, int count) {
    if (count <= 0) return;
    qwtest::WhenShown<qw::MessageDialog>([&seen, count](qw::MessageDialog* box) {
        seen.push_back(box->findChild<QLabel*>("qw_message_text")->text().toStdString());
        AnswerBoxes(seen, count - 1);
        box->Buttons()->button(QDialogButtonBox::Ok)->click();
    });
}

// As ChooseWithKeys, with the Return that takes the entry pressed and
// released at once: the box the choice raises takes the focus before the
// key is let go.
void ChooseWithKeysAndABox(CChildFrame* frame, EdListRow* row, const std::string& entry) {
    ASSERT_NE(SelectValueCell(frame, row), nullptr);
    Tap(Qt::Key_Return);
    auto* combo = qobject_cast<CComboInListView*>(frame->listPane->Editor());
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(QString::fromStdString(entry));
    ASSERT_GE(index, 0) << entry;
    Tap(Qt::Key_Home);
    for (int i = 0; i < index; ++i) Tap(Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(frame->listPane->Editor(), nullptr);
}

// A preset library replaced by hand in the install: one preset names a mask
// the mask library does not hold, one gives values outside their fields'
// limits. Chosen in the list's own choice editor (the list opened with
// Return, the entry picked with the keys, taken with Return), each shows
// its message in a real box once the choice is in, and after OK the program
// goes on with the preset's other settings, no mask and the fields in range.
TEST_F(ListEntry, APresetAFaultyLibraryRefusesIsSaidAfterTheChoiceAndTheProgramGoesOn) {
    std::string presets = qw::ReadFileText((qwtest::SourceDir() / "data/libraries/SpecAnMeas.txt").string());
    presets += R"(
.model "Faulty mask"
Measurement = 4
RBW = 10k
Span = 500k
Detector = 2
Mask = "No such mask"
.endmodel
.model "Faulty limits"
Distance = -3
Measurement = 3
PercentBW = 250
.endmodel
)";
    ScrambleBytes(presets);
    WriteText(install / "res/SpecAnMeas.ldr", presets);
    ASSERT_TRUE(Start({"--no-splash"}));
    qw::InstallQtServices(); // boxes with their own event loop, as the program shows them
    CChildFrame* frame = NewDesign("ZR411");
    QuenwickDoc* doc = DesignOf(frame);
    ASSERT_NE(doc, nullptr);
    ELOSpectrumAnalyser& a = *doc->Models().spectrumAnalyser;
    ASSERT_GT(a.measurementLibrary.count, 2);
    ASSERT_EQ(a.measurementLibrary.names[a.measurementLibrary.count - 1], "Faulty limits");

    std::vector<std::string> seen;
    AnswerBoxes(seen, 1);
    ChooseWithKeysAndABox(frame, a.presetTest.row, "Faulty mask");
    Settle();
    EXPECT_EQ(seen,
              std::vector<std::string>{"The mask \"No such mask\" of the preset is not in the mask library"});
    EXPECT_EQ(frame->listPane->Editor(), nullptr);
    EXPECT_EQ(a.presetTest.text, "Faulty mask");
    EXPECT_EQ(a.displayMask.text, "none");
    EXPECT_EQ(a.measurement.GetSelectedId(), 4);
    EXPECT_EQ(a.ResolutionBandwidth(), 10e3);
    EXPECT_EQ(a.span.value, 500e3);
    // The window manager gives the main window back its focus after a box.
    auto backToTheMainWindow = [this] {
        app->mainFrame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainFrame.get()));
    };
    backToTheMainWindow();

    // The limits: Distance 0.01 m to 10 km, containing 1 % to 99.999 %
    // (data/templates/analyser.txt).
    seen.clear();
    AnswerBoxes(seen, 2);
    ChooseWithKeysAndABox(frame, a.presetTest.row, "Faulty limits");
    Settle();
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "The preset test \"Faulty limits\" sets Distance to -3.00m, which is out of range: "
                        "Distance keeps 3.00m",
                        "The preset test \"Faulty limits\" sets containing to 250.0%, which is out of range: "
                        "containing keeps 99.00%"}));
    EXPECT_EQ(a.presetTest.text, "Faulty limits");
    EXPECT_EQ(a.distance.value, 3.0);
    EXPECT_EQ(a.containing.value, 99.0);
    EXPECT_EQ(a.measurement.GetSelectedId(), 3);
    EXPECT_TRUE(a.distance.flags & ELDouble::Editable);
    backToTheMainWindow();

    // The program goes on: the next choice is taken without a word.
    ChooseWithKeys(frame, a.presetTest.row, "Occupied bandwidth");
    Settle();
    EXPECT_EQ(a.presetTest.text, "Occupied bandwidth");
    EXPECT_EQ(seen.size(), 2u);
    qw::SetUiPresenter(nullptr);
    Exit();
}

// The numeric edit box of dialogs shares the editor's typing: a capital
// prefix typed with its Shift is a prefix.
TEST_F(ListEntry, ANumericEditBoxTakesCapitalPrefixes) {
    ASSERT_TRUE(Start({"--no-splash"}));
    QWidget dialog;
    ELDblEdit* box = new ELDblEdit(&dialog);
    QLineEdit* other = new QLineEdit(&dialog);
    other->move(0, 40);
    ELDouble parameter("Frequency");
    parameter.Setup("Frequency", "Hz", nullptr, 1, ELDouble::SmartExponents | ELDouble::EngMultipliers, 2e3);
    parameter.AttachView(box);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    box->setFocus();
    box->selectAll();
    Settle();
    Type("10{Shift}M");
    EXPECT_EQ(box->text().toStdString(), "10MHz");
    EXPECT_DOUBLE_EQ(parameter.value, 2e3); // nothing taken yet
    other->setFocus();                      // leaving the box commits
    Settle();
    EXPECT_DOUBLE_EQ(parameter.value, 10e6);
    Exit();
}

} // namespace
