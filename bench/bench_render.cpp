// Frame time of the renderer on this machine's GL (headless, 540 x 960): cubes through
// automatic instancing, one draw call per cube, the single indirect draw from a record buffer
// (each alone, and the three in turn frame by frame for their ratios), and a voxel object as one
// merged mesh against the same object as separate cubes.
// Each iteration is one whole engine frame, finished on the GPU (glFinish).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "samples/Stage.h"
#include "engine/runtime/Engine.h"

#include "bench/support/CubeFieldBench.h"

namespace br {
namespace {

bool Ready(benchmark::State& state) {
    if (GraphicsDevice::InitHeadless()) return true;
    state.SkipWithError(("no headless OpenGL: " + GraphicsDevice::LastError()).c_str());
    return false;
}

using bench::Field;
using bench::FinishedFrame;
using bench::Frames;
using bench::TimedFrameMs;

void Setup() {
    Engine::Reset();
    Log::SetQuiet(true);
    Engine::Get().NewEmptyScene("Bench");
    Renderer::Get().SetOffscreenTarget(540, 960);
}

void BM_CubesAutoInstanced(benchmark::State& state) {
    if (!Ready(state)) return;
    Setup();
    Field(*Engine::Get().ActiveScene(), static_cast<int>(state.range(0)));
    Frames(state);
}
BENCHMARK(BM_CubesAutoInstanced)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CubesOneDrawEach(benchmark::State& state) {
    if (!Ready(state)) return;
    Setup();
    Field(*Engine::Get().ActiveScene(), static_cast<int>(state.range(0)));
    Renderer::Get().autoInstancing = false;
    Frames(state);
}
BENCHMARK(BM_CubesOneDrawEach)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The batch renderer's path: the field's cubes as 144-byte records in one buffer, drawn by one
// indirect draw a frame while `on`.
struct IndirectDrawer : Component {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> mat;
    std::shared_ptr<GpuBuffer> args;
    bool on = true;
    void LateUpdate() override {
        if (on) Renderer::Get().DrawMeshInstancedIndirect(mesh, 0, mat, args);
    }
};

IndirectDrawer* AddIndirectDrawer(Scene& scene, const std::vector<GameObject*>& cubes) {
    std::vector<InstanceRecord> recs;
    for (GameObject* go : cubes) {
        InstanceRecord r;
        r.matrix = go->transform()->localToWorldMatrix();
        r.matrixInverse = glm::inverse(r.matrix);
        r.color = go->GetComponent<MeshRenderer>()->sharedMaterial()->color().ToVec4();
        recs.push_back(r);
    }
    auto buffer = std::make_shared<GpuBuffer>(GpuBuffer::Kind::Structured, static_cast<int>(recs.size()), 144);
    buffer->SetData(recs);
    auto* d = scene.CreateGameObject("Drawer")->AddComponent<IndirectDrawer>();
    d->mat = std::make_shared<Material>("Batch");
    d->mat->SetBuffer("_PerInstanceItemData", buffer);
    d->mesh = Mesh::Cube();
    d->args = std::make_shared<GpuBuffer>(GpuBuffer::Kind::IndirectArguments, 5, 4);
    d->args->SetData(std::vector<uint32_t>{static_cast<uint32_t>(d->mesh->indices.size()),
                                           static_cast<uint32_t>(recs.size()), 0, 0, 0});
    return d;
}

// Records made once, one indirect draw a frame, no per-cube renderers.
void BM_CubesIndirectRecords(benchmark::State& state) {
    if (!Ready(state)) return;
    Setup();
    Scene& scene = *Engine::Get().ActiveScene();
    auto f = Field(scene, static_cast<int>(state.range(0)));
    AddIndirectDrawer(scene, f.cubes);
    for (GameObject* go : f.cubes) go->GetComponent<MeshRenderer>()->SetEnabled(false);
    Frames(state);
}
BENCHMARK(BM_CubesIndirectRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The three ways over the same 10 000 cubes, frame by frame in turn (indirect, instanced, one draw
// each), so that whatever else the machine does weighs on all three alike: the medians of each
// way's frame time and of the per-round ratios. Each way draws one frame untimed first (its own
// uploads), then one timed.
void BM_CubesThreeWaysInTurn(benchmark::State& state) {
    if (!Ready(state)) return;
    Setup();
    Scene& scene = *Engine::Get().ActiveScene();
    auto f = Field(scene, static_cast<int>(state.range(0)));
    IndirectDrawer* d = AddIndirectDrawer(scene, f.cubes);
    std::vector<MeshRenderer*> renderers;
    for (GameObject* go : f.cubes) renderers.push_back(go->GetComponent<MeshRenderer>());
    auto way = [&](int w) {
        d->on = w == 0;
        for (MeshRenderer* r : renderers) r->SetEnabled(w != 0);
        Renderer::Get().autoInstancing = w == 1;
    };
    std::vector<double> ms[3], overA, overB;
    for (auto _ : state) {
        double t[3];
        for (int w = 0; w < 3; ++w) {
            state.PauseTiming();
            way(w);
            FinishedFrame();
            state.ResumeTiming();
            t[w] = TimedFrameMs();
            ms[w].push_back(t[w]);
        }
        overA.push_back(t[2] / t[0]);
        overB.push_back(t[2] / t[1]);
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["a_ms"] = median(ms[0]);
    state.counters["b_ms"] = median(ms[1]);
    state.counters["c_ms"] = median(ms[2]);
    state.counters["c_over_a"] = median(overA);
    state.counters["c_over_b"] = median(overB);
    Engine::Reset();
    SingletonRegistry::ResetAll();
}
BENCHMARK(BM_CubesThreeWaysInTurn)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(6.0);

// A solid 25 x 10 x 20 block of 5000 cubes, in two colours.
std::vector<VoxelCell> Block() {
    std::vector<VoxelCell> cells;
    for (int x = 0; x < 25; ++x)
        for (int y = 0; y < 10; ++y)
            for (int z = 0; z < 20; ++z)
                cells.push_back({{x - 12, y, z - 10}, (x + z) % 2 ? Color{1, 0.5f, 0.1f} : Color{0.2f, 0.5f, 1}});
    return cells;
}

void VoxelStage(Scene& scene) {
    auto stage = samples::BuildStage(scene, 80.0f, {0, 6, -8});
    stage.camera->transform()->LookAt({0, 1, 0});
}

void BM_VoxelMergedMesh(benchmark::State& state) {
    if (!Ready(state)) return;
    Setup();
    Scene& scene = *Engine::Get().ActiveScene();
    VoxelStage(scene);
    GameObject* go = scene.CreateGameObject("Voxels");
    go->transform()->SetLocalScale(glm::vec3(0.15f));
    go->AddComponent<MeshFilter>()->mesh = VoxelMeshBuilder::Build(Block());
    go->AddComponent<MeshRenderer>()->materials = {Material::Default()};
    Frames(state);
}
BENCHMARK(BM_VoxelMergedMesh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VoxelAsCubes(benchmark::State& state) {
    if (!Ready(state)) return;
    Setup();
    Scene& scene = *Engine::Get().ActiveScene();
    VoxelStage(scene);
    GameObject* root = scene.CreateGameObject("Voxels");
    root->transform()->SetLocalScale(glm::vec3(0.15f));
    std::vector<std::shared_ptr<Material>> mats = {std::make_shared<Material>("A"), std::make_shared<Material>("B")};
    mats[0]->SetColor({0.2f, 0.5f, 1});
    mats[1]->SetColor({1, 0.5f, 0.1f});
    for (const VoxelCell& c : Block()) {
        GameObject* go = scene.CreateGameObject("Cube", root->transform());
        go->transform()->SetLocalPosition(glm::vec3(c.cell));
        go->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
        go->AddComponent<MeshRenderer>()->materials = {mats[(c.cell.x + 12 + c.cell.z + 10) % 2]};
    }
    Frames(state);
}
BENCHMARK(BM_VoxelAsCubes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace br

BENCHMARK_MAIN();
