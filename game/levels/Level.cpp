#include "game/levels/Level.h"

#include <cmath>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"
#include "engine/storage/Settings.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableController.h"
#include "game/collection/CollectableParent.h"
#include "game/collection/MaterialHelper.h"
#include "game/levels/DailyLevel.h"

BR_REGISTER_COMPONENT(Level) {
    t.Field("themeIndex", &Level::themeIndex);
    t.Field("levelData", &Level::levelData);
    t.Field("levelType", &Level::levelType);
    t.Field("targetItems", &Level::targetItems);
    t.Field("levelTime", &Level::levelTime);
    t.Field("resourcesPaths", &Level::resourcesPaths);
}

namespace {
// Reads the item file with the size cap applied before the file is read whole.
std::optional<SerializableWrapper> ReadItemFile(const std::string& name, std::string& error) {
    if (name.empty()) {
        error = "the level has no item file";
        return std::nullopt;
    }
    auto path = br::Resources::Locate(name);
    if (!path) {
        error = "level item file '" + name + "' not found";
        return std::nullopt;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(*path, ec);
    if (ec || size > LevelFiles::kMaxFileBytes) {
        error = path->string() + ": " + (ec ? ec.message() : std::to_string(size) + " bytes, more than the limit of " +
                                                                std::to_string(LevelFiles::kMaxFileBytes));
        return std::nullopt;
    }
    auto text = br::Resources::LoadText(name);
    if (!text) {
        error = path->string() + ": cannot be read";
        return std::nullopt;
    }
    return LevelFiles::ReadLevelItems(*text, path->string(), error);
}

// Files leave out rotations as all zeros; a zero or broken quaternion places the item unrotated.
glm::quat Placeable(const glm::quat& q) {
    const float len2 = glm::dot(q, q);
    if (!std::isfinite(len2) || len2 < 1e-12f) return glm::quat(1, 0, 0, 0);
    return q / std::sqrt(len2);
}
}  // namespace

std::string Level::CleanItemName(std::string_view s) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '(') {
            size_t j = i + 1;
            while (j < s.size() && digit(s[j])) ++j;
            if (j > i + 1 && j < s.size() && s[j] == ')') {
                i = j + 1;
                continue;
            }
        }
        out += s[i++];
    }
    while (!out.empty() && (out.back() == ' ' || (out.back() >= '\t' && out.back() <= '\r'))) out.pop_back();
    return out;
}

std::shared_ptr<const br::Template> Level::GetItem(const std::string& objectName, size_t* readCost) {
    const std::string name = CleanItemName(objectName);
    auto shown = [&] { return name.size() > 200 ? name.substr(0, 200) + "..." : name; };
    if (auto it = lookups_.find(name); it != lookups_.end()) {
        if (!it->second) br::Log::Warning("Obje Bulunamadi! ", shown());
        return it->second;
    }
    std::shared_ptr<const br::Template> found;
    // A name from the file is checked before it is joined to any folder: "/x" or "../x" would
    // otherwise escape the resources.
    if (const std::string why = br::Resources::CheckName(name); !why.empty()) {
        br::Log::Error("item name refused (", why, "): '", shown(), "'");
    } else {
        for (size_t k = 0; k < resourcesPaths.size() && !found; ++k) {
            const std::string path = k == 0 ? resourcesPaths[0] + "Theme" + std::to_string(themeIndex) + "/" + name
                                            : resourcesPaths[k] + name;
            std::string error;
            found = br::Resources::LoadTemplate(path, &error);
            // Charged whether or not the file was read this time: a level's frames must not
            // depend on what was loaded before it in this process.
            if (found && readCost) *readCost += found->objectCount();
            if (!found && !error.starts_with("no such resource")) br::Log::Error("item template ", path, ": ", error);
        }
    }
    if (!found) br::Log::Warning("Obje Bulunamadi! ", shown());
    lookups_.emplace(name, found);
    return found;
}

std::string Level::CheckSettings(const std::string& source) const {
    const std::string where = source + ": Level ";
    if (!gameObject()->activeSelf()) return source + ": the level object is inactive";
    if (!enabled()) return where + "is disabled";
    if (!(levelTime >= 0.0f) || !std::isfinite(levelTime))
        return where + "levelTime: " + std::to_string(levelTime) + " s, a level's time is 0 (no limit) or more";
    for (size_t i = 0; i < targetItems.size(); ++i)
        if (targetItems[i].count <= 0)
            return where + "targetItems/" + std::to_string(i) + "/count: " + std::to_string(targetItems[i].count) +
                   ", a target needs at least one cube";
    return {};
}

void Level::Start() {
    materialHelper = MaterialHelper::Instance();
    StartRoutine(Load());
    if (CollectableController* growth = CollectableController::Instance())
        growth->LevelUp.Subscribe(this, [this](float level, bool isNatural) { LevelUp(level, isNatural); });
}

