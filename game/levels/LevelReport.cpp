/*
 * Builds levels without playing them and sums up what they hold. DescribeLevels loads the game
 * scene for its level list and materials, then has Build load each template in a scene of its own
 * and Format turn the result into one line. Build runs the engine's frames itself until the level
 * says it has loaded, then counts cubes and works out the size the ball can grow to. Both the
 * engine's current scene and the log sink are shared state: Build replaces the first and must hand
 * back the second on every way out.
 */
#include "game/levels/LevelReport.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Template.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableParent.h"
#include "game/collection/MaterialHelper.h"
#include "game/core/SizeTable.h"
#include "game/levels/Level.h"
#include "game/levels/LevelManager.h"

namespace {
// Bounds the wait for a level that neither loads nor reports an error. At 60 frames a second this
// is about 1667 seconds of simulated time.
constexpr int kMaxLoadFrames = 100000;
}  // namespace

// Checks each named colour against its own cubes, and a MULTI target against the cubes left over
// once the named targets are served. With 10 red and 5 blue cubes, targets of RED 8 and MULTI 7
// pass, as 15 - 8 leaves 7; MULTI 8 would not.
bool LevelSummary::TargetsReachable() const {
    long long named = 0;
    for (const TargetItem& t : targets) {
        if (t.colorType == ColorType::MULTI) continue;
        const auto c = static_cast<size_t>(t.colorType);
        if (c >= cubes.size() || cubes[c] < t.count) return false;
        named += t.count;
    }
    for (const TargetItem& t : targets)
        if (t.colorType == ColorType::MULTI && totalCubes - named < t.count) return false;
    return true;
}

