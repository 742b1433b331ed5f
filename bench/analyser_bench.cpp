// The analyser's averaging: the worker thread against the bare engine adding
// the same frames of the same signal, the synchronous mode, and the time from
// an edited parameter to the first trace of the new plan (with the worker
// busy averaging when the edit arrives).

#include "elements/object_templates.h"
#include "elements/template_source.h"
#include "link/spectrum_analyser.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/random.h"
#include "tests/support/fake_design_context.h"
#include "tests/support/res_folder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace {

std::string SourceText(const std::string& relative) {
    return qw::ReadFileText(std::string(QW_SOURCE_DIR) + "/data/" + relative);
}

// The preset and mask libraries scrambled into a resource folder of the
// bench's own, as the tests install them; removed at the end.
struct ResFolder : qwtest::ResFolder {
    ResFolder() : qwtest::ResFolder("qw_analyser_bench_") {
        WriteScrambled("SpecAnMeas.ldr", SourceText("libraries/SpecAnMeas.txt"));
        WriteScrambled("SpecAnMask.ldr", SourceText("libraries/SpecAnMask.txt"));
    }
};

// CPU time of the whole process (every thread), s.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

using Clock = std::chrono::steady_clock;

// Counts the worker's posts, notes when the last was made and wakes a waiter
// at each.
class CountingTarget : public qw::MessageTarget {
public:
    bool PostMessage(const qw::PostedMessage&) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++posts;
            lastPost = Clock::now();
        }
        posted.notify_all();
        return true;
    }
    std::mutex mutex;
    std::condition_variable posted;
    int posts = 0;
    Clock::time_point lastPost;
};

// An FSK design of 9600 bit/s seen with 1 kHz RBW over 100 kHz: a record of
// 2048 points.
struct Design {
    explicit Design(bool threaded) {
        // The shipped templates (the mask library's among them) and the analyser's own.
        ReadTemplateSource(SourceText("templates.txt"), templates);
        ReadTemplateSource(SourceText("templates/analyser.txt"), templates);
        SetTemplateManager(&templates);
        context.spec.modulation = 3;
        context.spec.dataRate = 9600;
        context.spec.desiredDeviation = 20e3;
        context.spec.channelWidth = 25e3;
        context.rules.signalBandwidth = 30e3;
        ELOSpectrumAnalyser::Services services;
        services.poster = &target;
        services.threaded = threaded;
        // The worker reads the clock as it starts averaging and after each
        // frame; the first reading after `armed` is set marks the start.
        services.worker.now = [this] {
            const Clock::time_point t = Clock::now();
            if (armed.exchange(false)) firstReading = t;
            return t;
        };
        analyser = std::make_unique<ELOSpectrumAnalyser>(&doc.owner, context, services);
        analyser->BindTemplate(&templates);
        analyser->SelectNearestRBW(true, 1000);
        analyser->span.SetValue(100e3, 0);
        analyser->detector.SelectId(2);
    }
    ~Design() {
        analyser.reset();
        SetTemplateManager(nullptr);
    }
    void Recalc(int traces) {
        analyser->numTraces.SetValue(traces, 0);
        analyser->changedAspects = ELOSpectrumAnalyser::kAspectSettings;
        analyser->Recompute(&doc.manager, 0);
    }
    int FramesDone() {
        std::lock_guard<std::mutex> guard(analyser->worker.lock);
        return analyser->worker.framesDone;
    }

    std::atomic<bool> armed{false};
    Clock::time_point firstReading; // written by the worker before its first post
    ResFolder res;
    ELObjTemplateManager templates;
    qwtest::FakeDesignDocument doc;
    qwtest::FakeDesignContext context{&doc.owner};
    CountingTarget target;
    std::unique_ptr<ELOSpectrumAnalyser> analyser;
};

constexpr int kTraces = 1024;

// The bare engine: the frames the worker would add, one after the other on
// this thread, on the analyser's own plan and signal.
void BareEngineFrames(benchmark::State& state) {
    Design d(false);
    d.Recalc(kTraces);
    FFTSpectrumAnalyser& engine = d.analyser->engine;
    const Vector<qw::ComplexF> signal = d.analyser->worker.signal;
    const qw::ComplexF phasor = d.analyser->worker.phasor;
    qw::Random15 random;
    for (auto _ : state) {
        for (int i = 1; i < kTraces; ++i)
            engine.AccumulateFrame(signal.elements, signal.Size(), phasor,
                                   qw::ScaleRandom15(random.Next(), signal.Size()));
    }
    state.counters["record"] = engine.TransformSize();
    state.SetItemsProcessed(state.iterations() * (kTraces - 1));
}