br::Routine Level::Load() {
    std::string error;
    auto file = ReadItemFile(levelData, error);
    if (!file) {
        loadError_ = error;
        br::Log::Error("level not built: ", error);
        OnLoadFailed.Invoke(loadError_);
        co_return;
    }
    if (file->items.size() > itemLimit) {
        loadError_ = levelData + ": " + std::to_string(file->items.size()) + " items, more than the limit of " +
                     std::to_string(itemLimit) + " per level";
        br::Log::Error("level not built: ", loadError_);
        OnLoadFailed.Invoke(loadError_);
        co_return;
    }
    levelItemAndTransforms = std::move(file->items);
    if (!dailyDate.empty()) DailyLevel::Arrange(dailyDate, levelItemAndTransforms);
    const size_t n = levelItemAndTransforms.size();
    const size_t budget = std::max<size_t>(frameCost, 1);

    // The templates first: their sizes give the work of the whole level, so the bar fills by
    // work done. Looking a template up costs about what placing it does, as it does when it is
    // read from its file; it is charged so whether or not it was read before, so that a level
    // loads in the same frames every time.
    std::vector<std::shared_ptr<const br::Template>> templates(n);
    size_t total = 0, spent = 0;
    for (size_t i = 0; i < n; ++i) {
        templates[i] = GetItem(levelItemAndTransforms[i].levelItemName, &spent);
        if (templates[i]) total += templates[i]->objectCount();
        if (spent >= budget) {
            spent = 0;
            co_await br::NextFrame{};
        }
    }

    size_t done = 0, cubes = 0;
    auto progress = [&](size_t work) {
        OnProgress.Invoke(total ? static_cast<float>(static_cast<double>(work) / static_cast<double>(total)) : 0.0f);
    };
    for (size_t i = 0; i < n; ++i) {
        const std::shared_ptr<const br::Template>& tpl = templates[i];
        if (!tpl) {  // logged; the level goes on without it
            progress(done);
            continue;
        }
        // An item that does not fit what is left of this frame starts the next one.
        if (spent > 0 && spent + tpl->objectCount() > budget) {
            spent = 0;
            co_await br::NextFrame{};
        }
        br::TemplateBuild build(tpl, *scene(), PlaceOptions(levelItemAndTransforms[i]));
        // The objects' cubes are left to them to make when the ball comes near. They are
        // charged here as if placed, so a level loads in the frames it always has.
        build.OnFirstPart([](br::TemplateBuild& b) { CollectableParent::TakeCubesToMake(b); });
        size_t counted = 0;
        for (;;) {
            const bool finished = build.Step(spent < budget ? budget - spent : 1);
            const size_t work = build.built() + build.handed();
            spent += work - counted;
            counted = work;
            // Hidden from its first frame on: the objects still to come are built without
            // callbacks, and nothing plays with a half-built item.
            if (br::GameObject* root = build.root(); root && root->activeSelf()) root->SetActive(false);
            if (finished) break;
            progress(done + counted);
            spent = 0;
            co_await br::NextFrame{};
        }
        // Taking the item in walks all of it once more (colours, counts): about a third of what
        // building it cost, in a frame of its own when this one is full.
        const size_t takeIn = tpl->objectCount() / 3;
        if (build.done() && spent > 0 && spent + takeIn > budget) {
            progress(done + counted);
            spent = 0;
            co_await br::NextFrame{};
        }
        spent += takeIn;
        done += tpl->objectCount();
        if (build.done()) cubes += Placed(*build.root(), levelItemAndTransforms[i]);
        if (cubes > cubeLimit) {
            loadError_ = levelData + ": /items/" + std::to_string(i) + ": the level's items hold more than " +
                         std::to_string(cubeLimit) + " cubes, the limit per level";
            br::Log::Error("level not built: ", loadError_);
            OnLoadFailed.Invoke(loadError_);
            co_return;
        }
        progress(done);
        if (spent >= budget) {
            spent = 0;
            co_await br::NextFrame{};
        }
    }
    loaded_ = true;
    OnLevelLoad.Invoke();
    LevelUp(1.0f, false);
}

br::InstantiateOptions Level::PlaceOptions(const LevelItemAndTransform& item) {
    br::InstantiateOptions options;
    options.parent = transform();
    options.worldPositionStays = true;
    options.position = item.position;
    options.rotation = Placeable(item.rotation);
    return options;
}

size_t Level::Placed(br::GameObject& go, const LevelItemAndTransform& item) {
    items.emplace_back(&go);
    // The item is hidden already: its objects are taken as they will be once it is shown.
    std::vector<CollectableParent*> parents;
    if (auto* own = go.GetComponent<CollectableParent>()) parents.push_back(own);
    else parents = go.GetComponentsInChildrenOnceShown<CollectableParent>();
    size_t cubes = go.GetComponentsInChildren<Collectable>(true).size();
    for (CollectableParent* p : go.GetComponentsInChildren<CollectableParent>(true)) cubes += p->waitingCubes();
    for (CollectableParent* p : parents) {
        totalCollectableParents.emplace_back(p);
        if (materialHelper) p->SetColor(materialHelper->GetMaterialByNameList(item.materialNames));
        // The object's first frame hides its cube group anyway: hidden from here on, showing the
        // items wakes the objects alone instead of every cube for one frame.
        if (p->cubesParent) p->cubesParent->SetActive(false);
    }
    return cubes;
}

void Level::OpenItems() {
    // The items take their first physics steps on frames counted from here, not from the
    // scene's first frame: how long the load took leaves no trace in how they lie at play.
    br::Engine::Get().RestartFixedSteps();
    for (auto& item : items)
        if (item) item->SetActive(true);
}

void Level::CloseItems() {
    for (auto& item : items)
        if (item) item->SetActive(false);
}

void Level::LevelUp(float level, bool /*isNatural*/) {
    if (br::Settings::GetInt("GreyMode", 0) == 0) return;
    if (!(level > -1e6f && level < 1e6f)) return;  // size levels run 1 to 10; never convert garbage
    const int ballLevel = static_cast<int>(level);
    for (auto& p : totalCollectableParents)
        if (p) p->SetMaterial(ballLevel);
}
