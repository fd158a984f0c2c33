// Loading the largest shipped level as the game does: the level's items placed by cost over
// frames. Reports the frames it takes, the longest frame, the cubes placed and the heap bytes
// each placed cube holds. Side by side: every item in one frame (what batches of 51 items did
// with a level of some thirty items) and by cost; with the item templates already read (warm)
// and read from their files during the load (cold, the first level after start-up). Last, the
// frame in which the level pop-up shows the placed items (outside the timing).
//
// BM_PlacedCubeParts breaks one placed cube down: the size of each part and the heap block it
// takes. BM_GeneratedLevel places a generated level of 100 000
// cubes and reports heap bytes per cube, the resident memory it added and the process's peak.
// Both run with the cubes shown, hidden, or left to their objects to make (as levels place them).
// BM_OpenObject times the frame that opens a 16 000-cube object, each way its cubes may have come.
// Run each case alone for a peak that is its own:
//
//   build-rel/bench/bench_levels
//   build-rel/bench/bench_levels --benchmark_filter=GeneratedLevel/0
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <limits>

#include "bench/support/HeapCounter.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/runtime/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableController.h"
#include "game/collection/CollectableParent.h"
#include "game/collection/MaterialHelper.h"
#include "game/collection/VoxelTemplate.h"
#include "game/levels/Level.h"
#include "game/levels/LevelManager.h"

