// Tween costs per frame: many running tweens, many running sequences, and a steady churn of
// tweens starting and finishing. Every allocation in the process is counted (operator new is
// replaced below); once warmed up, a frame of tween play must allocate nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/tween/Tween.h"

// The replacements below pair malloc with free on purpose; GCC sees through the inlined
// operators and would call that a new/free mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
uint64_t g_allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    ++g_allocations;
    const std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using namespace br;

constexpr float kFrame = 1.0f / 60.0f;

void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().RunFrame(kFrame);
}

// Runs the timed frames and reports the frame cost and the allocations per frame.
void RunFrames(benchmark::State& state, int items) {
    Frames(120);  // warm up: pools, free lists and element storage reach their steady size
    const uint64_t before = g_allocations;
    for (auto _ : state) Engine::Get().RunFrame(kFrame);
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations - before) / frames;
    state.counters["ns_per_item"] = benchmark::Counter(static_cast<double>(items),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * items);
}

// Plain float tweens: the library's own cost, nothing else written.
void BM_RunningValueTweens(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Reset();
    Engine::Get().NewEmptyScene("Bench");
    Tween::SetCapacity(n, 1000);
    std::vector<float> values(n, 0.0f);
    for (int i = 0; i < n; ++i) {
        float* v = &values[i];
        Tween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.5f + 0.0001f * static_cast<float>(i))
            .SetEase(Ease::InOutSine)
            .SetLoops(-1, LoopType::Yoyo);
    }
    RunFrames(state, n);
    benchmark::DoNotOptimize(values.data());
    Engine::Reset();
}
BENCHMARK(BM_RunningValueTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Node moves on separate objects: includes writing the transforms.
void BM_RunningNodeTweens(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Reset();
    Scene& scene = Engine::Get().NewEmptyScene("Bench");
    Tween::SetCapacity(n, 1000);
    for (int i = 0; i < n; ++i) {
        Transform* t = scene.CreateGameObject("Cube")->transform();
        Tween::LocalMove(t, {0, 1, static_cast<float>(i)}, 0.5f).SetEase(Ease::OutBack).SetLoops(-1, LoopType::Yoyo);
    }
    RunFrames(state, n);
    Engine::Reset();
}
BENCHMARK(BM_RunningNodeTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Sequences like the game's pop-ups and cube flights: move joined with scale, an interval, a
// callback and a value tween, looping.
void BM_RunningSequences(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Reset();
    Scene& scene = Engine::Get().NewEmptyScene("Bench");
    Tween::SetCapacity(4000, n);
    int callbacks = 0;
    float alpha = 0;
    for (int i = 0; i < n; ++i) {
        Transform* t = scene.CreateGameObject("Popup")->transform();
        Tween::Sequence()
            .Append(Tween::LocalMove(t, {0, -1, 0}, 0.25f).SetEase(Ease::OutBack))
            .Join(Tween::Scale(t, 1.5f, 0.25f))
            .AppendInterval(0.1f)
            .AppendCallback([&callbacks] { ++callbacks; })
            .Append(Tween::Value(0.0f, 1.0f, 0.25f, [&alpha](float a) { alpha = a; }))
            .SetLoops(-1, LoopType::Yoyo);
    }
    RunFrames(state, n);
    benchmark::DoNotOptimize(callbacks);
    benchmark::DoNotOptimize(alpha);
    Engine::Reset();
}
BENCHMARK(BM_RunningSequences)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Steady play: every frame starts short tweens and sequences while older ones finish, so slots
// are recycled all the time. This is where a per-tween allocation would show.
void BM_SteadyChurn(benchmark::State& state) {
    const int perFrame = static_cast<int>(state.range(0));
    Engine::Reset();
    Scene& scene = Engine::Get().NewEmptyScene("Bench");
    Tween::SetCapacity(4000, 1000);
    std::vector<Transform*> nodes;
    for (int i = 0; i < perFrame; ++i) nodes.push_back(scene.CreateGameObject("Cube")->transform());
    AnimationCurve jumpCurve = AnimationCurve::EaseInOut(0, 0, 1, 1);
    int arrived = 0;
    float value = 0;
    struct Spawner : Component {
        std::vector<Transform*>* nodes = nullptr;
        AnimationCurve* curve = nullptr;
        int* arrived = nullptr;
        float* value = nullptr;
        int perFrame = 0;
        void Update() override {
            for (int i = 0; i < perFrame; ++i) {
                Transform* t = (*nodes)[static_cast<size_t>(i)];
                int* count = arrived;
                Tween::LocalMove(t, {0, 0, 0}, 0.2f).OnComplete([count] { ++*count; });
                if (i % 5 == 0) {
                    float* v = value;
                    Tween::Sequence()
                        .Append(Tween::Jump(t, {1, 0, 1}, 2.0f, 1, 0.3f).SetEase(*curve))
                        .Join(Tween::Value(0.0f, 1.0f, 0.3f, [v](float x) { *v = x; }))
                        .AppendCallback([count] { ++*count; });
                }
            }
        }
    };
    auto* spawner = scene.CreateGameObject("Spawner")->AddComponent<Spawner>();
    spawner->nodes = &nodes;
    spawner->curve = &jumpCurve;
    spawner->arrived = &arrived;
    spawner->value = &value;
    spawner->perFrame = perFrame;
    RunFrames(state, perFrame);
    state.counters["live_tweens"] = TweenManager::Get().LiveTweens();
    state.counters["heap_callables"] = static_cast<double>(SmallFunctionHeapFallbacks());
    benchmark::DoNotOptimize(arrived);
    Engine::Reset();
}
BENCHMARK(BM_SteadyChurn)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
