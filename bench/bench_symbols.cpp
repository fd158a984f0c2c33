// The cube renderer with the colour-blind symbols on and off, side by side in one run: 10 000
// loose cubes in the seven cube colours (each colour's material carrying its symbol) and a merged
// voxel object, drawn headless at 540 x 960. Frames alternate off / on, so whatever else the
// machine does weighs on both alike; the counters give each one's median frame time and the
// median of the per-round ratios (on over off).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/GameObject.h"

#include "bench/support/CubeFieldBench.h"

namespace br {
namespace {

const Color kColors[7] = {{0.16f, 0.17f, 0.19f, 1}, {0.18f, 0.44f, 0.77f, 1}, {0.3f, 0.69f, 0.31f, 1}, {1.0f, 0.55f, 0.1f, 1},
                          {0.48f, 0.25f, 0.63f, 1}, {0.9f, 0.22f, 0.21f, 1}, {1.0f, 0.89f, 0.23f, 1}};

void BM_CubesWithAndWithoutSymbols(benchmark::State& state) {
    if (!GraphicsDevice::InitHeadless()) {
        state.SkipWithError(("no headless OpenGL: " + GraphicsDevice::LastError()).c_str());
        return;
    }
    Engine::Reset();
    Log::SetQuiet(true);
    Engine::Get().NewEmptyScene("Bench");
    Renderer::Get().SetOffscreenTarget(540, 960);
    Scene& scene = *Engine::Get().ActiveScene();
    auto f = bench::Field(scene, static_cast<int>(state.range(0)));
    std::vector<std::shared_ptr<Material>> materials;
    for (int i = 0; i < 7; ++i) {
        auto m = std::make_shared<Material>("Shade" + std::to_string(i));
        m->SetColor(kColors[i]);
        m->SetFloat("_Symbol", static_cast<float>(i + 1));
        materials.push_back(m);
    }
    for (size_t i = 0; i < f.cubes.size(); ++i) f.cubes[i]->GetComponent<MeshRenderer>()->materials = {materials[i % 7]};
    // A merged object of 20 x 8 x 20 cells beside the field, one submesh per colour.
    std::vector<VoxelCell> cells;
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 8; ++y)
            for (int z = 0; z < 20; ++z) cells.push_back({{x, y, z}, Color::White()});
    auto mesh = VoxelMeshBuilder::Build(cells, 0.3f);
    GameObject* merged = scene.CreateGameObject("Merged");
    merged->AddComponent<MeshFilter>()->mesh = mesh;
    merged->AddComponent<MeshRenderer>()->materials = {materials[3]};
    merged->transform()->SetPosition({-3, 0, 0});

    Renderer& renderer = Renderer::Get();
    for (bool on : {false, true}) {  // each variant's first use out of the timing
        renderer.colourSymbols = on;
        bench::FinishedFrame();
    }
    std::vector<double> off, on, ratio;
    for (auto _ : state) {
        double t[2];
        for (int w = 0; w < 2; ++w) {
            state.PauseTiming();
            renderer.colourSymbols = w == 1;
            bench::FinishedFrame();
            state.ResumeTiming();
            t[w] = bench::TimedFrameMs();
        }
        off.push_back(t[0]);
        on.push_back(t[1]);
        ratio.push_back(t[1] / t[0]);
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["off_ms"] = median(off);
    state.counters["on_ms"] = median(on);
    state.counters["on_over_off"] = median(ratio);
    Engine::Reset();
    SingletonRegistry::ResetAll();
}
BENCHMARK(BM_CubesWithAndWithoutSymbols)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(6.0);

}  // namespace
}  // namespace br

BENCHMARK_MAIN();
