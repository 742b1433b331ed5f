/*
 * Drives the parameter list window with real key and mouse events over a test transmitter's
 * parameters. ListWindow builds and shows the view, adds a "Transmitter" group row, attaches the
 * transmitter's parameters under it and recalculates once. Its helpers find rows and value cells
 * by parameter name and turn logical rectangles into viewport points. The tests cover cursor
 * movement, group boxes, in-place text and choice editors, refused values, cell colours, commands
 * routed to an attached handler, and print scaling. Rendering is checked by counting pixels that
 * fall in loose colour families.
 */
#include "../../framework/flow_fixture.h"
#include "../test_transmitter.h"
#include "elements/param_cells.h"
#include "framework/ui/cell_editors.h"
#include "framework/ui/param_list_view.h"
#include "platform/recording_dc.h"
#include "platform/ui_services.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using txtest::TestTransmitter;

// The transmitter's parameters in a list window of its own.
struct ListWindow {
    // Templates are loaded before the transmitter binds to them. The window must be active before
    // any QTest key click can reach it. Pump and RecalcAll(1) run last, once the rows exist, so
    // each test starts from computed values.
    ListWindow() {
        txtest::LoadTemplates(templates);
        tx.BindTemplate(&templates);
        view.SetOptionBits(0x13);
        view.resize(view.PaneWidth(), 320);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        group = view.Model().AddRow(0, "Transmitter");
        tx.AttachListView(group->id, &view.Model());
        group->SetExpanded(true);
        view.setFocus();
        host.Pump();
        host.manager.RecalcAll(1);
    }
    EdListModel& Model() { return view.Model(); }
    // Finds the parameter among the transmitter's children by name and returns the list row bound
    // to it.
    EdListRow* RowOf(const char* name) { return dynamic_cast<ELVariable*>(tx.FindChild(name))->row; }
    ELStringSubItem* CellOf(const char* name) {
        // Sub-item 1 is the value cell, the one the cursor reaches as column 1.
        return dynamic_cast<ELStringSubItem*>(RowOf(name)->GetSubItem(1));
    }
    // The client point in the middle of a logical rectangle.
    QPoint Centre(const qw::Rect& r) {
        const QPoint s(view.GetScrollPosition().x, view.GetScrollPosition().y);
        // Logical coordinates include the scrolled-away part, so the scroll position is
        // subtracted. For example, left 100, right 200, top 40 and bottom 60 with a scroll of (0,
        // 20) give the point (150, 30).
        return QPoint((r.left + r.right) / 2 - s.x(), (r.top + r.bottom) / 2 - s.y());
    }
    // The click goes to the viewport, because in a scroll area the viewport widget receives the
    // mouse events.
    void Click(const qw::Rect& r) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, Centre(r)); }
    // Returns null both when no editor is open and when the open editor is not a line edit, such
    // as a combo box.
    QLineEdit* TextEditor() { return qobject_cast<QLineEdit*>(view.Editor()); }
    // The cursor on a row's value cell.
    void Select(const char* name) {
        // The index counts only shown rows, so a child row can be selected only while its group is
        // expanded.
        Model().MoveCursor(1, Model().IndexOfShownRow(RowOf(name)));
        view.setFocus();
    }

    // Declaration order matters: tx takes host.owner, so host must be built first, and tx is
    // destroyed before view and templates.
    flowtest::FakeHost host;
    ELObjTemplateManager templates;
    CEdListView view;
    TestTransmitter tx{&host.owner};
    EdListRow* group = nullptr;
};

