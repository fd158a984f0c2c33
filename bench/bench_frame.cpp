// Whole frames of the game, headless, with the autoplay bot on the largest level: the frame time of
// logic and physics alone, then with the software renderer, grouped by how many cubes the ball
// carries (0, about 5 000, about 25 000). Prints median and 99th percentile per group, the
// allocations per frame and the loose cubes awake, and the worst frame with what it was doing;
// then the same for the frames in play alone (the level not yet won or lost).
//
//   build/bench/bench_frame [frames] [levels] [logic] [--beside OTHER] [--trace PREFIX] [--profile FROM-TO]
//     defaults: 7200 frames, level 25; levels may be a list (24,25); `logic` leaves the drawn run
//     out; --beside runs another build's bench_frame with the same arguments at the same time
//     (old and new under the same load) and prints its figures after these, marked "beside";
//     --trace writes every frame of the logic run to PREFIX<level>.csv (to find what a hitch was);
//     --profile FROM-TO runs those frames of the logic run through ProfiledFrame, a function of its
//     own, so a profiler can keep them alone (perf report --parent ProfiledFrame --exclude-other,
//     or valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*ProfiledFrame*').
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "game/bot/AutoPlay.h"
#include "game/collection/CollectableController.h"
#include "game/core/GameManager.h"
#include "game/core/Singleton.h"
#include "bench/support/BotGame.h"
#include "bench/support/HeapCounter.h"

namespace {

struct Group {
    std::vector<double> ms, cpu;
    std::vector<long long> allocations;
    std::vector<size_t> awake;
};

template <class T>
T Median(std::vector<T> v) {
    if (v.empty()) return T{};
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The worst frame (by CPU time) and what was going on in it.
struct Worst {
    double ms = 0, cpu = 0;
    int frame = -1, cubes = 0, sizeLevel = 0;
    bool levelUp = false;
    size_t loose = 0, awake = 0;
    long long allocations = 0;
    long opened = 0;  // cubes that joined the physics grid this frame (objects opened)
    int took = 0;     // cubes the ball counted this frame
};

// This thread's CPU time: on a loaded machine a frame's wall time also holds the time it waited for a core.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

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
        const size_t hitches = static_cast<size_t>(g.ms.end() - std::upper_bound(g.ms.begin(), g.ms.end(), 2.0 * median));
        std::printf("%-22s ball ~%5d cubes: %6zu frames, median %7.3f ms, p99 %7.3f ms (%.1fx), max %7.3f ms, "
                    "frames over 2x median %zu, allocations/frame %lld, loose cubes awake %zu\n",
                    what, bucket, g.ms.size(), median, p99, median > 0 ? p99 / median : 0.0, g.ms.back(), hitches, allocs,
                    awake);
        std::sort(g.cpu.begin(), g.cpu.end());
        const double cpuMedian = g.cpu[g.cpu.size() / 2];
        const double cpuP99 = g.cpu[std::min(g.cpu.size() - 1, g.cpu.size() * 99 / 100)];
        std::printf("%-22s ball ~%5d cubes, CPU time: median %7.3f ms, p99 %7.3f ms (%.1fx), max %7.3f ms\n", what,
                    bucket, cpuMedian, cpuP99, cpuMedian > 0 ? cpuP99 / cpuMedian : 0.0, g.cpu.back());
    }
}

std::string g_trace;
int g_profileFrom = -1, g_profileTo = -1;

[[gnu::noinline]] void ProfiledFrame(br::Engine& engine) {
    engine.RunFrame(1.0f / 60.0f);
    asm volatile("" ::: "memory");  // kept a call of its own, not folded into the caller
}

