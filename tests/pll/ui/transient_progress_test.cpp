// The transient run's progress box: shown on the first update, Escape or
// Cancel ends the run, and a cancelled run of the engine says so.

#include "framework/ui/progress_dialogs.h"
#include "pll/ui/transient_progress.h"
#include "tests/support/analytic_loop.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(TransientProgressBox, EscapeEndsTheRun) {
    TransientProgressBox box(nullptr);
    // Update returns true while the run may go on. After Escape it returns false.
    EXPECT_TRUE(box.Update(10));
    ASSERT_NE(box.Dialog(), nullptr);
    EXPECT_TRUE(box.Dialog()->isVisible());
    QTest::keyClick(box.Dialog(), Qt::Key_Escape);
    EXPECT_FALSE(box.Update(20));
    box.Close();
    // Close releases the dialog, so Dialog() goes back to null.
    EXPECT_EQ(box.Dialog(), nullptr);
}

TEST(TransientProgressBox, CancelStopsASimulation) {
    qwtest::LoopParts parts;
    parts.c2 = parts.c1 / 20;
    TransientSetup setup;
    setup.stopTime = 5e-3;
    setup.totalRatio = 100;
    setup.targetVcoFrequency = 100e6;
    setup.startVcoFrequency = 99.9e6;
    TransientSimulation sim(parts, setup);
    // On the first Update there is no dialog yet. The base Update creates it, Cancel is clicked,
    // and a second Update reports the cancel to the simulation.
    struct ClickingBox : TransientProgressBox {
        using TransientProgressBox::TransientProgressBox;
        bool Update(int percent) override {
            const bool first = Dialog() == nullptr;
            TransientProgressBox::Update(percent);
            if (first) QTest::mouseClick(Dialog()->cancelButton, Qt::LeftButton);
            return TransientProgressBox::Update(percent);
        }
    } box(nullptr);
    double clock = 0;
    // The clock callback moves forward by 200 on each call.
    const TransientResult r = sim.Run(&box, [&] { return clock += 200; });
    EXPECT_EQ(r.outcome, TransientOutcome::Cancelled);
    // The run must stop before the 5 ms stop time.
    EXPECT_LT(r.timeReached, setup.stopTime);
}