TEST(ParameterListWindow, KeysAndClicksMoveTheCellCursor) {
    ListWindow w;
    w.Click(w.CellOf("Power")->rect);
    EXPECT_TRUE(w.Model().cursorValid);
    EXPECT_EQ(w.Model().GetCurrentRow(), w.RowOf("Power"));
    EXPECT_EQ(w.Model().currentColumn, 1);
    EXPECT_EQ(w.view.Editor(), nullptr); // the first click only selects

    QTest::keyClick(&w.view, Qt::Key_Down);
    EXPECT_EQ(w.Model().GetCurrentRow(), w.RowOf("Modulation"));
    // Two steps up from Modulation pass Power and reach Frequency, so the rows run Frequency,
    // Power, Modulation.
    QTest::keyClick(&w.view, Qt::Key_Up);
    QTest::keyClick(&w.view, Qt::Key_Up);
    EXPECT_EQ(w.Model().GetCurrentRow(), w.RowOf("Frequency"));
    // Left moves the cursor to the label column, 0.
    QTest::keyClick(&w.view, Qt::Key_Left);
    EXPECT_EQ(w.Model().currentColumn, 0);
}

TEST(ParameterListWindow, TheBoxExpandsAndCollapsesAGroup) {
    ListWindow w;
    EdListRow* modulation = w.RowOf("Modulation");
    ASSERT_TRUE(modulation->hasBox);
    EXPECT_FALSE(modulation->IsExpanded());
    // While Modulation is collapsed, its child Deviation has no layout; expanding the group sets
    // the kLaidOut bit.
    EXPECT_EQ(w.RowOf("Deviation")->state & EdListRow::kLaidOut, 0u);
    w.Click(modulation->boxRect);
    EXPECT_TRUE(modulation->IsExpanded());
    EXPECT_NE(w.RowOf("Deviation")->state & EdListRow::kLaidOut, 0u);

    // The cursor is put on a child first, so collapsing the group has to move it.
    w.Select("Deviation");
    w.Click(modulation->boxRect);
    EXPECT_FALSE(modulation->IsExpanded());
    EXPECT_EQ(w.Model().GetCurrentRow(), modulation); // the cursor went to the group
}

TEST(ParameterListWindow, TypingAPrefixAndReturnCommits) {
    ListWindow w;
    w.Select("Frequency");
    QTest::keyClick(&w.view, Qt::Key_2); // the digit opens the editor and is its first key
    QLineEdit* editor = w.TextEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "2MHz"); // the unit of the value shown, caret before it
    EXPECT_EQ(editor->cursorPosition(), 1);
    // A prefix letter replaces the one after the digit in place: M becomes G, giving 2 GHz.
    QTest::keyClick(editor, 'G');
    EXPECT_EQ(editor->text(), "2GHz");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(w.view.Editor(), nullptr);
    EXPECT_EQ(w.tx.frequency.value, 2e9);
    // The committed value is shown again in the cell's own format, with three significant digits.
    EXPECT_EQ(w.CellOf("Frequency")->text, "2.00GHz");
    EXPECT_TRUE(w.view.hasFocus());
    // Exactly one piece of queued work runs after the commit, and it brings the wavelength up to
    // date.
    EXPECT_EQ(w.host.Pump(), 1);
    EXPECT_EQ(w.tx.wavelength.text, " 150mm"); // 299792458 / 2e9 = 0.1499 m
}

TEST(ParameterListWindow, UnitsGoBehindTheFirstDigitAndPrefixesReplaceEachOther) {
    ListWindow w;
    w.Click(w.RowOf("Modulation")->boxRect);
    w.Select("Deviation"); // shows 20.0kHz
    QTest::keyClick(&w.view, Qt::Key_5);
    QLineEdit* editor = w.TextEditor();
    ASSERT_NE(editor, nullptr);
    // The first digit replaces the whole value but keeps the shown prefix and unit, kHz, behind
    // it.
    EXPECT_EQ(editor->text(), "5kHz");
    QTest::keyClick(editor, 'M');
    EXPECT_EQ(editor->text(), "5MHz");
    QTest::keyClick(editor, 'u');
    EXPECT_EQ(editor->text(), "5uHz");
    // Up commits and moves the list's cursor.
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(w.view.Editor(), nullptr);
    auto* deviation = dynamic_cast<ELDouble*>(w.tx.FindChild("Deviation"));
    // u stands for micro, so 5uHz is 5e-6.
    EXPECT_DOUBLE_EQ(deviation->value, 5e-6);
    // Up moves the cursor from Deviation to the row above it, Modulation.
    EXPECT_EQ(w.Model().GetCurrentRow(), w.RowOf("Modulation"));
}