void Play(bool render, int frames, int level) {
    using namespace br;
    const auto dir = StartBotGame("frame", level);
    if (dir.empty()) return;  // logged
    Engine& engine = Engine::Get();
    App app;
    if (render) {
        AppConfig config;
        config.headless = true;
        if (!app.Open(config)) return;  // logged
    }
    if (!engine.LoadScene("Game")) return;  // logged
    std::map<int, Group> groups, inPlay;
    int maxCubes = 0;
    int lastLevel = 0, lastCubes = 0;
    size_t lastGrid = 0;
    Worst worst;
    FILE* trace = nullptr;
    if (!render && !g_trace.empty()) {
        trace = std::fopen((g_trace + std::to_string(level) + ".csv").c_str(), "w");
        if (trace) std::fprintf(trace, "frame,ms,cpu,cubes,level,loose,awake,allocations,grid,took,status\n");
    }
    for (int i = 0; i < frames; ++i) {
        Input::BeginFrame();
        const long long allocs0 = g_allocations.load();
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = CpuMs();
        if (!render && i >= g_profileFrom && i <= g_profileTo) ProfiledFrame(engine);
        else engine.RunFrame(1.0f / 60.0f);
        const double cpu = CpuMs() - cpu0;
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
            g.cpu.push_back(cpu);
            g.allocations.push_back(allocs);
            g.awake.push_back(physics.AwakeDebrisCount());
            const GameManager* gm = GameManager::Instance();
            if (gm && gm->gameStatus == GameManager::GameStatus::PLAY) {
                Group& p = inPlay[Bucket(cubes)];
                p.ms.push_back(ms);
                p.cpu.push_back(cpu);
                p.allocations.push_back(allocs);
                p.awake.push_back(g.awake.back());
            }
            if (cpu > worst.cpu)  // by CPU time: a frame that only waited for a core did no work
                worst = {ms,
                         cpu,
                         i,
                         cubes,
                         level,
                         level != lastLevel,
                         physics.DebrisCount(),
                         physics.AwakeDebrisCount(),
                         allocs,
                         static_cast<long>(physics.CubeCount()) - static_cast<long>(lastGrid),
                         cubes - lastCubes};
        }
        if (trace) {
            PhysicsWorld& physics = PhysicsWorld::Get();
            const GameManager* gm = GameManager::Instance();
            std::fprintf(trace, "%d,%.3f,%.3f,%d,%d,%zu,%zu,%lld,%ld,%d,%s\n", i, ms, cpu, cubes, level, physics.DebrisCount(),
                         physics.AwakeDebrisCount(), allocs,
                         static_cast<long>(physics.CubeCount()) - static_cast<long>(lastGrid), cubes - lastCubes,
                         gm ? GameManager::StatusName(gm->gameStatus) : "-");
        }
        lastLevel = level;
        lastCubes = cubes;
        lastGrid = PhysicsWorld::Get().CubeCount();
    }
    Report(render ? "logic+physics+render" : "logic+physics", groups);
    Report(render ? "in play, +render" : "in play", inPlay);
    std::printf("%-22s worst frame %d: %.3f ms (CPU %.3f ms), %d cubes on the ball (size level %d%s, %+d this frame), %zu loose "
                "cubes (%zu awake), %+ld cubes in the grid (an object opened when large), %lld allocations\n",
                render ? "logic+physics+render" : "logic+physics", worst.frame, worst.ms, worst.cpu, worst.cubes, worst.sizeLevel,
                worst.levelUp ? ", levelled up" : "", worst.took, worst.loose, worst.awake, worst.opened, worst.allocations);
    std::printf("%-22s most cubes on the ball: %d\n", render ? "logic+physics+render" : "logic+physics", maxCubes);
    if (trace) std::fclose(trace);
    if (render) app.Close();
    Engine::Reset();
    Settings::Close();
    std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    br::Log::SetQuiet(true);
    std::vector<std::string> args;
    std::string beside;
    for (int k = 1; k < argc; ++k) {
        if (std::string(argv[k]) == "--beside" && k + 1 < argc) beside = argv[++k];
        else if (std::string(argv[k]) == "--trace" && k + 1 < argc) g_trace = argv[++k];
        else if (std::string(argv[k]) == "--profile" && k + 1 < argc) {
            const std::string range = argv[++k];
            const size_t dash = range.find('-');
            g_profileFrom = std::atoi(range.c_str());
            g_profileTo = dash == std::string::npos ? g_profileFrom : std::atoi(range.c_str() + dash + 1);
        }
        else args.emplace_back(argv[k]);
    }
    const int frames = args.size() > 0 ? std::atoi(args[0].c_str()) : 7200;
    std::vector<int> levels;
    const std::string list = args.size() > 1 ? args[1] : "25";
    for (size_t pos = 0;;) {
        const size_t comma = list.find(',', pos);
        levels.push_back(std::atoi(list.substr(pos, comma - pos).c_str()));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    const bool logicOnly = args.size() > 2 && args[2] == "logic";
    // The other build, at the same time as this one.
    FILE* other = nullptr;
    if (!beside.empty()) {
        std::string cmd = beside;
        for (const std::string& a : args) cmd += " " + a;
        other = popen(cmd.c_str(), "r");
    }
    for (int level : levels) {
        std::printf("== level %d\n", level);
        std::fflush(stdout);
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
    }
    if (other) {
        char line[1024];
        while (std::fgets(line, sizeof line, other)) std::printf("beside  %s", line);
        pclose(other);
    }
    return 0;
}