// The worker thread adding the same number of frames: from the end of the
// recalculation (its own first frame done) to the completion post's arrival.
// The time is the wall clock's. The counters split it up: "frames_ms" from the
// worker's first clock reading to its completion post (the averaging itself),
// "wake_us" from that post to the waiting thread running again, and "cpu_ms"
// the processor time of the whole process over the stretch (the waiting
// thread sleeps). Each iteration then adds the same number of frames with the
// bare engine on this thread ("bare_ms", "bare_cpu_ms"), so that the ratios
// compare runs made moments apart: "ratio" = frames_ms / bare_ms and
// "cpu_ratio" = cpu_ms / bare_cpu_ms. On a machine busy with other work the
// below-normal-priority worker waits for processors longer than this thread
// does; the CPU ratio is not inflated by that.
void WorkerFrames(benchmark::State& state) {
    Design d(true);
    double cpu = 0.0, frames = 0.0, wake = 0.0, bare = 0.0, bareCpu = 0.0;
    qw::Random15 random;
    for (auto _ : state) {
        d.armed = true;
        d.Recalc(kTraces);
        const double cpu0 = ProcessCpuSeconds();
        const Clock::time_point start = Clock::now();
        {
            std::unique_lock<std::mutex> lock(d.target.mutex);
            d.target.posted.wait(lock, [&] { return d.FramesDone() >= kTraces; });
        }
        const Clock::time_point end = Clock::now();
        cpu += ProcessCpuSeconds() - cpu0;
        frames += std::chrono::duration<double>(d.target.lastPost - d.firstReading).count();
        wake += std::chrono::duration<double>(end - d.target.lastPost).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        // The bare engine on the same plan and signal; the worker is idle.
        std::lock_guard<std::mutex> guard(d.analyser->worker.lock);
        FFTSpectrumAnalyser& engine = d.analyser->engine;
        const Vector<qw::ComplexF>& signal = d.analyser->worker.signal;
        const qw::ComplexF phasor = d.analyser->worker.phasor;
        const double bareCpu0 = ProcessCpuSeconds();
        const Clock::time_point bare0 = Clock::now();
        for (int i = 1; i < kTraces; ++i)
            engine.AccumulateFrame(signal.elements, signal.Size(), phasor,
                                   qw::ScaleRandom15(random.Next(), signal.Size()));
        bare += std::chrono::duration<double>(Clock::now() - bare0).count();
        bareCpu += ProcessCpuSeconds() - bareCpu0;
    }
    using benchmark::Counter;
    state.counters["record"] = d.analyser->engine.TransformSize();
    state.counters["cpu_ms"] = Counter(cpu * 1e3, Counter::kAvgIterations);
    state.counters["frames_ms"] = Counter(frames * 1e3, Counter::kAvgIterations);
    state.counters["wake_us"] = Counter(wake * 1e6, Counter::kAvgIterations);
    state.counters["bare_ms"] = Counter(bare * 1e3, Counter::kAvgIterations);
    state.counters["bare_cpu_ms"] = Counter(bareCpu * 1e3, Counter::kAvgIterations);
    state.counters["ratio"] = bare > 0.0 ? frames / bare : 0.0;
    state.counters["cpu_ratio"] = bareCpu > 0.0 ? cpu / bareCpu : 0.0;
    state.SetItemsProcessed(state.iterations() * (kTraces - 1));
}

// The synchronous mode: the worker's steps (lock, draw, frame, clock) on this thread.
void SynchronousFrames(benchmark::State& state) {
    Design d(false);
    for (auto _ : state) {
        state.PauseTiming();
        d.Recalc(kTraces);
        state.ResumeTiming();
        d.analyser->worker.RunFrames(kTraces);
    }
    state.SetItemsProcessed(state.iterations() * (kTraces - 1));
}

// An edit of the span while the worker averages 32768 traces, to the first
// trace of the new plan: the change report runs the recalculation at once
// (the test document has no view), then the spectrum is copied.
void EditToFirstTrace(benchmark::State& state) {
    Design d(true);
    d.Recalc(32768);
    YAResult* spectrum = d.analyser->CreateResult(ELOSpectrumAnalyser::kSpectrum, nullptr);
    auto* trace = dynamic_cast<YARealResult*>(spectrum);
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        d.analyser->span.SetValue(wide ? 200e3 : 100e3, 0);
        d.analyser->UpdateFromView(ELOSpectrumAnalyser::kSpan);
        benchmark::DoNotOptimize(d.analyser->CopySpectrum(trace));
    }
    state.counters["frames_behind"] = d.FramesDone();
}

} // namespace

BENCHMARK(BareEngineFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(WorkerFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SynchronousFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(EditToFirstTrace)->Unit(benchmark::kMillisecond);
