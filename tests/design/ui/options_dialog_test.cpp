// The Options dialog driven as a user would: the shown switch follows its bit,
// the hidden switches keep theirs, and OK or Cancel decide what the design
// context stores.

#include "design/design_context.h"
#include "design/ui/design_window_ui.h"
#include "design/ui/options_dialog.h"
#include "pll/design_options.h"
#include "support/fake_design_context.h"
#include "support/test_paths.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Returns null when the dialog has no QDialogButtonBox child, and otherwise the first such box's
// button of the given kind.
QPushButton* Button(OptionsDialog& dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

// Runs `act` on the Options dialog once it is shown modally.
void WhenShown(std::function<void(OptionsDialog&)> act) {
    // A zero-delay single shot fires only once control returns to an event loop, which is the
    // modal loop that EditOptions runs. The dialog is therefore up and visible when the lambda
    // looks for it. `act` is captured by value because WhenShown returns before the timer fires.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<OptionsDialog*>(w); dialog && dialog->isVisible()) {
                act(*dialog);
                return;
            }
        }
        // Reached only when no visible OptionsDialog is among the top-level widgets. This records
        // a non-fatal failure rather than ending the test.
        ADD_FAILURE() << "the Options dialog did not open";
    });
}

TEST(OptionsDialog, ShowsOnlyThePullingSwitchAndKeepsHiddenBitsOnOk) {
    // Test1 and Test4 have no visible switch, so this word checks that bits the user cannot see
    // are carried through the dialog.
    const std::int32_t loaded =
        DesignOptions::SimulatePullingInAsk | DesignOptions::Test1 | DesignOptions::Test4;
    OptionsDialog dialog(loaded);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Set Preferences");
    QCheckBox* pulling = dialog.findChild<QCheckBox*>("check1201");
    ASSERT_NE(pulling, nullptr);
    EXPECT_TRUE(pulling->isVisible());
    EXPECT_EQ(pulling->text(), "Simulate Frequency Pulling in ASK");
    EXPECT_TRUE(pulling->isChecked());
    // The switches with ids 1202 to 1206 must exist in the dialog while staying hidden.
    for (int id : {1202, 1203, 1204, 1205, 1206}) {
        QCheckBox* box = dialog.CheckBox(id);
        ASSERT_NE(box, nullptr) << id;
        EXPECT_FALSE(box->isVisible()) << id;
    }
    EXPECT_TRUE(dialog.CheckBox(OptionsDialog::kTest1)->isChecked());
    EXPECT_FALSE(dialog.CheckBox(OptionsDialog::kTest2)->isChecked());

    // The click toggles only the check box. OptionBits keeps the loaded word until OK is pressed.
    QTest::mouseClick(pulling, Qt::LeftButton);
    EXPECT_FALSE(pulling->isChecked());
    EXPECT_EQ(dialog.OptionBits(), loaded); // nothing changes before OK
    QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // OK clears only the pulling bit. The loaded word minus SimulatePullingInAsk leaves Test1 |
    // Test4.
    EXPECT_EQ(dialog.OptionBits(), DesignOptions::Test1 | DesignOptions::Test4);
}

TEST(OptionsDialog, CancelKeepsTheWord) {
    OptionsDialog dialog(DesignOptions::SimulatePullingInAsk);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.CheckBox(OptionsDialog::kPullingInAsk), Qt::LeftButton);
    QTest::mouseClick(Button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // After a click and Cancel, the word is the one the dialog was built with.
    EXPECT_EQ(dialog.OptionBits(), DesignOptions::SimulatePullingInAsk);
}

// The Options command of the design: a changed word is stored and a Recalc
// All asked for; OK without a change and Cancel change nothing.
TEST(OptionsCommand, StoresOnlyAChangedWordAndThenRecalculates) {
    qwtest::FakeDesignDocument doc;
    QorDesignContext context(&doc.owner, (qwtest::StageDir() / "res" / "auxData.ldr").string());
    DesignWindowUi ui;
    context.SetUi(&ui);
    // Every case below starts from this stored word. The first two cases leave it unchanged, so
    // the third still toggles the pulling bit off.
    context.MutableOptions().optionBits = DesignOptions::SimulatePullingInAsk | DesignOptions::Test3;

    struct Case {
        const char* what;
        bool clickPulling;
        bool ok;
        int expectedResult;
        std::int32_t expectedBits;
    };
    // The third case clicks the switch and presses OK: SimulatePullingInAsk | Test3 becomes Test3,
    // EditOptions returns 1, and a recalculation follows. Both other cases expect 0 and the word
    // as stored.
    const Case cases[] = {
        {"OK without a change", false, true, 0, DesignOptions::SimulatePullingInAsk | DesignOptions::Test3},
        {"Cancel after a change", true, false, 0, DesignOptions::SimulatePullingInAsk | DesignOptions::Test3},
        {"OK after a change", true, true, 1, DesignOptions::Test3},
    };
    for (const Case& c : cases) {
        // The count taken before each case lets every case check for a new recalculation
        // independently of the earlier ones.
        const int runsBefore = doc.recalculations;
        // The handler must be armed before EditOptions is called, because that call blocks until
        // the modal dialog closes.
        WhenShown([c](OptionsDialog& dialog) {
            if (c.clickPulling)
                QTest::mouseClick(dialog.CheckBox(OptionsDialog::kPullingInAsk), Qt::LeftButton);
            QTest::mouseClick(Button(dialog, c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        EXPECT_EQ(context.EditOptions(), c.expectedResult) << c.what;
        EXPECT_EQ(context.Options().optionBits, c.expectedBits) << c.what;
        // Without a view the Recalc All runs at once.
        EXPECT_EQ(doc.recalculations > runsBefore, c.expectedResult == 1) << c.what;
    }
}

} // namespace
