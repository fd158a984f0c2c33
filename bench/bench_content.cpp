// Content costs: reading a voxel object file, placing a 5000-cube object as level loading does
// (instantiate, colour, hide), and the heap bytes each placed cube holds.
//
//   build-rel/bench/bench_content
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "game/collection/CollectableParent.h"
#include "game/collection/VoxelTemplate.h"

#include "bench/support/HeapCounter.h"

namespace {

using namespace br;

constexpr int kCubes = 5000;  // 25 × 10 × 20, three materials in layers

// Builds and registers the materials on the first call only; later calls copy the same list. The
// names must match those in Block().
CollectableParent::MaterialList Library() {
    static CollectableParent::MaterialList lib = [] {
        CollectableParent::MaterialList l;
        const std::pair<const char*, Color> defs[] = {
            {"Red_Bench", Color(0.9f, 0.2f, 0.2f, 1)}, {"Blue_Bench", Color(0.2f, 0.3f, 0.9f, 1)},
            {"Yellow_Bench", Color(0.9f, 0.8f, 0.2f, 1)}};
        for (auto& [name, c] : defs) {
            auto m = std::make_shared<Material>(name);
            m->SetColor(c);
            Material::Register(name, m);
            l.push_back(m);
        }
        return l;
    }();
    return lib;
}

VoxelObject Block() {
    VoxelObject o;
    o.name = "Block";
    o.level = 7;
    o.materials = {"Red_Bench", "Blue_Bench", "Yellow_Bench"};
    // Fills 10 × 20 × 25 = 5000 positions, which must stay equal to kCubes because the per-cube
    // figures divide by it. The material index follows the height: y 0 to 3 gives 0, 4 to 7 gives
    // 1, 8 and 9 give 2, so the layers hold 2000, 2000 and 1000 cubes.
    for (int y = 0; y < 10; ++y)
        for (int z = 0; z < 20; ++z)
            for (int x = 0; x < 25; ++x) o.cubes.push_back({{x, y, z}, static_cast<uint16_t>((y / 4) % 3)});
    return o;
}

std::shared_ptr<Template> BlockTemplate() {
    // Called for its side effect: the material names are registered before the build.
    Library();
    std::string error;
    auto tpl = VoxelTemplate::Build(Block(), "Bench/Block", "bench", error);
    if (!tpl) Log::Error(error);
    return tpl;
}

void BM_ReadVoxelFile(benchmark::State& state) {
    Engine::Reset();
    Library();
    // The text is made once, outside the timed loop, and parsed from memory, so disk access is not
    // part of the figure.
    const std::string text = VoxelTemplate::Write(Block());
    for (auto _ : state) {
        std::string error;
        auto o = VoxelTemplate::Parse(text, "bench", error);
        auto tpl = VoxelTemplate::Build(*o, "Bench/Block", "bench", error);
        benchmark::DoNotOptimize(tpl);
    }
    state.counters["file_bytes_per_cube"] = static_cast<double>(text.size()) / kCubes;
    // The rate of cubes per second, inverted, reads as time per cube: an iteration of 10 ms gives
    // 10 ms / 5000 = 2 µs.
    state.counters["per_cube"] = benchmark::Counter(kCubes, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadVoxelFile)->Unit(benchmark::kMillisecond);

// What level loading does with each item: instantiate, colour from the level's names, hide.
void BM_PlaceVoxelObject(benchmark::State& state) {
    Engine::Reset();
    Scene& scene = Engine::Get().NewEmptyScene("Bench");
    // Built before the loop, so the timing covers placing the object and not making its template.
    auto tpl = BlockTemplate();
    const auto names = Library();
    for (auto _ : state) {
        GameObject* go = Instantiate(*tpl, scene);
        go->GetComponent<CollectableParent>()->SetColor(names);
        go->SetActive(false);
        // Removing the object is not timed, but it has to happen in each pass, or the scene would
        // grow by 5000 cubes every time.
        state.PauseTiming();
        scene.DestroyImmediate(go);
        state.ResumeTiming();
    }
    state.counters["per_cube"] = benchmark::Counter(kCubes, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
    Engine::Reset();
}
BENCHMARK(BM_PlaceVoxelObject)->Unit(benchmark::kMillisecond);

// Heap held per placed cube (its scene object, node, four components, physics and renderer
// bookkeeping), and per cube of the cached template.
void BM_BytesPerPlacedCube(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    double perPlaced = 0, perTemplate = 0;
    for (auto _ : state) {
        Engine::Reset();
        Scene& scene = Engine::Get().NewEmptyScene("Bench");
        // Run before the first reading, so that the materials' own memory is not counted as part
        // of the template.
        Library();
        const long long before = g_liveBytes.load();
        auto tpl = BlockTemplate();
        const long long withTemplate = g_liveBytes.load();
        for (int i = 0; i < copies; ++i) {
            GameObject* go = Instantiate(*tpl, scene);
            go->GetComponent<CollectableParent>()->SetColor(Library());
            go->SetActive(false);
        }
        // The reading comes after one whole frame, so memory the engine takes or gives back in
        // that frame is included.
        Engine::Get().RunFrame(1.0f / 60.0f);
        const long long after = g_liveBytes.load();
        perTemplate = static_cast<double>(withTemplate - before) / kCubes;
        // With 4 copies the growth is divided by 20000 cubes: 8,000,000 bytes would give 400 each.
        perPlaced = static_cast<double>(after - withTemplate) / (static_cast<double>(kCubes) * copies);
        // The readings are already taken, so teardown affects neither them nor the time.
        state.PauseTiming();
        tpl.reset();
        Engine::Reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_placed_cube"] = perPlaced;
    state.counters["template_bytes_per_cube"] = perTemplate;
}
// Each pass overwrites the two byte figures, so further iterations would only replace them.
BENCHMARK(BM_BytesPerPlacedCube)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
