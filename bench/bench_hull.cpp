// The ball's per-frame hull work in a level of 50 000 cubes, with 0, 5 000 and 25 000 cubes on
// the hull (320 directions, ten shells each): the attachment step with nothing in reach and
// with eight cubes to take, the far-side visibility update (steady, and while the ball spins),
// and one rebuild-and-cap step of the render sweep. Then the hull's drawing records: what the
// renderer does for 25 000 carried cubes each frame the ball turns, beside the least any CPU path
// can do (one matrix product for the placement and one for its inverse a cube, from the ball's
// transform alone), so the ratio between the two is read off one run.
//
//   build-rel/bench/bench_hull
#include <benchmark/benchmark.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderGroup.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderTypes.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableController.h"
#include "game/collection/SphereObjectGenerator.h"
#include "samples/Ball.h"

namespace {

using namespace br;

constexpr int kLevelCubes = 50000;
constexpr int kDirections = 320;

struct World {
    CollectableController* controller = nullptr;
    GameObject* ball = nullptr;
    GameObject* hull = nullptr;
};

// A level sheet of resting cubes around (not under) the ball, and a ball carrying `carried`
// (drawn by their own renderers with `drawn`).
World Build(int carried, bool drawn = false) {
    Engine::Reset();
    Random::Seed(3);
    Scene& scene = Engine::Get().NewEmptyScene("Bench");
    GameObject* cam = scene.CreateGameObject("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    cam->transform()->SetPosition({0, 6, -8});
    cam->transform()->LookAt({0, 0, 0});

    const int layer = Layers::Add("Collectable");
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(kLevelCubes))));
    int placed = 0;
    for (int z = 0; z < side && placed < kLevelCubes; ++z)
        for (int x = 0; x < side && placed < kLevelCubes; ++x) {
            const glm::vec3 p{(x - side / 2) * 0.4f, 0.075f, (z - side / 2) * 0.4f};
            if (glm::length(p) < 3.0f) continue;
            GameObject* c = scene.CreateGameObject("Cube");
            c->transform()->SetPosition(p);
            c->transform()->SetLocalScale(glm::vec3(0.15f));
            c->AddComponent<BoxCollider>();
            c->SetLayer(layer);
            c->AddComponent<Collectable>();
            ++placed;
        }

    World w;
    const samples::Ball b = samples::BuildBall(
        scene, {.position = {0, 0.4f, 0}, .hull = true, .directions = SphereObjectGenerator::FibonacciDirections(kDirections)});
    w.ball = b.object;
    w.hull = b.hull;
    w.controller = b.controller;
    Engine::Get().RunFrame(1.0f / 60.0f);

    // Carried cubes spread over the directions and the inner shells, as a long game leaves them.
    auto& groups = w.controller->segmentAndDirections;
    for (int i = 0; i < carried; ++i) {
        auto& g = groups[static_cast<size_t>(i) % groups.size()];
        Transform* seg = g.segmentAndCubes[static_cast<size_t>(i / static_cast<int>(groups.size())) % 6].segment();
        GameObject* c = scene.CreateGameObject("HullCube", seg);
        c->transform()->SetLocalPosition({Random::Range(-0.2f, 0.2f), Random::Range(-0.2f, 0.2f), 0});
        c->transform()->SetLocalScale(glm::vec3(0.18f));
        c->AddComponent<Collectable>()->isTake = true;
        if (drawn) {
            c->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
            c->AddComponent<MeshRenderer>();
        }
    }
    w.controller->insideCubeCount = carried;
    w.controller->calculatePhysicsLock = false;
    w.controller->magnetRadiusOffset = w.controller->diameter * 0.25f;
    Engine::Get().RunFrame(1.0f / 60.0f);
    return w;
}

void BM_CalculatePhysicsNothingInReach(benchmark::State& state) {
    World w = Build(static_cast<int>(state.range(0)));
    for (auto _ : state) w.controller->CalculatePhysics();
    Engine::Reset();
}
BENCHMARK(BM_CalculatePhysicsNothingInReach)->Arg(0)->Arg(5000)->Arg(25000)->Unit(benchmark::kMicrosecond);

// Eight loose cubes put in reach (untimed), then one attachment step takes them all.
void BM_CalculatePhysicsTakeEight(benchmark::State& state) {
    World w = Build(static_cast<int>(state.range(0)));
    Scene& scene = *Engine::Get().ActiveScene();
    const int layer = Layers::NameToLayer("Collectable");
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 8; ++i) {
            GameObject* c = scene.CreateGameObject("Loose");
            const float a = static_cast<float>(i) * 0.785f;
            c->transform()->SetPosition(glm::vec3(0.5f * std::cos(a), 0.4f, 0.5f * std::sin(a)));
            c->transform()->SetLocalScale(glm::vec3(0.15f));
            c->AddComponent<BoxCollider>();
            c->SetLayer(layer);
            c->AddComponent<Collectable>();
        }
        state.ResumeTiming();
        w.controller->CalculatePhysics();
    }
    Engine::Reset();
}
BENCHMARK(BM_CalculatePhysicsTakeEight)->Arg(0)->Arg(25000)->Unit(benchmark::kMicrosecond);

void BM_SegmentDirectionSteady(benchmark::State& state) {
    World w = Build(static_cast<int>(state.range(0)));
    for (auto _ : state) w.controller->SegmentDirectionCalulcate();
    Engine::Reset();
}
BENCHMARK(BM_SegmentDirectionSteady)->Arg(0)->Arg(5000)->Arg(25000)->Unit(benchmark::kMicrosecond);

