// The frequency-domain recompute of a typical 868 MHz design: the loop sweep
// (open and closed loop, five noise contributors, spurs, tails) followed by
// the report statistics (phase-noise table, jitter, adjacent channel, spurs).
// The argument is the points per decade over 1 kHz .. 10 MHz: 10 is the
// default sweep (41 points), 100 the largest the analysis allows (401 points).
// A second benchmark fills the analyser's modulation response and noise
// density on a grid of 4097 bins from one sweep.

#include "pll/loop_kernels.h"
#include "pll/pll_report.h"
#include "support/passive_third_order_loop.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// The third-order passive filter and crystal reference of the review
// pictures, with a Leeson-shaped VCO noise that stops at its floor.
class TypicalDesign : public qwtest::PassiveThirdOrderLoop {
public:
    double VcoNoiseAt(double f) const override {
        const double fc = 100e3;
        return 10 * std::log10(std::pow(10.0, -14.0) * (1 + (fc / f) * (fc / f)) * (1 + 10e3 / f));
    }
    double VcoFloor() const override { return -150.0; }
};

LoopValues TypicalValues() {
    LoopValues v;
    v.pdFrequency = 1e6;
    v.vcoFrequency = 868.3e6;
    v.totalRatio = 868.3;
    v.referenceDivision = 26.0;
    v.outputScale = 1.0;
    v.kv = 40e6;
    v.icp = 1e-3;
    v.leakage = 1e-9;
    v.fom = -213.0;
    return v;
}

void BM_FreqDomainRecompute(benchmark::State& state) {
    const TypicalDesign parts;
    const LoopValues values = TypicalValues();
    LoopSweepState sweep;
    PLLReportStatistics stats;
    ReportDesignInputs design;
    design.carrierFrequency = 868.3e6;
    std::vector<StatisticsWarning> warnings;
    for (auto _ : state) {
        ComputeLoopSweep(sweep, values, parts, 1e3, 1e7, static_cast<int>(state.range(0)));
        warnings.clear();
        UpdateReportStatistics(stats, sweep, parts, design, warnings);
        benchmark::DoNotOptimize(stats.jitter);
    }
    state.counters["points"] = sweep.count;
}
BENCHMARK(BM_FreqDomainRecompute)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_AnalyserGrids(benchmark::State& state) {
    const TypicalDesign parts;
    LoopSweepState sweep;
    ComputeLoopSweep(sweep, TypicalValues(), parts, 1e3, 1e7, 10);
    Vector<std::complex<float>> response;
    Vector<float> density;
    for (auto _ : state) {
        FillModulationResponse(sweep, response, 4097, 1e3);
        FillPhaseNoiseDensity(sweep, density, 4096, 1e3);
        benchmark::DoNotOptimize(response[100]);
        benchmark::DoNotOptimize(density[100]);
    }
}
BENCHMARK(BM_AnalyserGrids)->Unit(benchmark::kMicrosecond);

} // namespace
