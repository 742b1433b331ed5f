// The spectrum engine's frame (windowing, transform, accumulation) against the
// bare single-precision transform of the same size, in one run. The engine's
// rate divided by the bare transform's rate is the share of each frame spent
// in the transform itself.

#include "link/spectrum_engine.h"
#include "platform/random.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

// The engine planned for a record of about 0.72 of an NF-point transform, as
// the Hann window's plans give (1474 of 2048 points at 1 kHz RBW and
// 1.024 Msample/s), one sample a second, and its frames taken from random
// places of a stretch longer than a record, so that some frames wrap.
class EngineFrames {
public:
    EngineFrames(int NF, int detector) {
        const double dt = 1.0;
        engine.SetWindowType(FFTSpectrumAnalyser::Hann);
        engine.rbw = 1.44 / (dt * 0.72 * NF);
        engine.span = 1.0;
        engine.detector = detector;
        engine.unitMode = FFTSpectrumAnalyser::Decibels;
        planned = engine.PlanRecord(dt) && engine.TransformSize() == NF;
        if (!planned) return;
        engine.ResetAccumulators();
        const int n = 3 * NF / 2;
        signal.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            signal[static_cast<std::size_t>(i)] = qw::ComplexF(std::cos(0.01f * i), std::sin(0.013f * i));
    }
    bool Frame() {
        const int n = static_cast<int>(signal.size());
        const int start = qw::ScaleRandom15(qw::ThreadRandom15().Next(), n);
        return engine.AccumulateFrame(signal.data(), n, qw::ComplexF(0.6f, 0.8f), start);
    }

    FFTSpectrumAnalyser engine;
    bool planned = false;

private:
    std::vector<qw::ComplexF> signal;
};

// A bare NF-point forward transform with its input filled, in place or out
// of place.
class BarePlan {
public:
    BarePlan(int NF, bool outOfPlace)
        : buffer(fftwf_alloc_complex(static_cast<std::size_t>(NF))),
          output(outOfPlace ? fftwf_alloc_complex(static_cast<std::size_t>(NF)) : buffer),
          plan(fftwf_plan_dft_1d(NF, buffer, output, FFTW_FORWARD, FFTW_ESTIMATE)) {
        for (int i = 0; i < NF; ++i) {
            buffer[i][0] = std::cos(0.01f * i);
            buffer[i][1] = 0.0f;
        }
    }
    ~BarePlan() {
        fftwf_destroy_plan(plan);
        if (output != buffer) fftwf_free(output);
        fftwf_free(buffer);
    }
    BarePlan(const BarePlan&) = delete;
    BarePlan& operator=(const BarePlan&) = delete;

    fftwf_complex* const buffer;
    fftwf_complex* const output;
    const fftwf_plan plan;
};

void EngineFrame(benchmark::State& state) {
    EngineFrames frames(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!frames.planned) {
        state.SkipWithError("plan");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(frames.Frame());
    state.counters["record"] = frames.engine.RecordLength();
    state.SetItemsProcessed(state.iterations());
}

// The bare transform as planned by default (in place, state.range(1) == 0) and
// out of place (1), the form the engine uses.
void BareTransform(benchmark::State& state) {
    const BarePlan bare(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        fftwf_execute(bare.plan);
        benchmark::DoNotOptimize(bare.output[0][0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// The ratio itself, from blocks of engine frames and of bare out-of-place
// transforms taken in turn, so that a machine whose load changes during the
// run affects both alike: "ratio" = bare time / engine time per frame (the
// engine's frame rate as a share of the bare transform's), with the fastest
// block of each ("best_ratio") beside the totals.
void EngineVsBare(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kBlock = 256;
    const int NF = static_cast<int>(state.range(0));
    EngineFrames engine(NF, static_cast<int>(state.range(1)));
    if (!engine.planned) {
        state.SkipWithError("plan");
        return;
    }
    const BarePlan bare(NF, true);

    double engineTime = 0.0, bareTime = 0.0, bestEngine = 1e30, bestBare = 1e30;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) benchmark::DoNotOptimize(engine.Frame());
        const Clock::time_point t1 = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            fftwf_execute(bare.plan);
            benchmark::DoNotOptimize(bare.output[0][0]);
            benchmark::ClobberMemory();
        }
        const Clock::time_point t2 = Clock::now();
        const double e = std::chrono::duration<double>(t1 - t0).count();
        const double b = std::chrono::duration<double>(t2 - t1).count();
        engineTime += e;
        bareTime += b;
        bestEngine = std::min(bestEngine, e);
        bestBare = std::min(bestBare, b);
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["engine_ns"] = engineTime / frames * 1e9;
    state.counters["bare_ns"] = bareTime / frames * 1e9;
    state.counters["ratio"] = engineTime > 0.0 ? bareTime / engineTime : 0.0;
    state.counters["best_ratio"] = bestEngine > 0.0 ? bestBare / bestEngine : 0.0;
}

} // namespace

BENCHMARK(BareTransform)
    ->Args({2048, 0})
    ->Args({8192, 0})
    ->Args({65536, 0})
    ->Args({2048, 1})
    ->Args({8192, 1})
    ->Args({65536, 1});
BENCHMARK(EngineFrame)
    ->Args({2048, FFTSpectrumAnalyser::Average})
    ->Args({8192, FFTSpectrumAnalyser::Average})
    ->Args({65536, FFTSpectrumAnalyser::Average})
    ->Args({2048, FFTSpectrumAnalyser::MaxHold})
    ->Args({8192, FFTSpectrumAnalyser::MaxHold})
    ->Args({65536, FFTSpectrumAnalyser::MaxHold});
BENCHMARK(EngineVsBare)
    ->Args({2048, FFTSpectrumAnalyser::Average})
    ->Args({2048, FFTSpectrumAnalyser::MaxHold})
    ->Args({8192, FFTSpectrumAnalyser::Average})
    ->Args({65536, FFTSpectrumAnalyser::Average})
    ->Unit(benchmark::kMillisecond);
