// The analyser's averaging: the recalculation's own first frame, the frames
// the worker adds, its progress posts, restarts on edits, and closing a
// design with the worker running or never started.

#include "analyser_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using analysertest::AnalyserDesign;
using namespace std::chrono_literals;

int FramesDone(ELOSpectrumAnalyser& a) {
    std::lock_guard<std::mutex> guard(a.worker.lock);
    return a.worker.framesDone;
}

// Waits until the condition holds or the time is up.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

TEST(AnalyserWorker, SynchronousFramesAndProgressPosts) {
    struct Case {
        int traces;
        long long tickMs; // clock advance per reading
        int added, posts;
    };
    const Case cases[] = {
        // A clock that stands still: one post, at completion.
        {8, 0, 7, 1},
        // 600 ms per reading: every frame is more than 500 ms after the last post.
        {8, 600, 7, 7},
        // 300 ms per reading (one per frame): the second frame is 600 ms after
        // the start and posts; the third, 300 ms later, posts as it completes.
        {4, 300, 3, 2},
        // One trace: the recalculation's own frame completes it; nothing is posted.
        {1, 600, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.traces << " traces, " << c.tickMs << " ms");
        AnalyserDesign d(false, true, c.tickMs);
        ELOSpectrumAnalyser& a = d.A();
        a.numTraces.SetValue(c.traces, 0);
        d.Recalc();
        EXPECT_FALSE(a.worker.Started());
        EXPECT_EQ(FramesDone(a), 1);
        EXPECT_EQ(a.worker.RunFrames(1000), c.added);
        EXPECT_EQ(FramesDone(a), c.traces);
        EXPECT_EQ(a.engine.Frames(), c.traces);
        EXPECT_EQ(static_cast<int>(d.queue.Size()), c.posts);
        qw::PostedMessage m;
        if (d.queue.Take(m)) {
            EXPECT_EQ(m.message, qw::WM_APP_ANALYSER);
            EXPECT_EQ(m.wParam, a.registrationIndex);
            EXPECT_EQ(m.lParam, ELOSpectrumAnalyser::kProgressEvent);
        }
    }
}

TEST(AnalyserWorker, MeasurementOnlyEditKeepsTheFrames) {
    AnalyserDesign d;
    ELOSpectrumAnalyser& a = d.A();
    a.numTraces.SetValue(8, 0);
    d.Recalc();
    a.worker.RunFrames(100);
    ASSERT_EQ(FramesDone(a), 8);
    // Aspect 4 (measurement) or 2 (mask) alone: no new plan, the averaging stays.
    for (std::uint32_t aspect : {ELOSpectrumAnalyser::kAspectMeasurement, ELOSpectrumAnalyser::kAspectMask}) {
        a.changedAspects = aspect;
        d.Recalc();
        EXPECT_EQ(FramesDone(a), 8) << aspect;
        EXPECT_EQ(a.engine.Frames(), 8);
    }
    // A settings edit starts again from the recalculation's frame.
    a.changedAspects = ELOSpectrumAnalyser::kAspectSettings;
    d.Recalc();
    EXPECT_EQ(FramesDone(a), 1);
    a.changedAspects = 0;
}

TEST(AnalyserWorker, ThreadAveragesRestartsOnAnEditAndPosts) {
    AnalyserDesign d(true);
    ELOSpectrumAnalyser& a = d.A();
    a.numTraces.SetValue(64, 0);
    d.Recalc();
    EXPECT_TRUE(a.worker.Started());
    ASSERT_TRUE(WaitFor([&] { return FramesDone(a) == 64; }));
    ASSERT_TRUE(WaitFor([&] { return a.worker.IsIdle(); }));
    EXPECT_GE(d.queue.Size(), 1u); // at least the completion post
    EXPECT_EQ(a.engine.Frames(), 64);

    // An edit re-plans: the count starts again and the worker completes it.
    a.numTraces.SetValue(32, 0);
    a.changedAspects = ELOSpectrumAnalyser::kAspectSettings;
    d.Recalc();
    ASSERT_TRUE(WaitFor([&] { return FramesDone(a) == 32; }));
    ASSERT_TRUE(WaitFor([&] { return a.worker.IsIdle(); }));
    EXPECT_EQ(a.engine.Frames(), 32);

    // The progress message refreshes the trace and the text on this thread.
    YAResult* spectrum = a.CreateResult(ELOSpectrumAnalyser::kSpectrum, nullptr);
    ASSERT_NE(spectrum, nullptr);
    a.OnWorkbookEvent(ELOSpectrumAnalyser::kProgressEvent);
    EXPECT_GT(spectrum->HasData(), 0);
    EXPECT_EQ(a.textResults->lines[3].text, "Max Hold over 32 traces");
}

TEST(AnalyserWorker, ClosingWhileRunningStopsAndJoins) {
    auto d = std::make_unique<AnalyserDesign>(true);
    ELOSpectrumAnalyser& a = d->A();
    a.numTraces.SetValue(32768, 0);
    d->Recalc();
    ASSERT_TRUE(WaitFor([&] { return FramesDone(a) > 2; }));
    // Many recalculations in a row while frames are being added.
    for (int i = 0; i < 5; ++i) {
        a.changedAspects = ELOSpectrumAnalyser::kAspectSettings;
        d->Recalc();
    }
    const auto start = std::chrono::steady_clock::now();
    d->analyser.reset(); // leaves after the frame in hand
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(AnalyserWorker, ClosingWhenNeverStartedIsImmediate) {
    AnalyserDesign d(true);
    ELOSpectrumAnalyser& a = d.A();
    a.analyserOn.SelectId(0);
    d.Recalc();
    EXPECT_FALSE(a.worker.Started());
    const auto start = std::chrono::steady_clock::now();
    d.analyser.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

} // namespace
