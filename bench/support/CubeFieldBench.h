#pragma once
// The square field of n cubes that the drawing benchmarks share, with the camera pulled back to
// see all of it, and the timed frame loop (each frame finished with glFinish).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "samples/CubeField.h"
#include "engine/runtime/Engine.h"
#include "game/core/Singleton.h"

namespace br::bench {

inline samples::CubeField Field(Scene& scene, int n, float cubeSize = samples::CubeFieldOptions{}.cubeSize) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    samples::CubeFieldOptions opt;
    opt.columns = side;
    opt.rows = (n + side - 1) / side;
    opt.cubeSize = cubeSize;
    auto f = samples::BuildCubeField(scene, opt);
    // Trim to exactly n.
    while (static_cast<int>(f.cubes.size()) > n) {
        scene.DestroyImmediate(f.cubes.back());
        f.cubes.pop_back();
    }
    const float extent = side * opt.spacing;
    f.stage.camera->transform()->SetPosition({0, extent * 0.9f, -extent * 1.1f});
    f.stage.camera->transform()->LookAt({0, 0, 0});
    f.stage.camera->farClipPlane = extent * 4;
    f.stage.light->shadowDistance = extent * 1.5f;
    return f;
}

// One frame, finished on the GPU; and the same, timed in milliseconds.
inline void FinishedFrame() {
    Engine::Get().RunFrame(1.0f / 60.0f);
    glFinish();
}
inline double TimedFrameMs() {
    const auto t0 = std::chrono::steady_clock::now();
    FinishedFrame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

inline void Frames(benchmark::State& state) {
    FinishedFrame();  // uploads and first-use work out of the timing
    for (auto _ : state) FinishedFrame();
    const RenderStats& s = Renderer::Get().stats();
    state.counters["draws"] = s.drawCalls;
    state.counters["shadowDraws"] = s.shadowDrawCalls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    Engine::Reset();
    SingletonRegistry::ResetAll();
}

}  // namespace br::bench
