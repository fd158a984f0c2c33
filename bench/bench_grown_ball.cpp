// Drawn frames with a grown ball: the autoplay bot plays a level undrawn until the ball carries a
// given number of cubes, then the software renderer (headless EGL, 540 x 960) draws each frame,
// finished on the GPU (glFinish), while the bot plays on. Prints the median, p90 and worst
// finished frame, the fps the median gives, and the renderer's draw calls, instances and
// triangles a frame.
//
//   build/bench/bench_grown_ball [cubes] [frames] [level] [--shot FILE] [--flush N] [--cover N] [--beside OTHER]
//     defaults: 25000 cubes, 600 drawn frames, level 25. --shot writes the last drawn frame as
//     PNG, and the 3D pass of that frame as FILE.groups.png and, with nothing hidden in the render
//     groups, as FILE.all.png, and with every shut-in cube sent too, as FILE.sent.png (the last
//     lines count the pixels either changes), and with the covered members of render groups sent
//     too, as FILE.uncovered.png. --flush sets Renderer::flushEveryInstances (0: never), --cover
//     Renderer::hideCoveredInGroups (0: off). --beside runs another build's bench_grown_ball with
//     the same cubes, frames and level at the same time (old and new under the same load) and
//     prints its lines after these, marked "beside".
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/render/GL.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Renderer.h"
#if __has_include("engine/render/RenderGroup.h")
#include "engine/render/RenderGroup.h"
#define HAS_RENDER_GROUPS 1
#endif
#include "engine/runtime/Engine.h"
#include "engine/storage/Settings.h"
#include "bench/support/BotGame.h"
#include "game/bot/AutoPlay.h"
#include "game/collection/CollectableController.h"
#include "game/core/Singleton.h"

