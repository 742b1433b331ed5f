#pragma once
// The spectrum analyser's averaging worker: a background thread that adds
// frames of the simulated signal, taken at random positions, to the engine's
// accumulators until the requested number of traces is reached, and tells
// the user-interface thread about the new spectrum at most about twice a
// second and once at the end.
//
// Hand-over protocol. Everything the frames touch (the engine, the signal,
// its phasor, frames done and traces requested) is guarded by `lock`. The
// user-interface thread Pause()s the worker (it leaves its loop after the
// frame in hand and reports idle), re-plans under the lock, and Resume()s it.
// Abort and quit are atomic flags read outside the lock; start and idle are
// state words under a separate small mutex with one condition variable, so
// that neither side can miss the other's signal.

#include "framework/containers.h"
#include "platform/dft.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class FFTSpectrumAnalyser;

class AnalyserWorker {
public:
    using Clock = std::chrono::steady_clock;
    // Injected services; the defaults are the steady clock, no post and the
    // calling thread's own 15-bit generator.
    struct Services {
        std::function<Clock::time_point()> now;
        // Posts the progress message; never waits for the receiver.
        std::function<bool()> post;
        // An integer 0 .. 32767, drawn on the thread that runs the frame.
        std::function<int()> random;
    };
    // At most one progress post per this interval, plus one at completion.
    static constexpr std::chrono::milliseconds kPostInterval{500};

    AnalyserWorker(FFTSpectrumAnalyser& engine, Services services);
    AnalyserWorker(const AnalyserWorker&) = delete;
    AnalyserWorker& operator=(const AnalyserWorker&) = delete;
    // Stops and joins a running thread (it leaves after at most one frame);
    // returns at once when no thread was ever started.
    ~AnalyserWorker();

    // Starts the thread when none exists (below normal priority where the
    // system allows it). The thread waits idle for Resume().
    void EnsureStarted();
    bool Started() const { return thread_.joinable(); }
    // Makes a running worker leave its loop after the frame in hand and waits
    // until it is idle. False when it did not become idle within `timeout`;
    // the caller may still take the lock (it then waits for that frame).
    bool Pause(std::chrono::milliseconds timeout);
    // Lets the worker run again on what is under the lock now.
    void Resume();
    // After Resume: waits until the worker has finished the frames asked for
    // (or was stopped). False when it is still busy after `timeout`.
    bool WaitUntilDone(std::chrono::milliseconds timeout);
    // Stops and joins the thread; nothing when none exists.
    void Stop();

    // Synchronous mode: runs up to `count` frames on the calling thread with
    // the same steps, clock and posts as the thread. The thread must be idle
    // or absent. Returns the frames added.
    int RunFrames(int count);

    // --- Guarded by `lock`.
    std::mutex lock;
    Vector<qw::ComplexF> signal;
    qw::ComplexF phasor{1.0f, 0.0f};
    int framesDone = 0;
    int tracesRequested = 1;

    // The post used when none was injected (set before the thread starts).
    void SetPoster(std::function<bool()> post) {
        if (!services_.post) services_.post = std::move(post);
    }

    // Progress posts made so far (for tests and the bench).
    int PostCount() const { return posts_.load(); }
    bool IsIdle() const;

private:
    void Main();
    // One frame under the lock; false when there is nothing (more) to do.
    bool Frame(int& done, int& requested);
    // Posts when the interval has passed or the averaging is complete.
    void MaybePost(int done, int requested, Clock::time_point& t0);

    FFTSpectrumAnalyser& engine_;
    Services services_;
    std::thread thread_;
    std::atomic<bool> abort_{false};
    std::atomic<bool> quit_{false};
    std::atomic<int> posts_{0};

    mutable std::mutex stateMutex_;
    std::condition_variable stateChanged_;
    bool startRequested_ = false;
    bool idle_ = false;
};
