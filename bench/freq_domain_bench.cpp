// The frequency-domain recompute of a typical 868 MHz design: the loop sweep
// (open and closed loop, five noise contributors, spurs, tails) followed by
// the report statistics (phase-noise table, jitter, adjacent channel, spurs).
// The argument is the points per decade over 1 kHz .. 10 MHz: 10 is the
// default sweep (41 points), 100 the largest the analysis allows (401 points).
// A second benchmark fills the analyser's modulation response and noise
// density on a grid of 4097 bins from one sweep.

#include "pll/loop_kernels.h"
#include "pll/pll_report.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Third-order passive filter (C1 || (R1 + C2), then R2 into C3) designed for
// about 100 kHz, a VCO with Leeson-shaped noise and a crystal reference.
class TypicalDesign : public LoopParts {
public:
    bool HasFilter() const override { return true; }
    ComplexD FilterImpedance(double f) const override {
        const ComplexD s(0.0, 2 * kPi * f);
        const ComplexD z2 = r2 + 1.0 / (s * c3);
        const ComplexD y0 = s * c1 + 1.0 / (r1 + 1.0 / (s * c2)) + 1.0 / z2;
        return (1.0 / y0) * (1.0 / (s * c3)) / z2;
    }
    double FilterNoiseDensity(double f) const override {
        // R2's thermal noise through the C3 divider; R1 is left out here.
        const ComplexD s(0.0, 2 * kPi * f);
        return 1.6008e-20 * r2 * std::norm(1.0 / (1.0 + s * r2 * c3));
    }
    bool VcoNoiseOff() const override { return false; }
    double VcoNoiseAt(double f) const override {
        const double fc = 100e3;
        return 10 * std::log10(std::pow(10.0, -14.0) * (1 + (fc / f) * (fc / f)) * (1 + 10e3 / f));
    }
    double VcoFloor() const override { return -150.0; }
    double ReferenceNoiseAt(double f) const override { return -150.0 + 10 * std::log10(1 + 1e3 / f); }

    double c1 = 150e-12, c2 = 2.2e-9, c3 = 47e-12, r1 = 3.3e3, r2 = 10e3;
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