namespace LevelReport {

// Each pass takes the objects the present size allows and only then recomputes the size. Setting
// an object's cubes to 0 marks it as taken, so a pass that finds nothing new ends the loop. For
// objects (1, 30) and (3, 50), if 30 cubes give size 2, the second object stays out of reach and
// the result is 2. The list is passed by value, so the caller's copy is not changed.
int ReachableSizeLevel(std::vector<std::pair<int, long long>> objects) {
    long long count = 0;
    int level = 1;
    bool grew = true;
    while (grew) {
        grew = false;
        for (auto& [objectLevel, cubes] : objects)
            if (cubes > 0 && objectLevel <= level) {
                count += cubes;
                cubes = 0;
                grew = true;
            }
        level = SizeLevelForCount(count);
    }
    return level;
}

// Returns nothing, with `error` set, when the level cannot be built or reports a load error.
// Running out of frames is not an error here: the summary still comes back, with loadEventRaised
// false.
std::optional<LevelSummary> Build(const std::string& templateName,
                                  const std::vector<std::shared_ptr<br::Material>>& materials,
                                  std::shared_ptr<br::Material> greyMaterial, std::string& error) {
    auto tpl = br::Resources::LoadTemplate(templateName, &error);
    if (!tpl) return std::nullopt;
    br::Engine& engine = br::Engine::Get();
    br::Scene& scene = engine.NewEmptyScene("Describe");
    // The new scene is empty, so the material helper is created here with the caller's materials,
    // ahead of the level.
    auto* helper = scene.CreateGameObject("MaterialHelper")->AddComponent<MaterialHelper>();
    helper->materials = materials;
    helper->greyMaterial = std::move(greyMaterial);

    // The lookup's log line names the missing items; collect them while this level loads.
    LevelSummary s;
    s.templateName = templateName;
    // The sink writes into the local `s` by reference, so the previous sink has to be restored
    // before each return below. Missing items are collected instead of printed, other Info lines
    // are dropped, and the rest goes to stderr.
    auto previous = br::Log::SetSink([&](br::LogLevel level, std::string_view line) {
        constexpr std::string_view kMissing = "Obje Bulunamadi! ";
        if (line.starts_with(kMissing)) s.missingItems.emplace_back(line.substr(kMissing.size()));
        else if (level != br::LogLevel::Info) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    });
    br::InstantiateOptions at;
    at.position = glm::vec3(0.0f);
    at.rotation = glm::quat(1, 0, 0, 0);
    std::string built;
    br::GameObject* go = br::Instantiate(*tpl, scene, at, &built);
    Level* level = go ? go->GetComponent<Level>() : nullptr;
    if (!level) {
        br::Log::SetSink(std::move(previous));
        error = go ? templateName + ": no Level on the template" : built;
        return std::nullopt;
    }
    if (std::string why = level->CheckSettings(tpl->source()); !why.empty()) {
        br::Log::SetSink(std::move(previous));
        error = std::move(why);
        return std::nullopt;
    }
    level->OnLevelLoad.Subscribe([&] { s.loadEventRaised = true; });
    // Loading advances only as frames run, so they are stepped here at a fixed 1/60 s until the
    // level loads, reports an error or the limit is reached.
    while (!s.loadEventRaised && level->loadError().empty() && s.frames < kMaxLoadFrames) {
        engine.RunFrame(1.0f / 60.0f);
        ++s.frames;
    }
    br::Log::SetSink(std::move(previous));
    if (!level->loadError().empty()) {
        error = level->loadError();
        return std::nullopt;
    }

    s.themeIndex = level->themeIndex;
    s.levelType = level->levelType;
    s.targets = level->targetItems;
    s.levelTime = level->levelTime;
    s.fileItems = level->levelItemAndTransforms.size();
    s.placedItems = level->items.size();
    std::vector<std::pair<int, long long>> objects;
    for (auto& p : level->totalCollectableParents) {
        if (!p) continue;
        long long n = 0;
        // Inactive cubes are counted as well. A colour outside the array still adds to the
        // object's total, though to no single colour.
        for (Collectable* c : p->gameObject()->GetComponentsInChildren<Collectable>(true)) {
            const auto k = static_cast<size_t>(c->colorType);
            if (k < s.cubes.size()) ++s.cubes[k];
            ++n;
        }
        // Cubes the object makes only when the ball comes near.
        for (CollectableParent* q : p->gameObject()->GetComponentsInChildren<CollectableParent>(true)) {
            const std::array<int, 8> waiting = q->waitingColors();
            for (size_t k = 0; k < waiting.size(); ++k) {
                if (k < s.cubes.size()) s.cubes[k] += waiting[k];
                n += waiting[k];
            }
        }
        s.totalCubes += n;
        objects.emplace_back(p->level, n);
    }
    // Read before the next line moves `objects` away.
    s.objects = objects.size();
    s.reachableSizeLevel = ReachableSizeLevel(std::move(objects));
    return s;
}

// DescribeLevels relies on the line starting with the five letters "level", which it swaps for
// another kind. The notes on missing items and unreachable targets appear only when they apply.
std::string Format(int levelNumber, const LevelSummary& s) {
    std::string out = "level " + std::to_string(levelNumber) + " template " + s.templateName + " theme " +
                      std::to_string(s.themeIndex) + " type " + br::EnumName(s.levelType) + " items " +
                      std::to_string(s.placedItems) + "/" + std::to_string(s.fileItems) + " objects " +
                      std::to_string(s.objects) + " cubes " + std::to_string(s.totalCubes) + " (";
    bool first = true;
    for (size_t c = 0; c < s.cubes.size(); ++c)
        if (s.cubes[c] > 0) {
            if (!first) out += ' ';
            out += br::EnumName(static_cast<ColorType>(c));
            out += ' ';
            out += std::to_string(s.cubes[c]);
            first = false;
        }
    out += ") reach size " + std::to_string(s.reachableSizeLevel) + " targets";
    for (const TargetItem& t : s.targets) {
        out += ' ';
        out += br::EnumName(t.colorType);
        out += ' ';
        out += std::to_string(t.count);
    }
    char time[32];
    std::snprintf(time, sizeof time, " time %.0f s", static_cast<double>(s.levelTime));
    out += time;
    if (!s.missingItems.empty()) out += " missing " + std::to_string(s.missingItems.size());
    if (!s.TargetsReachable()) out += " UNREACHABLE TARGETS";
    return out;
}

// Returns 1 when the scene, its managers or its list are unusable, or when any level described
// failed; otherwise 0.
int DescribeLevels(const std::string& sceneName, std::FILE* out, int onlyLevel) {
    br::Engine& engine = br::Engine::Get();
    if (!engine.LoadScene(sceneName)) {
        br::Log::Error("describe levels: the scene '", sceneName, "' did not load");
        return 1;
    }
    LevelManager* lm = LevelManager::Instance();
    MaterialHelper* mh = MaterialHelper::Instance();
    if (!lm || !mh) {
        br::Log::Error("describe levels: the scene '", sceneName, "' has no ", lm ? "MaterialHelper" : "LevelManager");
        return 1;
    }
    // Only an empty list stops the run. A load error alone does not, as the manager may have read
    // the list and then failed to build the scene's own level.
    if (lm->levelLists.empty()) {
        // Name the file at fault: the list that did not read, or the one that reads as no levels.
        if (!lm->loadError().empty()) br::Log::Error("describe levels: ", lm->loadError());
        else br::Log::Error("describe levels: the level list '", lm->levelListTextAsset, "' has no entries");
        return 1;
    }
    // Copies: building each level replaces the scene that holds the managers.
    const std::vector<LevelList> list = lm->levelLists;
    const std::vector<std::string> levels = lm->levels, pool = lm->randomLevels;
    const auto materials = mh->materials;
    const auto grey = mh->greyMaterial;
    int failures = 0;
    auto describe = [&](const char* kind, int number, const std::string& name) {
        std::string error;
        auto s = Build(name, materials, grey, error);
        if (!s) {
            std::fprintf(out, "%s %d template %s NOT BUILT: %s\n", kind, number, name.c_str(), error.c_str());
            ++failures;
            return;
        }
        std::string line = Format(number, *s);
        if (std::string_view(kind) != "level") line.replace(0, 5, kind);
        std::fprintf(out, "%s\n", line.c_str());
        // A level that built still counts as failed when items are missing or it never finished
        // loading. Unreachable targets are shown in the line but do not change the result.
        if (!s->missingItems.empty() || !s->loadEventRaised) ++failures;
    };
    if (onlyLevel > static_cast<int>(list.size())) {
        std::fprintf(out, "level %d is past the list of %zu: a random template is played\n", onlyLevel, list.size());
        return 0;
    }
    for (size_t k = 0; k < list.size(); ++k) {
        if (onlyLevel > 0 && static_cast<int>(k) + 1 != onlyLevel) continue;
        const int t = list[k].levelIndex;
        if (t < 0 || t >= static_cast<int>(levels.size())) {
            std::fprintf(out, "level %zu NOT BUILT: list entry names template %d of %zu\n", k + 1, t, levels.size());
            ++failures;
            continue;
        }
        describe("level", static_cast<int>(k) + 1, levels[static_cast<size_t>(t)]);
    }
    // The random pool is described only when no single level was asked for.
    if (onlyLevel == 0)
        for (size_t k = 0; k < pool.size(); ++k) describe("random", static_cast<int>(k) + 1, pool[k]);
    std::fflush(out);
    return failures == 0 ? 0 : 1;
}

}  // namespace LevelReport