// The ball rolls: a few degrees a frame, so groups cross the visibility angle every frame.
void BM_SegmentDirectionSpinning(benchmark::State& state) {
    World w = Build(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        w.hull->transform()->Rotate({4.0f, 0, 0});
        w.controller->SegmentDirectionCalulcate();
    }
    Engine::Reset();
}
BENCHMARK(BM_SegmentDirectionSpinning)->Arg(0)->Arg(5000)->Arg(25000)->Unit(benchmark::kMicrosecond);

// The spin alone (marking the hull's nodes stale), to read the line above against.
void BM_HullSpinOnly(benchmark::State& state) {
    World w = Build(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        w.hull->transform()->Rotate({4.0f, 0, 0});
        benchmark::DoNotOptimize(w.controller->segmentAndDirections.front().segmentAndCubes.front().segment()->forward());
    }
    Engine::Reset();
}
BENCHMARK(BM_HullSpinOnly)->Arg(0)->Arg(5000)->Arg(25000)->Unit(benchmark::kMicrosecond);

// One group per frame is rebuilt from its active cubes and capped.
void BM_RenderSweepRebuildStep(benchmark::State& state) {
    World w = Build(static_cast<int>(state.range(0)));
    w.controller->maxCubeCountSegment = 1000000;  // steady state: nothing left to cut
    size_t i = 0;
    auto& groups = w.controller->segmentAndDirections;
    for (auto _ : state) {
        w.controller->RebuildAndCap(groups[i]);
        i = (i + 1) % groups.size();
    }
    Engine::Reset();
}
BENCHMARK(BM_RenderSweepRebuildStep)->Arg(5000)->Arg(25000)->Unit(benchmark::kMicrosecond);

// A whole frame of the engine with the sweep running (logic, physics, tweens; no renderer).
void BM_FrameWithSweep(benchmark::State& state) {
    World w = Build(static_cast<int>(state.range(0)));
    w.controller->StartRoutine(w.controller->UpdateRenderScale());
    for (auto _ : state) Engine::Get().RunFrame(1.0f / 60.0f);
    Engine::Reset();
}
BENCHMARK(BM_FrameWithSweep)->Arg(0)->Arg(5000)->Arg(25000)->Unit(benchmark::kMicrosecond);

// The renderer's gathering for the carried cubes as it runs each frame: the ball turns, each
// cube's placement is found through its node chain, its inverse and its record written.
void BM_HullRecordsGame(benchmark::State& state) {
    const int carried = static_cast<int>(state.range(0));
    World w = Build(carried, true);
    std::vector<InstanceRecord> records;
    records.reserve(static_cast<size_t>(carried));
    for (auto _ : state) {
        w.ball->transform()->Rotate({4.0f, 0, 0});
        records.clear();
        for (MeshRenderer* r : MeshRenderer::All()) {
            if (!r->mesh()) continue;
            InstanceRecord& rec = records.emplace_back();
            rec.matrix = r->transform()->localToWorldMatrix();
            rec.matrixInverse = r->worldInverse();
            rec.color = glm::vec4(1.0f);
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_cube"] =
        benchmark::Counter(static_cast<double>(carried), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
    Engine::Reset();
}
BENCHMARK(BM_HullRecordsGame)->Arg(25000)->Unit(benchmark::kMicrosecond);

// The renderer's own gathering with the hull drawn as a render group: each frame the ball turns,
// the carried cubes' records relative to the hull are kept (no cube moved within it), and only the
// hull's matrix changes.
void BM_HullRecordsGrouped(benchmark::State& state) {
    const int carried = static_cast<int>(state.range(0));
    World w = Build(carried, true);
    w.hull->AddComponent<RenderGroup>();
    Renderer& renderer = Renderer::Get();
    renderer.GatherRecords();  // the records made once
    for (auto _ : state) {
        w.ball->transform()->Rotate({4.0f, 0, 0});
        benchmark::DoNotOptimize(renderer.GatherRecords());
    }
    state.counters["ns_per_cube"] =
        benchmark::Counter(static_cast<double>(carried), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
    Engine::Reset();
}
BENCHMARK(BM_HullRecordsGrouped)->Arg(25000)->Unit(benchmark::kMicrosecond);

// The floor for the same records on the CPU: each cube's placement relative to the ball and its
// inverse kept, so a frame is two matrix products a cube from the ball's new transform.
void BM_HullRecordsLowerBound(benchmark::State& state) {
    const size_t carried = static_cast<size_t>(state.range(0));
    Random::Seed(3);
    std::vector<glm::mat4> local(carried), localInverse(carried);
    std::vector<glm::vec4> colour(carried, glm::vec4(1.0f));
    for (size_t i = 0; i < carried; ++i) {
        const glm::vec3 dir = glm::normalize(glm::vec3(Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), 0.3f));
        local[i] = glm::translate(glm::mat4(1.0f), dir * 0.6f) * glm::scale(glm::mat4(1.0f), glm::vec3(0.18f));
        localInverse[i] = glm::inverse(local[i]);
    }
    std::vector<InstanceRecord> records(carried);
    glm::quat spin(1, 0, 0, 0);
    const glm::quat step = glm::angleAxis(glm::radians(4.0f), glm::vec3(1, 0, 0));
    for (auto _ : state) {
        spin = glm::normalize(step * spin);
        const glm::mat4 ball = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.4f, 0)) * glm::mat4_cast(spin);
        const glm::mat4 ballInverse = glm::mat4_cast(glm::conjugate(spin)) * glm::translate(glm::mat4(1.0f), glm::vec3(0, -0.4f, 0));
        for (size_t i = 0; i < carried; ++i) {
            records[i].matrix = ball * local[i];
            records[i].matrixInverse = localInverse[i] * ballInverse;
            records[i].color = colour[i];
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_cube"] =
        benchmark::Counter(static_cast<double>(carried), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_HullRecordsLowerBound)->Arg(25000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
