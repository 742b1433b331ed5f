// Incremental recalculation over a layered data-flow graph: 20 layers of 500
// sources, each source fed by 5 sources of the layer above, and each source of
// the last layer feeding 5 plain users (plot traces): 10,000 sources and
// 50,000 links. The argument is the number of sources changed before a run,
// taken from the end of the graph; the counter is the number of nodes recomputed
// per second, and the fitted complexity is over the nodes reached per run.

#include "framework/recalc_manager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kLayers = 20;
constexpr int kWidth = 500;
constexpr int kFanIn = 5;

long long recomputed = 0;

class Host : public qw::WorkbookHost {
public:
    YARecalcManager* GetRecalcManager() override { return &manager; }
    void SetModifiedFlag(int) override {}
    int PostToView(std::uint32_t, std::intptr_t, std::intptr_t) override { return 0; }

    YARecalcManager manager{this};
    YAWorkbookDocObject owner{this};
};

class Model : public YADataSource {
public:
    explicit Model(YAWorkbookDocObject* owner) : YADataSource(owner) {}
    void Recompute(YARecalcManager*, int) override { ++recomputed; }
};

class Trace : public YADataUser {
public:
    void Recompute(YARecalcManager*, int) override { ++recomputed; }
};

struct Graph {
    explicit Graph(int layers = kLayers) {
        // Changes are collected by hand and run with one explicit request.
        host.manager.autoRecalc = 0;
        std::mt19937 random(1);
        std::uniform_int_distribution<int> pick(0, kWidth - 1);
        for (int layer = 0; layer < layers; ++layer) {
            for (int i = 0; i < kWidth; ++i) {
                sources.push_back(std::make_unique<Model>(&host.owner));
                if (layer == 0) continue;
                Model* self = sources.back().get();
                int first = pick(random);
                for (int k = 0; k < kFanIn; ++k) {
                    // Distinct inputs: consecutive offsets from a random start.
                    Model* input = sources[(layer - 1) * kWidth + (first + k * 97) % kWidth].get();
                    YADataLink::Connect(self, input);
                }
            }
        }
        for (int i = 0; i < kWidth; ++i) {
            Model* last = sources[static_cast<std::size_t>((layers - 1) * kWidth + i)].get();
            for (int k = 0; k < kFanIn; ++k) {
                traces.push_back(std::make_unique<Trace>());
                YADataLink::Connect(traces.back().get(), last);
            }
        }
    }
    ~Graph() {
        traces.clear();
        sources.clear();
    }
    // Changes the last `count` sources, so that a small count reaches a small
    // part of the graph and 10,000 reaches all of it.
    void Change(int count) {
        for (int i = 0; i < count; ++i)
            sources[sources.size() - 1 - static_cast<std::size_t>(i)]->NotifyChanged(1);
    }

    Host host;
    std::vector<std::unique_ptr<Model>> sources;
    std::vector<std::unique_ptr<Trace>> traces;
};

// Changes `changes` sources and recalculates, once outside the timing to
// count the nodes a run reaches, then in every iteration.
void RunIncremental(benchmark::State& state, Graph& graph, int changes) {
    recomputed = 0;
    graph.Change(changes);
    graph.host.manager.Recalc();
    const long long reachedPerRun = recomputed;
    recomputed = 0;
    for (auto _ : state) {
        graph.Change(changes);
        graph.host.manager.Recalc();
    }
    state.counters["reached_per_run"] = static_cast<double>(reachedPerRun);
    state.counters["nodes_per_second"] =
        benchmark::Counter(static_cast<double>(recomputed), benchmark::Counter::kIsRate);
    state.SetComplexityN(reachedPerRun);
}

void BM_IncrementalRecalc(benchmark::State& state) {
    Graph graph;
    RunIncremental(state, graph, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_IncrementalRecalc)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Arg(1000)
    ->Arg(10000)
    ->Complexity(benchmark::oN);

// Every source changed, on graphs of 5 to 40 layers (2,500 to 20,000 sources):
// the time per node stays flat when nothing in a run grows faster than the
// nodes and links it reaches.
void BM_IncrementalRecalcGraphSize(benchmark::State& state) {
    Graph graph(static_cast<int>(state.range(0)));
    RunIncremental(state, graph, static_cast<int>(graph.sources.size()));
}
BENCHMARK(BM_IncrementalRecalcGraphSize)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Complexity(benchmark::oN);

void BM_RecalcAll(benchmark::State& state) {
    Graph graph;
    recomputed = 0;
    for (auto _ : state) graph.host.manager.RecalcAll(1);
    state.counters["nodes_per_second"] =
        benchmark::Counter(static_cast<double>(recomputed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecalcAll);

} // namespace
