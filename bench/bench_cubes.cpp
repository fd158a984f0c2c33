// Frame time of the cube batch on this machine's GL (headless, 540 x 960): the cubes of a field
// drawn through DrawCubeController's single indirect draw, against the same field through
// automatic instancing and one draw call per cube. The field and camera are bench_render's
// (samples::BuildCubeField, pulled back to see every cube); the batch draws its cubes at 0.15,
// so the per-renderer cases here use that size too (bench_render's use 0.3). Each iteration is one
// whole engine frame, finished on the GPU (glFinish). BM_CubeRebuild is the CPU side of one
// registration change: every record made and uploaded again.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "samples/CubeField.h"
#include "engine/runtime/Engine.h"

#include "bench/support/CubeFieldBench.h"
#include "game/core/Singleton.h"
#include "game/rendering/DrawCubeController.h"

namespace {

using namespace br;

bool Ready(benchmark::State& state) {
    if (GraphicsDevice::InitHeadless()) return true;
    state.SkipWithError(("no headless OpenGL: " + GraphicsDevice::LastError()).c_str());
    return false;
}

void Setup() {
    Engine::Reset();
    SingletonRegistry::ResetAll();
    Log::SetQuiet(true);
    Engine::Get().NewEmptyScene("Bench");
    Renderer::Get().SetOffscreenTarget(540, 960);
}

using bench::Field;
using bench::Frames;

// The field's cubes as Collectables in one list, their own renderers off; the batch registered.
struct Batch {
    DrawCubeController* controller = nullptr;
    CollectableParentInfo::CubeList cubes;
    Transform* node = nullptr;
};
void MakeBatch(Scene& scene, const samples::CubeField& f, Batch& b) {
    const auto palette = samples::CubePalette();
    const int columns = f.options.columns;
    for (size_t i = 0; i < f.cubes.size(); ++i) {
        GameObject* go = f.cubes[i];
        go->GetComponent<MeshRenderer>()->SetEnabled(false);
        const int c = static_cast<int>(i) % columns, r = static_cast<int>(i) / columns;
        const Color col = palette[static_cast<size_t>(samples::CubeField::ColorIndex(c, r, static_cast<int>(palette.size())))];
        auto* cube = go->AddComponent<Collectable>();
        cube->color = glm::vec3(col.r, col.g, col.b) * 255.0f;
        b.cubes.emplace_back(cube);
    }
    b.controller = scene.CreateGameObject("DrawCubeController")->AddComponent<DrawCubeController>();
    b.controller->cubeMesh = Mesh::Cube();
    b.controller->cubeMaterial = std::make_shared<Material>("Cubes");
    b.controller->ShadowCasting = ShadowCastingMode::On;  // as the per-renderer cubes cast
    b.node = f.cubes.front()->transform()->parent();
    Engine::Get().RunFrame(1.0f / 60.0f);  // Start
    b.controller->UpdateCollectable(b.node, b.cubes);
    for (int i = 0; i < 3; ++i) Engine::Get().RunFrame(1.0f / 60.0f);  // past the hand-over
}

void BM_CubesDrawCubeController(benchmark::State& state) {
    if (!Ready(state)) return;
    Setup();
    Scene& scene = *Engine::Get().ActiveScene();
    auto f = Field(scene, static_cast<int>(state.range(0)), DrawCubeController::cubeScale);
    Batch b;
    MakeBatch(scene, f, b);
    Frames(state);
}
BENCHMARK(BM_CubesDrawCubeController)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CubesAutoInstancedSameSize(benchmark::State& state) {
    if (!Ready(state)) return;
    Setup();
    Field(*Engine::Get().ActiveScene(), static_cast<int>(state.range(0)), DrawCubeController::cubeScale);
    Frames(state);
}
BENCHMARK(BM_CubesAutoInstancedSameSize)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CubesOneDrawEachSameSize(benchmark::State& state) {
    if (!Ready(state)) return;
    Setup();
    Field(*Engine::Get().ActiveScene(), static_cast<int>(state.range(0)), DrawCubeController::cubeScale);
    Renderer::Get().autoInstancing = false;
    Frames(state);
}
BENCHMARK(BM_CubesOneDrawEachSameSize)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One registration change: n records made (matrix, inverse, colour) and a new buffer filled.
void BM_CubeRebuild(benchmark::State& state) {
    if (!Ready(state)) return;
    Setup();
    Scene& scene = *Engine::Get().ActiveScene();
    auto f = Field(scene, static_cast<int>(state.range(0)), DrawCubeController::cubeScale);
    Batch b;
    MakeBatch(scene, f, b);
    for (auto _ : state) {
        b.controller->RendererActivate(b.node, true);
        benchmark::DoNotOptimize(b.controller->instancesBuffer.get());
        scene.routines().StopAll();  // no frames run here: drop the waiting hand-over
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Engine::Reset();
    SingletonRegistry::ResetAll();
}
BENCHMARK(BM_CubeRebuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
