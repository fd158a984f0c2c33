// Loading the largest shipped level as the game does: the level's items placed in batches over
// frames. Reports the frames it takes, the longest frame, the cubes placed and the heap bytes
// each placed cube holds.
//
//   build-rel/bench/bench_levels
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/HeapCounter.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Template.h"
#include "game/collection/Collectable.h"
#include "game/collection/MaterialHelper.h"
#include "game/levels/Level.h"
#include "game/levels/LevelManager.h"

namespace {

using namespace br;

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
    const Shipped& s = Find();
    if (s.largest.empty()) {
        state.SkipWithError("no shipped levels");
        return;
    }
    double longestMs = 0, frames = 0, bytesPerCube = 0;
    for (auto _ : state) {
        Engine::Reset();
        Scene& scene = Engine::Get().NewEmptyScene("Bench");
        auto* helper = scene.CreateGameObject("MaterialHelper")->AddComponent<MaterialHelper>();
        helper->materials = s.materials;
        helper->greyMaterial = s.grey;
        auto tpl = Resources::LoadTemplate(s.largest);
        const long long before = g_liveBytes.load();
        Level* level = Instantiate(*tpl, scene)->GetComponent<Level>();
        bool loaded = false;
        level->OnLevelLoad.Subscribe([&] { loaded = true; });
        longestMs = 0;
        frames = 0;
        while (!loaded && frames < 10000) {
            const auto t0 = std::chrono::steady_clock::now();
            Engine::Get().RunFrame(1.0f / 60.0f);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            longestMs = std::max(longestMs, ms);
            ++frames;
        }
        bytesPerCube = static_cast<double>(g_liveBytes.load() - before) / static_cast<double>(s.cubes);
        state.PauseTiming();
        Engine::Reset();
        state.ResumeTiming();
    }
    state.SetLabel(s.largest);
    state.counters["cubes"] = static_cast<double>(s.cubes);
    state.counters["frames"] = frames;
    state.counters["longest_frame_ms"] = longestMs;
    state.counters["bytes_per_placed_cube"] = bytesPerCube;
}
BENCHMARK(BM_LoadLargestLevel)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
