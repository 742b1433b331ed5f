#include "wb_fixture.h"

#include "framework/ui/info_tip.h"
#include "framework/ui/progress_dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(InfoTip, ATipThatHidesOnMoveStaysWhileTheMouseRests) {
    CXInfoTip tip;
    QPoint mouse(300, 300);
    tip.cursorPosition = [&] { return mouse; };
    tip.watchPeriod = 50;
    // The tail points at a cell's top edge, not where the mouse is.
    tip.Show("Loop bandwidth\nof the PLL", QPoint(200, 250), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 1000));
    EXPECT_TRUE(tip.IsTimerRunning(CXInfoTip::kWatch));
    EXPECT_EQ(CXInfoTip::kWatchPeriodMs, 1500);
    QTest::qWait(3 * tip.watchPeriod); // watch ticks while the mouse has not moved
    EXPECT_TRUE(tip.isVisible());
    mouse += QPoint(1, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip.isVisible(); }, 2000));
    EXPECT_FALSE(tip.IsTimerRunning(CXInfoTip::kWatch));
}

TEST(InfoTip, TheTailPointsAtThePointAndMoreLinesMakeATallerBalloon) {
    CXInfoTip tip;
    QPoint mouse(0, 0);
    tip.cursorPosition = [&] { return mouse; };
    tip.Show("one line", QPoint(400, 300), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 1000));
    EXPECT_FALSE(tip.IsTimerRunning(CXInfoTip::kWatch)); // shown only: no watch
    // The tail's tip is at (7, h + 8) in the balloon, h = height - 15.
    EXPECT_EQ(tip.pos() + QPoint(CXInfoTip::kMargin, tip.height() - CXInfoTip::kTail + 8), QPoint(400, 300));
    const int oneLine = tip.height();
    tip.Show("one line\ntwo lines\nthree", QPoint(400, 300), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.height() > oneLine; }, 1000));

    // 100 x 30 text: 114 x 44 balloon plus the 15-pixel tail.
    CXInfoTip::Shape s = CXInfoTip::Layout(QSize(100, 30), QSize());
    EXPECT_EQ(s.width, 114);
    EXPECT_EQ(s.height, 59);
    EXPECT_TRUE(s.path.contains(QPointF(8, 50))); // inside the tail, below the body
    CXInfoTip::Shape withIcon = CXInfoTip::Layout(QSize(100, 10), QSize(32, 32));
    EXPECT_EQ(withIcon.width, 114 + 37);
    EXPECT_EQ(withIcon.height, 32 + 15);
}

// A source whose computation runs a progress box and pumps it, as the time
// simulation does; meanwhile another change asks for a recalculation.
struct Simulation : YADataSource, YASymbol {
    Simulation(CYAWorkbookDoc& doc) : YADataSource(&doc), YASymbol("TIME_DOMAIN") { doc.AddChild(this); }
    int GetSymbolType() const override { return kResultsSource; }
    void Recompute(YARecalcManager*, int) override {
        ++runs;
        depth = std::max(depth, ++inside);
        if (runs == 1) {
            ProgressDialog box;
            box.Create();
            other->NotifyChanged(1); // posts a recalculation request to the view
            // A probe posted after the request: when it has arrived, so has the request.
            auto* doc = static_cast<CYAWorkbookDoc*>(static_cast<YASymbol*>(this)->parent);
            doc->PostToView(qw::WM_APP_ANALYSER, doc->RegisterObject(&probe), 1);
            for (int step = 0; step <= 100 && !box.PumpMessages(); step += 20) box.SetPos(step);
            probeArrivedDuringPump = probe.events;
            otherRanDuringPump = other->runs;
        }
        --inside;
    }
    struct Other : YADataSource, YASymbol {
        Other(CYAWorkbookDoc& doc) : YADataSource(&doc), YASymbol("OTHER") { doc.AddChild(this); }
        int GetSymbolType() const override { return kResultsSource; }
        void Recompute(YARecalcManager*, int) override { ++runs; }
        int runs = 0;
    };
    struct Probe : YAWorkbookDocObject {
        void OnWorkbookEvent(std::intptr_t) override { ++events; }
        int events = 0;
    };
    Other* other = nullptr;
    Probe probe;
    int probeArrivedDuringPump = -1;
    int runs = 0;
    int inside = 0;
    int depth = 0;
    int otherRanDuringPump = -1;
};

TEST(ProgressBox, NoSecondRecalculationStartsWhileItPumps) {
    wbtest::Window w({"Summary"});
    auto* sim = new Simulation(w.doc);
    sim->other = new Simulation::Other(w.doc);
    sim->NotifyChanged(1); // posted to the view
    QApplication::processEvents();
    EXPECT_EQ(sim->runs, 1);
    EXPECT_EQ(sim->depth, 1);
    EXPECT_EQ(sim->probeArrivedDuringPump, 1); // the box's pumping delivered the queued messages
    EXPECT_EQ(sim->otherRanDuringPump, 0);     // but the request waited for the running calculation
    QApplication::processEvents();
    EXPECT_EQ(sim->other->runs, 1); // and ran after it
}

TEST(ProgressBox, CancelAndEscapeMarkCancelledAndLeaveTheBoxOpen) {
    ProgressDialog box;
    box.line1 = "Time simulation in progress ";
    box.line2 = "Lock time";
    box.Create();
    EXPECT_EQ(box.windowTitle(), "Progress meter");
    EXPECT_EQ(box.PumpMessages(), 0);
    box.cancelButton->click();
    box.cancelButton->click();
    EXPECT_EQ(box.PumpMessages(), 1);
    EXPECT_TRUE(box.isVisible());
    ProgressDialog other;
    other.Create();
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_EQ(other.cancelled, 1);
    EXPECT_TRUE(other.isVisible());

    StatusBoxDialog status;
    status.Create();
    status.SetLines("", "Searching for libraries");
    EXPECT_EQ(status.text2->text(), "Searching for libraries");
    EXPECT_EQ(status.text2->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
}

} // namespace