TEST(ParameterListWindow, ARefusedValueKeepsTheEditorAndEscapeAbandonsIt) {
    ListWindow w;
    w.Select("Frequency");
    QTest::keyClick(&w.view, Qt::Key_5);
    QLineEdit* editor = w.TextEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, 'k');
    EXPECT_EQ(editor->text(), "5kHz"); // below the 1 MHz minimum
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(w.view.Editor(), editor); // still open
    EXPECT_EQ(editor->text(), "5kHz");  // with the refused text
    // The refusal is explained in an info tip that names the parameter and its minimum.
    ASSERT_NE(w.view.InfoTip(), nullptr);
    EXPECT_EQ(
        w.view.InfoTip()->text,
        "5.00kHz is out of range: \"Carrier frequency\" must be >= 1.00MHz\n\nEnter valid data or press ESC");
    // A click elsewhere in the list does not get past the refused editor.
    w.Click(w.CellOf("Power")->rect);
    EXPECT_EQ(w.Model().GetCurrentRow(), w.RowOf("Frequency"));
    EXPECT_EQ(w.view.Editor(), editor);

    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(w.view.Editor(), nullptr);
    // Escape drops the edit, so the value, the cell text and the tip return to their state before
    // typing.
    EXPECT_EQ(w.tx.frequency.value, 868e6);
    EXPECT_EQ(w.CellOf("Frequency")->text, " 868MHz");
    EXPECT_EQ(w.view.InfoTip(), nullptr);
    // Nothing was committed, so the host has no queued work.
    EXPECT_EQ(w.host.Pump(), 0);
}

TEST(ParameterListWindow, AChoiceFromTheListShowsItsBlock) {
    ListWindow w;
    w.Click(w.RowOf("Modulation")->boxRect);
    w.Select("Modulation");
    // On a choice row, Return opens a combo box instead of a line edit.
    QTest::keyClick(&w.view, Qt::Key_Return);
    auto* combo = qobject_cast<QComboBox*>(w.view.Editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "FSK");
    // Index 1 of the three choices is ASK.
    combo->setCurrentIndex(1);
    combo->hidePopup(); // closing the list takes the choice once the closing event is over
    // Running the event loop lets the deferred choice be taken before the checks that follow.
    QApplication::processEvents();
    EXPECT_EQ(w.view.Editor(), nullptr);
    EXPECT_EQ(w.tx.modulation.text, "ASK");
    EXPECT_NE(w.RowOf("Depth")->state & EdListRow::kLaidOut, 0u);
    // Choosing ASK lays out its Depth row and hides the Deviation row of the FSK block.
    EXPECT_EQ(w.RowOf("Deviation")->shown, 0);
}