namespace {

using namespace br;

// This thread's CPU time in ms: a frame's own work, whatever else the machine runs meanwhile.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

long long CubesIn(const TemplateNode& n) {
    long long count = 0;
    for (const TemplateComponent& c : n.components)
        if (c.type && c.type->type == std::type_index(typeid(Collectable))) ++count;
    if (n.nested && !n.nested->roots().empty()) count += CubesIn(n.nested->roots()[0]);
    for (const TemplateNode& ch : n.children) count += CubesIn(ch);
    return count;
}

struct Shipped {
    std::vector<std::shared_ptr<Material>> materials;
    std::shared_ptr<Material> grey;
    std::string largest;
    long long cubes = 0;
};

// The game scene's lists and library, and the level with the most cubes, counted from its
// templates without building it.
const Shipped& Find() {
    static Shipped s = [] {
        Shipped out;
        Log::SetQuiet(true);
        Engine::Reset();
        if (!Engine::Get().LoadScene("Game")) return out;
        out.materials = MaterialHelper::Instance()->materials;
        out.grey = MaterialHelper::Instance()->greyMaterial;
        std::vector<std::string> names = LevelManager::Instance()->levels;
        for (const std::string& name : names) {
            Scene& scene = Engine::Get().NewEmptyScene("Count");
            auto tpl = Resources::LoadTemplate(name);
            GameObject* go = tpl ? Instantiate(*tpl, scene) : nullptr;
            Level* level = go ? go->GetComponent<Level>() : nullptr;
            auto text = level ? Resources::LoadText(level->levelData) : std::nullopt;
            std::string error;
            auto items = text ? LevelFiles::ReadLevelItems(*text, name, error) : std::nullopt;
            if (!items) continue;
            long long cubes = 0;
            for (const LevelItemAndTransform& it : items->items)
                if (auto t = level->GetItem(it.levelItemName); t && !t->roots().empty()) cubes += CubesIn(t->roots()[0]);
            if (cubes > out.cubes) {
                out.cubes = cubes;
                out.largest = name;
            }
        }
        Engine::Reset();
        return out;
    }();
    return s;
}

void BM_LoadLargestLevel(benchmark::State& state) {
    const bool byCost = state.range(0) != 0;
    const bool cold = state.range(1) != 0;
    const Shipped& s = Find();
    if (s.largest.empty()) {
        state.SkipWithError("no shipped levels");
        return;
    }
    double longestMs = 0, longestCpuMs = 0, frames = 0, bytesPerCube = 0, openMs = 0;
    for (auto _ : state) {
        Engine::Reset();
        Scene& scene = Engine::Get().NewEmptyScene("Bench");
        auto* helper = scene.CreateGameObject("MaterialHelper")->AddComponent<MaterialHelper>();
        helper->materials = s.materials;
        helper->greyMaterial = s.grey;
        auto tpl = Resources::LoadTemplate(s.largest);
        if (cold) {
            state.PauseTiming();
            Resources::ClearCache();
            tpl = Resources::LoadTemplate(s.largest);
            state.ResumeTiming();
        }
        const long long before = g_liveBytes.load();
        Level* level = Instantiate(*tpl, scene)->GetComponent<Level>();
        if (!byCost) level->frameCost = std::numeric_limits<size_t>::max();
        bool loaded = false;
        level->OnLevelLoad.Subscribe([&] { loaded = true; });
        longestMs = 0;
        longestCpuMs = 0;
        frames = 0;
        while (!loaded && frames < 10000) {
            const auto t0 = std::chrono::steady_clock::now();
            const double cpu0 = ThreadCpuMs();
            Engine::Get().RunFrame(1.0f / 60.0f);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            longestMs = std::max(longestMs, ms);
            longestCpuMs = std::max(longestCpuMs, ThreadCpuMs() - cpu0);
            ++frames;
        }
        // Cold, the templates read during the load are counted too.
        bytesPerCube = static_cast<double>(g_liveBytes.load() - before) / static_cast<double>(s.cubes);
        state.PauseTiming();
        // After the load, the level pop-up shows the items (their objects start in the next frame).
        const double open0 = ThreadCpuMs();
        level->OpenItems();
        Engine::Get().RunFrame(1.0f / 60.0f);
        openMs = ThreadCpuMs() - open0;
        Engine::Reset();
        state.ResumeTiming();
    }
    state.SetLabel(s.largest + (byCost ? " by cost" : " all in one frame") + (cold ? ", cold" : ", warm"));
    state.counters["cubes"] = static_cast<double>(s.cubes);
    state.counters["frames"] = frames;
    state.counters["longest_frame_ms"] = longestMs;
    state.counters["bytes_per_placed_cube"] = bytesPerCube;
    state.counters["longest_frame_cpu_ms"] = longestCpuMs;
    state.counters["open_items_cpu_ms"] = openMs;
}
BENCHMARK(BM_LoadLargestLevel)
    ->ArgNames({"by_cost", "cold"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The heap an object of T takes as the counter counts it: the usable size of glibc's chunk for
// the request (8-byte header added, rounded up to 16, at least 32; less the header). Probing
// malloc instead reads whatever larger chunk it reused.
template <class T> double Block() {
    return static_cast<double>(std::max<size_t>(32, (sizeof(T) + 8 + 15) & ~size_t{15}) - 8);
}

double ResidentMb() {
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakResidentMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The game scene's material library alone (no level read, so the generated level's peak is its own).
const std::vector<std::shared_ptr<Material>>& Library() {
    static std::vector<std::shared_ptr<Material>> materials = [] {
        Log::SetQuiet(true);
        Engine::Reset();
        std::vector<std::shared_ptr<Material>> out;
        if (Engine::Get().LoadScene("Game")) out = MaterialHelper::Instance()->materials;
        Engine::Reset();
        return out;
    }();
    return materials;
}

// A voxel object of about `cubes` cubes in the library's first materials: a solid block.
VoxelObject GeneratedObject(int cubes, const std::vector<std::shared_ptr<Material>>& library) {
    VoxelObject o;
    o.name = "Generated";
    o.level = 1;
    for (size_t i = 0; i < library.size() && o.materials.size() < 4; ++i) o.materials.push_back(library[i]->name());
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(cubes))));
    for (int y = 0; y < side && static_cast<int>(o.cubes.size()) < cubes; ++y)
        for (int z = 0; z < side && static_cast<int>(o.cubes.size()) < cubes; ++z)
            for (int x = 0; x < side && static_cast<int>(o.cubes.size()) < cubes; ++x)
                o.cubes.push_back({{x, y, z}, static_cast<uint16_t>((x + y + z) % o.materials.size())});
    return o;
}