namespace {

// CPU time of the whole process (every thread, the rasteriser's too) and of this thread alone:
// less moved by other work on the machine than the wall clock.
double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

int Run(int cubes, int frames, int level, const std::string& shot, int flush, int cover, int occlude) {
    using namespace br;
    const auto dir = StartBotGame("grown", level);
    if (dir.empty()) return 1;  // logged
    Engine& engine = Engine::Get();
    App app;
    AppConfig config;
    config.headless = true;
    config.draw = false;  // undrawn while the ball grows
    if (!app.Open(config)) return 1;
    if (!engine.LoadScene("Game")) return 1;
    const auto carried = [] {
        CollectableController* cc = CollectableController::Instance();
        return cc ? cc->InsideCubeCount() : 0;
    };
    int played = 0;
    for (; carried() < cubes && played < 60 * 60 * 20; ++played) {
        Input::BeginFrame();
        engine.RunFrame(1.0f / 60.0f);
    }
    std::printf("level %d: %d cubes on the ball after %d undrawn frames\n", level, carried(), played);
    if (!GraphicsDevice::InitHeadless()) {
        std::printf("no headless OpenGL: %s\n", GraphicsDevice::LastError().c_str());
        return 1;
    }
    Renderer& renderer = Renderer::Get();
    renderer.SetOffscreenTarget(540, 960);
    if (flush != -1) renderer.flushEveryInstances = flush;
    renderer.hideCoveredInGroups = cover;
    renderer.hideOccludedInGroups = occlude;
    std::vector<double> ms;
    RenderStats stats;
    double cpu0 = 0, thread0 = 0;
    for (int i = -30; i < frames; ++i) {  // the first frames make the GL side
        if (i == 0) {
            cpu0 = ProcessCpuMs();
            thread0 = ThreadCpuMs();
        }
        Input::BeginFrame();
        const auto t0 = std::chrono::steady_clock::now();
        engine.RunFrame(1.0f / 60.0f);
        glFinish();
        const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (i >= 0) ms.push_back(t);
        stats = renderer.stats();
    }
    const double cpu = (ProcessCpuMs() - cpu0) / frames, thread = (ThreadCpuMs() - thread0) / frames;
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2], p90 = ms[ms.size() * 9 / 10];
    std::printf("drawn 540x960: %zu frames, median %.2f ms (%.1f fps), p90 %.2f ms, max %.2f ms, %d cubes on the "
                "ball at the end\n",
                ms.size(), median, 1000.0 / median, p90, ms.back(), carried());
    std::printf("CPU a frame: %.2f ms in all threads, %.2f ms in the game's thread\n", cpu, thread);
    std::printf("last frame: %d draw calls, %d shadow draw calls, %lld instances, %lld triangles, %lld shut-in cubes "
                "left out, %lld covered and %lld occluded hull cubes left out\n",
                stats.drawCalls, stats.shadowDrawCalls, static_cast<long long>(stats.instances),
                static_cast<long long>(stats.triangles), static_cast<long long>(stats.enclosed),
                static_cast<long long>(stats.covered), static_cast<long long>(stats.occluded));
    if (!shot.empty() && !renderer.SaveScreenshot(shot)) std::printf("screenshot not written\n");

#if HAS_RENDER_GROUPS
    // The same frame drawn again with nothing hidden in the render groups: the pixels that differ.
    std::vector<uint8_t> hiding, all;
    int w = 0, h = 0;
    std::vector<float> radii;
    for (RenderGroup* g : RenderGroup::All()) radii.push_back(g->opaqueRadius);
    if (!radii.empty()) renderer.RenderScene();  // the 3D pass alone, as below
    if (!radii.empty() && !shot.empty() && !renderer.SaveScreenshot(shot + ".groups.png"))
        std::printf("screenshot not written\n");
    if (!radii.empty() && renderer.ReadPixels(hiding, w, h)) {
        for (RenderGroup* g : RenderGroup::All()) g->opaqueRadius = 0.0f;
        renderer.RenderScene();
        if (!shot.empty() && !renderer.SaveScreenshot(shot + ".all.png")) std::printf("screenshot not written\n");
        if (renderer.ReadPixels(all, w, h)) {
            size_t differ = 0;
            for (size_t i = 0; i < all.size(); i += 4)
                for (size_t c = 0; c < 3; ++c)
                    if (std::abs(int(all[i + c]) - int(hiding[i + c])) > 8) {
                        ++differ;
                        break;
                    }
            std::printf("hidden cubes left out: %zu of %d pixels differ from drawing them all (opaque radius %.3f)\n",
                        differ, w * h, radii[0]);
        }
        for (size_t i = 0; i < radii.size(); ++i) RenderGroup::All()[i]->opaqueRadius = radii[i];
    }
#endif
    // The same frame drawn with `flag` at `on` and then at 0 (sending what it leaves out): the
    // pixels that differ (none, by any amount, when what it leaves out cannot be seen). `flag` is
    // put back after.
    const auto drawnBothWays = [&](int& flag, int on, int64_t RenderStats::*leftOut, const char* what,
                                   const char* file) {
        const int was = flag;
        std::vector<uint8_t> leaving, sending;
        int w = 0, h = 0;
        flag = on;
        renderer.RenderScene();
        const long long n = static_cast<long long>(renderer.stats().*leftOut);
        const bool read = renderer.ReadPixels(leaving, w, h);
        flag = 0;
        renderer.RenderScene();
        if (!shot.empty() && !renderer.SaveScreenshot(shot + file)) std::printf("screenshot not written\n");
        if (read && renderer.ReadPixels(sending, w, h)) {
            size_t differ = 0;
            for (size_t i = 0; i < sending.size(); i += 4)
                differ += !std::equal(&sending[i], &sending[i] + 3, &leaving[i]);
            std::printf("%s left out: %lld; %zu of %d pixels differ from sending them all\n", what, n, differ, w * h);
        }
        flag = was;
    };
    drawnBothWays(renderer.hideCoveredInGroups, 1, &RenderStats::covered, "covered hull cubes", ".uncovered.png");
    drawnBothWays(renderer.hideOccludedInGroups, 1, &RenderStats::occluded, "occluded hull cubes", ".unoccluded.png");
    drawnBothWays(renderer.leaveOutEnclosedCubes, renderer.leaveOutEnclosedCubes, &RenderStats::enclosed,
                  "shut-in cubes", ".sent.png");
    std::fflush(stdout);
    app.Close();
    Engine::Reset();
    Settings::Close();
    std::filesystem::remove_all(dir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    br::Log::SetQuiet(true);
    std::vector<std::string> args;
    std::string beside, shot;
    int flush = -1, cover = -1, occlude = -1;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--beside" && k + 1 < argc) beside = argv[++k];
        else if (a == "--shot" && k + 1 < argc) shot = argv[++k];
        else if (a == "--flush" && k + 1 < argc) flush = std::atoi(argv[++k]);
        else if (a == "--cover" && k + 1 < argc) cover = std::atoi(argv[++k]);
        else if (a == "--occlude" && k + 1 < argc) occlude = std::atoi(argv[++k]);
        else args.push_back(a);
    }
    const int cubes = args.size() > 0 ? std::atoi(args[0].c_str()) : 25000;
    const int frames = std::max(args.size() > 1 ? std::atoi(args[1].c_str()) : 600, 1);
    const int level = args.size() > 2 ? std::atoi(args[2].c_str()) : 25;
    FILE* other = nullptr;
    if (!beside.empty()) {
        std::string cmd = beside;
        for (const std::string& a : args) cmd += " " + a;
        other = popen(cmd.c_str(), "r");
    }
    const int rc = Run(cubes, frames, level, shot, flush, cover, occlude);
    if (other) {
        char line[1024];
        while (std::fgets(line, sizeof line, other)) std::printf("beside  %s", line);
        pclose(other);
    }
    return rc;
}