// Pixels of a rendered value cell in a colour family.
int CountPixels(const QImage& image, const QRect& r, bool (*match)(QColor)) {
    int n = 0;
    // QRect's bottom() and right() are inclusive, hence the <= bounds.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (match(image.pixelColor(x, y))) ++n;
    return n;
}
bool IsBlue(QColor c) {
    // Each family needs one strong channel and two weak ones; blended edge pixels may fall in no
    // family at all.
    return c.blue() > 180 && c.red() < 90 && c.green() < 90;
}
bool IsRed(QColor c) {
    return c.red() > 180 && c.blue() < 90 && c.green() < 90;
}
bool IsDark(QColor c) {
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

TEST(ParameterListWindow, UserForceLinkedAndLinkedValuesHaveTheirColours) {
    ListWindow w;
    ELStringSubItem* cell = w.CellOf("Bandwidth");
    auto cellPixels = [&]() {
        QImage image = w.view.viewport()->grab().toImage();
        const QPoint s(w.view.GetScrollPosition().x, w.view.GetScrollPosition().y);
        const qw::Rect& r = cell->rect;
        // The area is inset by 2 pixels on every side, so the cell's border and grid lines are not
        // counted. For example, left 10 and right 110 give x 12 and width 96.
        return std::make_pair(
            image, QRect(r.left - s.x() + 2, r.top - s.y() + 2, r.right - r.left - 4, r.bottom - r.top - 4));
    };
    // Linked: the window-text colour (black).
    auto [linked, area] = cellPixels();
    EXPECT_GT(CountPixels(linked, area, IsDark), 0);
    EXPECT_EQ(CountPixels(linked, area, IsBlue), 0);

    ASSERT_TRUE(cell->CommitText("100k")); // a usable user value: blue
    w.host.Pump();
    EXPECT_EQ(cell->textColour, ELDouble::kUserColour);
    auto [user, area2] = cellPixels();
    EXPECT_GT(CountPixels(user, area2, IsBlue), 0);
    EXPECT_EQ(CountPixels(user, area2, IsRed), 0);

    ASSERT_TRUE(cell->CommitText("30k")); // less than the 40 kHz needed: red
    w.host.Pump();
    EXPECT_EQ(cell->textColour, ELDouble::kForcedColour);
    auto [forced, area3] = cellPixels();
    EXPECT_GT(CountPixels(forced, area3, IsRed), 0);
    EXPECT_EQ(CountPixels(forced, area3, IsBlue), 0);

    // The icon shows the same state: its image holds the red of force-linked.
    ELIconSubItem* icon = w.tx.bandwidth.iconCell;
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->iconIndex, 6);
    const QPoint s(w.view.GetScrollPosition().x, w.view.GetScrollPosition().y);
    // The icon check covers a 12 by 16 area from the icon cell's top-left corner.
    const QRect iconArea(icon->rect.left - s.x(), icon->rect.top - s.y(), 12, 16);
    EXPECT_GT(CountPixels(forced, iconArea, IsRed), 0);

    // The review picture of the whole list goes beside the test program.
    w.Click(w.RowOf("Modulation")->boxRect);
    w.Select("Power");
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("param_list_review.png");
    // save() returns true only if the image file was written.
    EXPECT_TRUE(w.view.grab().save(path));
}

TEST(ParameterListWindow, TheAttachedHandlerSeesTheViewsCommandsFirst) {
    ListWindow w;
    // With frequency attached as the context handler, the view offers that parameter's commands as
    // its own.
    w.view.AttachContextHandler(&w.tx.frequency);
    EXPECT_TRUE(w.view.HasCommand(ELDouble::CmdEngMultipliers));
    qw::CmdUI state(ELDouble::CmdEngMultipliers);
    // The update reports the command as handled and checked, because engineering multipliers are
    // on for this parameter.
    EXPECT_TRUE(w.view.OnUpdateCommand(state));
    EXPECT_TRUE(state.checked);
    // Running the command turns the multipliers off for this parameter.
    EXPECT_TRUE(w.view.OnCommand(ELDouble::CmdEngMultipliers));
    EXPECT_FALSE(w.tx.frequency.Has(ELDouble::EngMultipliers));
    EXPECT_EQ(w.CellOf("Frequency")->text, "8.68e+08Hz"); // three digits without a prefix
    // Moving the cursor lets the handler go.
    w.Select("Power");
    EXPECT_EQ(w.view.contextHandler, nullptr);
    EXPECT_FALSE(w.view.HasCommand(ELDouble::CmdEngMultipliers));
}

TEST(ParameterListWindow, PrintingMakesEachListPixelTenDevicePixels) {
    ListWindow w;
    qw::RecordingContext dc({8000, 8000}, 600, true);
    w.view.PaintList(dc, true);
    // While printing, each logical list unit becomes ten device units: (24, 19) maps to (240,
    // 190).
    EXPECT_EQ(dc.LPtoDP(qw::Point{24, 19}), (qw::Point{240, 190}));
    bool frequencyLabel = false;
    // The recorded Text calls are searched for the frequency label, which shows that the rows
    // themselves were painted.
    for (const auto& c : dc.Calls("Text")) frequencyLabel = frequencyLabel || c.text == "Carrier frequency";
    EXPECT_TRUE(frequencyLabel);
}

} // namespace
