/*
 * Tests the numeric edit box, the one-value dialog and the ELDouble property sheet on real Qt
 * widgets. Each test shows a window and waits for it to become active, so focus moves deliver
 * focus events. It then drives the widgets with QTest keys, clicks and focus changes, and checks
 * both the bound ELDouble and the displayed text. Moving the focus out of the box is what commits
 * its text, so BoxDialog places a second line edit beside it. Sheet messages land in the headless
 * presenter, whose list is cleared before each check.
 */
#include "../param_test_support.h"
#include "elements/ui/el_double_dialogs.h"
#include "framework/ui/numeric_edit.h"
#include "platform/ui_services.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A dialog with a numeric box bound to a parameter, and a second box to move the focus to.
struct BoxDialog {
    // 3300 with units Hz shows as "3.30kHz". The window must be active before setFocus so that
    // focus events arrive, and selectAll makes the first key typed replace the whole text.
    BoxDialog() {
        parameter.name = "Freq";
        parameter.owner = &owner;
        parameter.units = "Hz";
        parameter.SetValue(3300, 1);
        box = new ELDblEdit(&dialog);
        other = new QLineEdit(&dialog);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(box);
        layout->addWidget(other);
        layout->addWidget(buttons);
        parameter.AttachView(box);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        box->setFocus();
        box->selectAll();
    }
    paramtest::Owner owner;
    ELDouble parameter;
    QDialog dialog;
    ELDblEdit* box;
    QLineEdit* other;
    QDialogButtonBox* buttons;
};

// The box re-adds the "kHz" of the replaced text after the typed digit and leaves the cursor just
// after it, at position 1; F2 restores the text shown before editing.
TEST(NumericEditBox, TheFirstDigitBringsTheUnitAndF2TheLastValue) {
    BoxDialog d;
    EXPECT_EQ(d.box->text(), "3.30kHz");
    QTest::keyClick(d.box, '5');
    EXPECT_EQ(d.box->text(), "5kHz");
    EXPECT_EQ(d.box->cursorPosition(), 1);
    QTest::keyClick(d.box, Qt::Key_F2);
    EXPECT_EQ(d.box->text(), "3.30kHz");
    EXPECT_EQ(d.box->GetHint(), "Enter new value or press F2 for previous value");
}

// Focus-out turns "5kHz" into 5000 and redisplays it as "5.00kHz". Refused text leaves the value
// unchanged, shows an info tip, pulls the focus back and clears kCommitting afterwards.
TEST(NumericEditBox, LeavingTheBoxCommitsAndARefusalKeepsTheFocus) {
    BoxDialog d;
    QTest::keyClick(d.box, '5');
    d.other->setFocus();
    EXPECT_EQ(d.parameter.value, 5000.0);
    EXPECT_EQ(d.box->text(), "5.00kHz");

    d.box->setFocus();
    d.box->setText("abc");
    d.other->setFocus();
    EXPECT_EQ(d.parameter.value, 5000.0);
    ASSERT_NE(d.box->InfoTip(), nullptr);
    EXPECT_EQ(d.box->InfoTip()->text,
              "Syntax Error\n\nUnexpected symbols: abc\nEnter new value or press F2 for previous value");
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.box->hasFocus(); })); // the box takes the focus back
    EXPECT_EQ(d.box->flags & ELStringView::kCommitting, 0u);
}

// Return with refused text leaves the dialog open with result 0. Even though the focus passes to
// Cancel before the click, cancelling shows no message and leaves 3300 in place.
TEST(NumericEditBox, ReturnWithARefusedTextKeepsTheDialogAndCancelLeavesQuietly) {
    BoxDialog d;
    d.box->setText("abc");
    QTest::keyClick(d.box, Qt::Key_Return);
    EXPECT_TRUE(d.dialog.isVisible());
    EXPECT_EQ(d.dialog.result(), 0);

    // Cancel while the text is still wrong: no commit, no message, closed.
    d.box->HideMessage();
    QPushButton* cancel = d.buttons->button(QDialogButtonBox::Cancel);
    cancel->setFocus(); // the focus reaches Cancel before its click
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(d.dialog.isVisible());
    EXPECT_EQ(d.dialog.result(), QDialog::Rejected);
    EXPECT_EQ(d.box->InfoTip(), nullptr);
    EXPECT_EQ(d.parameter.value, 3300.0);
}