// Instantiates `copies` objects of the template into a fresh scene as a level places its items,
// lets them start, and returns the heap the placed objects hold (the shared template not counted).
struct Placed {
    long long bytes = 0, allocations = 0;
    GameObject* last = nullptr;  // the last copy placed
};
// How the cubes are placed: shown with their object; hidden before the object is first shown,
// so that they never join physics or the renderer's lists; or left to the object to make when
// the ball comes near, as a level places its items.
enum CubeMode : int { kShown = 0, kHidden = 1, kMadeWhenNeeded = 2 };
Placed PlaceCopies(const std::shared_ptr<const Template>& tpl, int copies, int mode) {
    const bool hideCubes = mode != kShown;
    Scene& scene = Engine::Get().NewEmptyScene("Bench");
    // A first object of one cube makes what the level's first object makes once (the sound and
    // collection singletons, the tween pools), which a level has made before its items come.
    static const std::shared_ptr<Template> one = [] {
        std::string error;
        return VoxelTemplate::Build(GeneratedObject(1, Library()), "Bench/One", "bench", error);
    }();
    if (one) Instantiate(*one, scene, glm::vec3(-10, 0, 0), glm::quat(1, 0, 0, 0));
    Engine::Get().RunFrame(1.0f / 60.0f);
    Engine::Get().RunFrame(1.0f / 60.0f);
    const long long before = g_liveBytes.load(), allocationsBefore = g_allocations.load();
    GameObject* last = nullptr;
    GameObject* holder = scene.CreateGameObject("Holder");
    if (hideCubes) holder->SetActive(false);
    for (int i = 0; i < copies; ++i) {
        InstantiateOptions options;
        options.parent = holder->transform();
        options.position = glm::vec3(static_cast<float>(i) * 10.0f, 0, 0);
        GameObject* go = nullptr;
        if (mode == kMadeWhenNeeded) {
            TemplateBuild build(tpl, scene, options);
            build.OnFirstPart([](TemplateBuild& b) { CollectableParent::TakeCubesToMake(b); });
            while (!build.Step(std::numeric_limits<size_t>::max())) {
            }
            go = build.root();
        } else {
            go = Instantiate(*tpl, scene, options);
        }
        if (go) last = go;
        if (!go || !hideCubes) continue;
        if (auto* parent = go->GetComponent<CollectableParent>(); parent && parent->cubesParent)
            parent->cubesParent->SetActive(false);
    }
    holder->SetActive(true);
    Engine::Get().RunFrame(1.0f / 60.0f);
    Engine::Get().RunFrame(1.0f / 60.0f);
    return {g_liveBytes.load() - before, g_allocations.load() - allocationsBefore, last};
}

