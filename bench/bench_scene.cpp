// Scene core costs: making and destroying many objects, and resuming many waiting routines.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"

#include "bench/support/HeapCounter.h"

namespace {

using namespace br;

// One small component per object, so the batch costs an object with something attached rather than
// a bare one.
struct Payload : Component {
    float value = 0;
};

// The routine never finishes: each resume adds one tick and suspends again, so the number waiting
// stays at n for the whole run.
struct Ticker : Component {
    int ticks = 0;
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    }
};

void BM_CreateDestroyObjects(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Reset();
    Scene& scene = Engine::Get().NewEmptyScene("Bench");
    long long bytesPerBatch = 0;
    for (auto _ : state) {
        const long long before = g_liveBytes.load();
        std::vector<GameObject*> objs;
        objs.reserve(n);
        for (int i = 0; i < n; ++i) {
            GameObject* go = scene.CreateGameObject("Cube");
            go->AddComponent<Payload>();
            objs.push_back(go);
        }
        // The reserve came after the first reading, so the pointer list's own storage is taken off
        // again: 800000 bytes for 100000 eight-byte pointers. Each batch overwrites the value, so
        // the counter shows the last one.
        bytesPerBatch = g_liveBytes.load() - before - static_cast<long long>(objs.capacity() * sizeof(GameObject*));
        for (GameObject* go : objs) scene.Destroy(go);
        // Runs inside the timed loop, so the frame that follows the destroy calls counts towards
        // the cost per object.
        Engine::Get().RunFrame(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * n);
    // The inverted rate is time divided by n times the iterations: 100000 objects in 50 ms give
    // 500 ns each.
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Heap bytes held per object with one component, the scene's own lists included.
    state.counters["bytes_per_object"] = static_cast<double>(bytesPerBatch) / n;
    Engine::Reset();
}
BENCHMARK(BM_CreateDestroyObjects)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ResumeWaitingRoutines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Reset();
    Scene& scene = Engine::Get().NewEmptyScene("Bench");
    auto* t = scene.CreateGameObject("Tickers")->AddComponent<Ticker>();
    for (int i = 0; i < n; ++i) t->StartRoutine(t->Tick());
    // Only the routine scheduler runs here, not a whole engine frame, so the loop moves the frame
    // count on by hand.
    for (auto _ : state) scene.routines().RunFrame(), ++Time::frameCount;
    state.SetItemsProcessed(state.iterations() * n);
    Engine::Reset();
}
BENCHMARK(BM_ResumeWaitingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Stands in for BENCHMARK_MAIN so that the log is quiet before the first benchmark starts.
int main(int argc, char** argv) {
    br::Log::SetQuiet(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