// With Step125, PageUp moves 2000 to 5000. A second box is then attached to the same parameter to
// show that the escapePressed count of 1 is reset to 0 when the focus comes back, so "7k" commits
// as 7000.
TEST(NumericEditBox, StepKeysGoToTheParameterAndEscapeIsForgottenOnTheNextVisit) {
    BoxDialog d;
    d.parameter.flags = ELDouble::Editable | ELDouble::EngMultipliers;
    d.parameter.incrementMethod = ELDouble::Step125;
    d.parameter.SetValue(2000, 1);
    QTest::keyClick(d.box, Qt::Key_PageUp);
    EXPECT_EQ(d.parameter.value, 5000.0); // 2 -> 5 in the 1, 2, 5 sequence
    EXPECT_EQ(d.box->text(), "5.00kHz");

    // On a page that stays open after Escape (here a plain window), later edits still commit.
    QWidget page;
    auto* box = new ELDblEdit(&page);
    auto* other = new QLineEdit(&page);
    other->move(0, 40);
    d.parameter.AttachView(box);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(box->escapePressed, 1);
    other->setFocus();
    box->setFocus();
    EXPECT_EQ(box->escapePressed, 0);
    box->setText("7k");
    other->setFocus();
    EXPECT_EQ(d.parameter.value, 7000.0);
}

// Model fields are set before Initialise fills the widgets. 16e6 shows as "16.0MHz", typing "26"
// over the selection keeps the MHz prefix, and Ok writes 26e6 back to model.value.
TEST(ValueDialog, AsksForOneNumberWithPrefixes) {
    EditELDoubleDlg dialog;
    dialog.model.title = "Reference";
    dialog.model.prompt = "Crystal frequency";
    dialog.model.units = "Hz";
    dialog.model.value = 16e6;
    dialog.Initialise();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Reference");
    EXPECT_EQ(dialog.promptLabel->text(), "Crystal frequency");
    EXPECT_EQ(dialog.valueBox->text(), "16.0MHz");
    dialog.valueBox->setFocus();
    dialog.valueBox->selectAll();
    QTest::keyClicks(dialog.valueBox, "26");
    EXPECT_EQ(dialog.valueBox->text(), "26MHz");
    QTest::mouseClick(dialog.buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.model.value, 26e6);
}

// The sheet opens showing the parameter's current step method, format form, digits and units.
// Twelve digits are refused with exactly one message and the sheet stays open. With four digits in
// scientific form, both prefix flags are dropped and the low four bits of format hold the digit
// count, so 4700 shows as "4700Hz".
TEST(PropertySheet, PagesShowTheParameterAndOkAppliesThem) {
    ELDouble p("Freq");
    p.units = "Hz";
    p.SetValue(4700, 1);
    ELDoublePropertySheet sheet(p);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    EXPECT_EQ(sheet.tabs->tabText(0), "Edit");
    EXPECT_EQ(sheet.tabs->tabText(1), "Format");
    EXPECT_EQ(sheet.editPage->methods->checkedId(), ELDouble::StepMultiply);
    EXPECT_TRUE(sheet.editPage->smartExponents->isChecked());
    EXPECT_EQ(sheet.formatPage->forms->checkedId(), ELDoubleFormatPageModel::FormEngineering);
    EXPECT_EQ(sheet.formatPage->digitsBox->text(), "3");
    EXPECT_EQ(sheet.formatPage->unitsBox->text(), "Hz");

    // Twelve digits are refused and the sheet stays.
    qw::GetHeadlessPresenter().messages.clear();
    sheet.formatPage->digitsBox->setText("12");
    sheet.accept();
    EXPECT_TRUE(sheet.isVisible());
    ASSERT_EQ(qw::GetHeadlessPresenter().messages.size(), 1u);

    // Scientific notation with smart exponents still checked: they go.
    sheet.formatPage->digitsBox->setText("4");
    sheet.formatPage->forms->button(ELDoubleFormatPageModel::FormScientific)->setChecked(true);
    sheet.editPage->methods->button(ELDouble::StepE24)->setChecked(true);
    sheet.accept();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(p.Has(ELDouble::SmartExponents | ELDouble::EngMultipliers));
    EXPECT_EQ(p.format & 0xF, 4u);
    EXPECT_EQ(p.incrementMethod, ELDouble::StepE24);
    EXPECT_EQ(p.text, "4700Hz"); // four digits, no prefix
}

// A step of -1 is refused with "Increment must be > 0" and the sheet stays open; 0.25 is accepted
// and stored in addStep.
TEST(PropertySheet, TheStepBoxRefusesStepsThatAreNotAboveZero) {
    ELDouble p("Freq");
    ELDoublePropertySheet sheet(p);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    qw::GetHeadlessPresenter().messages.clear();
    sheet.editPage->stepBox->setFocus();
    sheet.editPage->stepBox->setText("-1");
    sheet.accept();
    EXPECT_TRUE(sheet.isVisible());
    ASSERT_EQ(qw::GetHeadlessPresenter().messages.size(), 1u);
    EXPECT_EQ(qw::GetHeadlessPresenter().messages[0].text, "Increment must be > 0");
    sheet.editPage->stepBox->setText("0.25");
    sheet.accept();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(p.addStep, 0.25f);
}

} // namespace