void BM_PlacedCubeParts(benchmark::State& state) {
    if (Library().empty()) {
        state.SkipWithError("no material library");
        return;
    }
    constexpr int kCubes = 10000;
    std::string error;
    auto tpl = VoxelTemplate::Build(GeneratedObject(kCubes, Library()), "Bench/Parts", "bench", error);
    if (!tpl) {
        state.SkipWithError(error.c_str());
        return;
    }
    Placed placed;
    for (auto _ : state) {
        Engine::Reset();
        placed = PlaceCopies(tpl, 1, static_cast<int>(state.range(0)));
        state.PauseTiming();
        Engine::Reset();
        state.ResumeTiming();
    }
    const double bytes = static_cast<double>(placed.bytes);
    state.counters["heap_per_cube"] = bytes / kCubes;
    state.counters["allocations_per_cube"] = static_cast<double>(placed.allocations) / kCubes;
    if (state.range(0) == kMadeWhenNeeded) return;  // no cube objects to break down
    state.counters["sizeof_GameObject"] = sizeof(GameObject);
    state.counters["sizeof_Transform"] = sizeof(Transform);
    state.counters["sizeof_Component"] = sizeof(Component);
    state.counters["block_GameObject"] = Block<GameObject>();
    state.counters["block_Collectable"] = Block<Collectable>();
    state.counters["block_BoxCollider"] = Block<BoxCollider>();
    state.counters["block_MeshFilter"] = Block<MeshFilter>();
    state.counters["block_MeshRenderer"] = Block<MeshRenderer>();
    // The rest: the component list, the renderer's material list, the handle slots, the scene's
    // object list, the group's child list, the object's own cube list and what physics kept of
    // the cubes' time in the cube grid before the object hid them.
    state.counters["rest"] = bytes / kCubes - Block<GameObject>() - Block<Collectable>() -
                             Block<BoxCollider>() - Block<MeshFilter>() - Block<MeshRenderer>();
}
// 0: the cubes shown while their object is placed; 1: hidden at once; 2: made when needed (as a
// level places them now: only the object's own parts are placed).
BENCHMARK(BM_PlacedCubeParts)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// A level of 100 000 cubes: ten copies of a 10 000-cube object.
void BM_GeneratedLevel(benchmark::State& state) {
    if (Library().empty()) {
        state.SkipWithError("no material library");
        return;
    }
    constexpr int kCubes = 10000, kCopies = 10;
    std::string error;
    auto tpl = VoxelTemplate::Build(GeneratedObject(kCubes, Library()), "Bench/Generated", "bench", error);
    if (!tpl) {
        state.SkipWithError(error.c_str());
        return;
    }
    Placed placed;
    double rssAdded = 0, peak = 0;
    for (auto _ : state) {
        Engine::Reset();
        const double rss0 = ResidentMb();
        placed = PlaceCopies(tpl, kCopies, static_cast<int>(state.range(0)));
        rssAdded = ResidentMb() - rss0;
        peak = PeakResidentMb();
        state.PauseTiming();
        Engine::Reset();
        state.ResumeTiming();
    }
    state.counters["cubes"] = kCubes * kCopies;
    state.counters["bytes_per_placed_cube"] = static_cast<double>(placed.bytes) / (kCubes * kCopies);
    state.counters["allocations_per_cube"] = static_cast<double>(placed.allocations) / (kCubes * kCopies);
    state.counters["rss_added_mb"] = rssAdded;
    state.counters["peak_rss_mb"] = peak;
}
BENCHMARK(BM_GeneratedLevel)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// Opening a 16 000-cube object (the ball touches it at its level: the cube group joins physics),
// CPU time of that frame. 0: placed whole, as levels did; 1: placed with its cubes left to it and
// made ahead of the ball, kCubesMadePerFrame a frame (the longest such frame is reported too, an
// otherwise empty scene's frame included);
// 2: the same, but opened before any was made, so the opening makes them all.
void BM_OpenObject(benchmark::State& state) {
    if (Library().empty()) {
        state.SkipWithError("no material library");
        return;
    }
    const int mode = static_cast<int>(state.range(0));
    constexpr int kCubes = 16000;
    std::string error;
    auto tpl = VoxelTemplate::Build(GeneratedObject(kCubes, Library()), "Bench/Open", "bench", error);
    if (!tpl) {
        state.SkipWithError(error.c_str());
        return;
    }
    double openMs = 0, sliceMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine::Reset();
        CollectableParent* p = PlaceCopies(tpl, 1, mode == 0 ? kHidden : kMadeWhenNeeded).last->GetComponent<CollectableParent>();
        sliceMs = 0;
        // A slice a frame, as the ball's controller makes them: each frame also takes in its
        // new objects (physics reads their layers).
        if (mode == 1)
            for (bool done = false; !done;) {
                const double t0 = ThreadCpuMs();
                done = p->MakeCubes(CollectableController::kCubesMadePerFrame);
                Engine::Get().RunFrame(1.0f / 60.0f);
                sliceMs = std::max(sliceMs, ThreadCpuMs() - t0);
            }
        state.ResumeTiming();
        const double t0 = ThreadCpuMs();
        p->DisableNonStaticCollider();
        Engine::Get().RunFrame(1.0f / 60.0f);
        openMs = ThreadCpuMs() - t0;
        state.PauseTiming();
        Engine::Reset();
        state.ResumeTiming();
    }
    state.SetLabel(mode == 0 ? "placed whole" : mode == 1 ? "cubes made ahead" : "cubes made at opening");
    state.counters["open_frame_cpu_ms"] = openMs;
    state.counters["longest_making_slice_cpu_ms"] = sliceMs;
}
BENCHMARK(BM_OpenObject)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
