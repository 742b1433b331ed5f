// Speed of the transient simulation, reported as simulated phase-detector
// cycles per second of wall time:
// - a channel change of a typical third-order loop (fPD 1 MHz, N 100, 10 kHz
//   natural frequency) run to lock with analytic stand-ins for its parts;
// - the program's own path: the transient analysis object of a design with
//   the passive filter (20 kHz loop bandwidth) and an on-chip VCO, changing
//   channel from 860 to 870 MHz (N about 865) over 1 ms.
// The rates are per second of wall time (the times columns show both).

#include "pll/time_domain.h"
#include "pll/transient_sim.h"
#include "tests/pll/time_design_fixture.h"
#include "tests/support/analytic_loop.h"

#include <benchmark/benchmark.h>

static void BM_ChannelChangeToLock(benchmark::State& state) {
    qwtest::LoopParts parts;
    parts.c2 = parts.c1 / 20;
    TransientSetup setup;
    setup.pdFrequency = 1e6;
    setup.stopTime = 400e-6;
    setup.maxTimestep = 0.2e-6;
    setup.totalRatio = 100;
    setup.targetVcoFrequency = 100e6;
    setup.startVcoFrequency = 99.9e6;
    setup.icp = 1e-3;
    // As the analysis object does, runs reuse one workspace.
    TransientWorkspace workspace;
    long long cycles = 0;
    for (auto _ : state) {
        TransientSimulation sim(parts, setup, &workspace);
        TransientResult r = sim.Run();
        cycles += r.detectorCycles;
        benchmark::DoNotOptimize(r.traces.frequency.data());
    }
    state.counters["pd_cycles_per_s"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelChangeToLock)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_DesignChannelChange(benchmark::State& state) {
    timetest::TimeDesign d;
    d.Synthesise(20e3);
    d.time.stopTime.SetValue(1e-3, 0);
    d.time.stopTime.flags |= ELDouble::UserValue;
    double cycles = 0;
    for (auto _ : state) {
        d.time.Recompute(&d.doc.manager, 1);
        if (d.time.LastOutcome() != TransientOutcome::Complete) {
            state.SkipWithError("the channel change did not complete");
            break;
        }
        // fPD is 1 MHz: one detector cycle per simulated microsecond.
        cycles += d.time.LastTimeReached() * 1e6;
        benchmark::DoNotOptimize(d.time.Traces().frequency.data());
    }
    state.counters["pd_cycles_per_s"] = benchmark::Counter(cycles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DesignChannelChange)->Unit(benchmark::kMillisecond)->UseRealTime();
