// Speed of the transient simulation: a channel change of a typical
// third-order loop (fPD 1 MHz, N 100, 10 kHz natural frequency) run to lock,
// reported as simulated phase-detector cycles per second of wall time.

#include "pll/transient_sim.h"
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
    long long cycles = 0;
    for (auto _ : state) {
        TransientSimulation sim(parts, setup);
        TransientResult r = sim.Run();
        cycles += r.detectorCycles;
        benchmark::DoNotOptimize(r.traces.frequency.data());
    }
    state.counters["pd_cycles_per_s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelChangeToLock)->Unit(benchmark::kMillisecond);
