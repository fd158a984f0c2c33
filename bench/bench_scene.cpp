// Scene core costs: making and destroying many objects, and resuming many waiting routines.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"

namespace {

using namespace br;

struct Payload : Component {
    float value = 0;
};

struct Ticker : Component {
    int ticks = 0;
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    }
};

long ReadStatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

void BM_CreateDestroyObjects(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Reset();
    Scene& scene = Engine::Get().NewEmptyScene("Bench");
    long rssBefore = 0, rssPeak = 0;
    for (auto _ : state) {
        rssBefore = ReadStatusKb("VmRSS:");
        std::vector<GameObject*> objs;
        objs.reserve(n);
        for (int i = 0; i < n; ++i) {
            GameObject* go = scene.CreateGameObject("Cube");
            go->AddComponent<Payload>();
            objs.push_back(go);
        }
        rssPeak = std::max(rssPeak, ReadStatusKb("VmRSS:") - rssBefore);
        for (GameObject* go : objs) scene.Destroy(go);
        Engine::Get().RunFrame(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_object"] = static_cast<double>(rssPeak) * 1024.0 / n;
    Engine::Reset();
}
BENCHMARK(BM_CreateDestroyObjects)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ResumeWaitingRoutines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Reset();
    Scene& scene = Engine::Get().NewEmptyScene("Bench");
    auto* t = scene.CreateGameObject("Tickers")->AddComponent<Ticker>();
    for (int i = 0; i < n; ++i) t->StartRoutine(t->Tick());
    for (auto _ : state) scene.routines().RunFrame(), ++Time::frameCount;
    state.SetItemsProcessed(state.iterations() * n);
    Engine::Reset();
}
BENCHMARK(BM_ResumeWaitingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    br::Log::SetQuiet(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
