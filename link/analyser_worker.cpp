/*
 * Runs the averaging either on a background thread (Main) or on the caller's thread (RunFrames),
 * both built from Frame and MaybePost. Main marks itself idle and waits for startRequested_. It
 * then adds frames until abort_ is set, a frame is refused or the requested count is reached, and
 * goes back to idle. Pause sets abort_ and withdraws a pending start, Resume clears abort_ and
 * requests a start, and Stop sets quit_ plus a start so the waiting thread wakes and leaves. idle_
 * and startRequested_ change only under stateMutex_, and each change is signalled on
 * stateChanged_.
 */
#include "link/analyser_worker.h"

#include "link/spectrum_engine.h"
#include "platform/random.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

AnalyserWorker::AnalyserWorker(FFTSpectrumAnalyser& engine, Services services)
    : engine_(engine), services_(std::move(services)) {
    if (!services_.now) services_.now = [] { return Clock::now(); };
    if (!services_.random) services_.random = [] { return qw::ThreadRandom15().Next(); };
}

AnalyserWorker::~AnalyserWorker() {
    Stop();
}

void AnalyserWorker::EnsureStarted() {
    if (thread_.joinable()) return;
    // After Stop has joined the thread, quit_ is still true; without this reset a restarted thread
    // would leave at its first wake-up.
    quit_ = false;
    abort_ = false;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        idle_ = false;
        startRequested_ = false;
    }
    thread_ = std::thread([this] { Main(); });
}

bool AnalyserWorker::IsIdle() const {
    std::lock_guard<std::mutex> state(stateMutex_);
    return idle_;
}

bool AnalyserWorker::Pause(std::chrono::milliseconds timeout) {
    // Main checks abort_ before and after each frame, so its loop ends after the frame in hand.
    abort_ = true;
    if (!thread_.joinable()) return true;
    std::unique_lock<std::mutex> state(stateMutex_);
    // A start not yet taken up is withdrawn: the worker stays idle until the
    // next Resume, which will carry the new plan.
    startRequested_ = false;
    // Main's notify when it sets idle_ wakes this wait.
    return stateChanged_.wait_for(state, timeout, [this] { return idle_; });
}

void AnalyserWorker::Resume() {
    abort_ = false;
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        startRequested_ = true;
    }
    stateChanged_.notify_all();
}

bool AnalyserWorker::WaitUntilDone(std::chrono::milliseconds timeout) {
    if (!thread_.joinable()) return true;
    std::unique_lock<std::mutex> state(stateMutex_);
    // Just after Resume, idle_ is still true until the thread takes the start, so idle_ alone
    // would return before any frame was added.
    return stateChanged_.wait_for(state, timeout, [this] { return idle_ && !startRequested_; });
}

void AnalyserWorker::Stop() {
    if (!thread_.joinable()) return;
    abort_ = true;
    quit_ = true;
    {
        std::lock_guard<std::mutex> state(stateMutex_);
        // The start request wakes the thread waiting in Main, which then sees quit_ and breaks
        // out.
        startRequested_ = true;
    }
    stateChanged_.notify_all();
    thread_.join();
}

bool AnalyserWorker::Frame(int& done, int& requested) {
    std::lock_guard<std::mutex> guard(lock);
    requested = tracesRequested;
    done = framesDone;
    // done and requested are filled in even when nothing is left, so callers always see the
    // current counts.
    if (framesDone >= tracesRequested) return false;
    const int n = signal.Size();
    if (n < 1) return false;
    // The frame start uses 64-bit arithmetic: r x n overflows 32 bits for long signals.
    const int start = qw::ScaleRandom15(services_.random(), n);
    // A frame the engine refuses (no plan) ends the averaging instead of
    // counting frames that were never added.
    if (!engine_.AccumulateFrame(signal.elements, n, phasor, start)) return false;
    done = ++framesDone;
    return true;
}

void AnalyserWorker::MaybePost(int done, int requested, Clock::time_point& t0) {
    const Clock::time_point t = services_.now();
    // The done == requested test forces a post for the last frame even when the interval has not
    // passed.
    if (t - t0 > kPostInterval || done == requested) {
        if (services_.post) services_.post();
        ++posts_;
        // t0 moves only when a post is made, so the interval counts from the last post.
        t0 = t;
    }
}

int AnalyserWorker::RunFrames(int count) {
    Clock::time_point t0 = services_.now();
    int added = 0;
    while (added < count) {
        int done = 0, requested = 0;
        if (!Frame(done, requested)) break;
        ++added;
        MaybePost(done, requested, t0);
    }
    return added;
}

void AnalyserWorker::Main() {
#if defined(__linux__)
    // Below normal priority, so that averaging never slows the user's editing.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    for (;;) {
        {
            std::unique_lock<std::mutex> state(stateMutex_);
            idle_ = true;
            stateChanged_.notify_all();
            stateChanged_.wait(state, [this] { return startRequested_; });
            // Consuming the request makes the next pass through the loop wait for a new Resume.
            startRequested_ = false;
            idle_ = false;
        }
        if (quit_) break;
        Clock::time_point t0 = services_.now();
        while (!abort_) {
            int done = 0, requested = 0;
            if (!Frame(done, requested)) break;
            // A Pause that arrives during the frame skips the post and the completion test.
            if (abort_) break;
            MaybePost(done, requested, t0);
            if (done >= requested) break;
        }
    }
    // After quit the thread reports idle, so a Pause or WaitUntilDone still waiting returns true.
    std::lock_guard<std::mutex> state(stateMutex_);
    idle_ = true;
    stateChanged_.notify_all();
}
