// Whole frames of the game, headless, with the autoplay bot on the largest level: the frame time of
// logic and physics alone, then with the software renderer, grouped by how many cubes the ball
// carries (0, about 5 000, about 25 000). Prints median and 99th percentile per group, the
// allocations per frame and the loose cubes awake, and the worst frame with what it was doing.
//
//   build/bench/bench_frame [frames] [level] [logic]   (defaults: 7200 frames, level 25; `logic`
//                                                       leaves the drawn run out)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/runtime/Engine.h"
#include "engine/storage/Settings.h"
#include "game/ball/AutoPlay.h"
#include "game/collection/CollectableController.h"
#include "game/core/Singleton.h"
#include "bench/support/HeapCounter.h"

namespace {

struct Group {
    std::vector<double> ms;
    std::vector<long long> allocations;
    std::vector<size_t> awake;
};

template <class T>
T Median(std::vector<T> v) {
    if (v.empty()) return T{};
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The worst frame and what was going on in it.
struct Worst {
    double ms = 0;
    int frame = -1, cubes = 0, sizeLevel = 0;
    bool levelUp = false;
    size_t loose = 0, awake = 0;
    long long allocations = 0;
};

int Bucket(int cubes) {
    if (cubes < 2500) return 0;
    if (cubes < 15000) return 5000;
    return 25000;
}

void Report(const char* what, std::map<int, Group>& groups) {
    for (auto& [bucket, g] : groups) {
        if (g.ms.empty()) continue;
        const long long allocs = Median(g.allocations);
        const size_t awake = Median(g.awake);
        std::sort(g.ms.begin(), g.ms.end());
        const double median = g.ms[g.ms.size() / 2];
        const double p99 = g.ms[std::min(g.ms.size() - 1, g.ms.size() * 99 / 100)];
        std::printf("%-22s ball ~%5d cubes: %6zu frames, median %7.3f ms, p99 %7.3f ms, max %7.3f ms, "
                    "allocations/frame %lld, loose cubes awake %zu\n",
                    what, bucket, g.ms.size(), median, p99, g.ms.back(), allocs, awake);
    }
}

void Play(bool render, int frames, int level) {
    using namespace br;
    Engine::Reset();
    SingletonRegistry::ResetAll();
    Random::Seed(7);
    // Per process: an old and a new build may run side by side.
    const auto dir = std::filesystem::temp_directory_path() / ("br-bench-frame-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    Paths::SetDataDir(dir);
    Settings::OpenDefault();
    Settings::SetInt("LevelIndex", level - 1);
    Engine& engine = Engine::Get();
    engine.SetBuildOrder({"Boot", "Game"});
    engine.GetModule<AutoPlay>();
    App app;
    if (render) {
        AppConfig config;
        config.headless = true;
        app.Open(config);
    }
    engine.LoadScene("Game");
    std::map<int, Group> groups;
    int maxCubes = 0;
    int lastLevel = 0;
    Worst worst;
    for (int i = 0; i < frames; ++i) {
        Input::BeginFrame();
        const long long allocs0 = g_allocations.load();
        const auto t0 = std::chrono::steady_clock::now();
        engine.RunFrame(1.0f / 60.0f);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const long long allocs = g_allocations.load() - allocs0;
        CollectableController* cc = CollectableController::Instance();
        const int cubes = cc ? cc->InsideCubeCount() : 0;
        const int level = cc ? static_cast<int>(cc->currentLevel) : 0;
        maxCubes = std::max(maxCubes, cubes);
        if (i > 120) {  // past loading
            PhysicsWorld& physics = PhysicsWorld::Get();
            Group& g = groups[Bucket(cubes)];
            g.ms.push_back(ms);
            g.allocations.push_back(allocs);
            g.awake.push_back(physics.AwakeDebrisCount());
            if (ms > worst.ms)
                worst = {ms, i, cubes, level, level != lastLevel, physics.DebrisCount(), physics.AwakeDebrisCount(), allocs};
        }
        lastLevel = level;
    }
    Report(render ? "logic+physics+render" : "logic+physics", groups);
    std::printf("%-22s worst frame %d: %.3f ms, %d cubes on the ball (size level %d%s), %zu loose cubes (%zu awake), "
                "%lld allocations\n",
                render ? "logic+physics+render" : "logic+physics", worst.frame, worst.ms, worst.cubes, worst.sizeLevel,
                worst.levelUp ? ", levelled up" : "", worst.loose, worst.awake, worst.allocations);
    std::printf("%-22s most cubes on the ball: %d\n", render ? "logic+physics+render" : "logic+physics", maxCubes);
    if (render) app.Close();
    Engine::Reset();
    Settings::Close();
    std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    br::Log::SetQuiet(true);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 7200;
    const int level = argc > 2 ? std::atoi(argv[2]) : 25;
    const bool logicOnly = argc > 3 && std::string(argv[3]) == "logic";
    // Each run in a process of its own: the game keeps a little static state (the bot's start).
    for (bool render : {false, true}) {
        if (render && logicOnly) break;
        const pid_t pid = fork();
        if (pid == 0) {
            Play(render, render ? frames / 4 : frames, level);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return 0;
}
