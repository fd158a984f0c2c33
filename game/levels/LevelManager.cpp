/*
 * Builds the level that a scene plays and reports on its loading. Awake does most of the work in a
 * fixed order: it settles the level index, reads the level list, picks a template (daily, listed
 * or random), instantiates it, hooks its load events and then builds the strip of level icons. A
 * step that fails before the strip ends in ShowError, which keeps the reason and leaves Awake at
 * once. After that the level's own events drive the loading screen, while the game manager's
 * events start the countdown and store the next index.
 */
#include "game/levels/LevelManager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Template.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Settings.h"
#include "engine/ui/RectTransform.h"
#include "game/core/Services.h"
#include "game/levels/DailyLevel.h"

BR_PROVIDE_SERVICE(LevelTally, LevelManager);
BR_PROVIDE_SERVICE(LevelInPlay, LevelManager);

// Binds the scene-set fields and the two methods under these names. levelLists, currentLevel and
// levelIndex are not bound, since Awake fills them on each scene load.
BR_REGISTER_COMPONENT(LevelManager) {
    t.Field("levels", &LevelManager::levels);
    t.Field("randomLevels", &LevelManager::randomLevels);
    t.Field("levelListTextAsset", &LevelManager::levelListTextAsset);
    t.Field("testLevelIndex", &LevelManager::testLevelIndex);
    t.Field("loadingScreen", &LevelManager::loadingScreen);
    t.Field("fillImage", &LevelManager::fillImage);
    t.Field("loadingText", &LevelManager::loadingText);
    t.Field("levelParent", &LevelManager::levelParent);
    t.Field("levelImageAndTypes", &LevelManager::levelImageAndTypes);
    t.Field("toggle", &LevelManager::toggle);
    t.Field("levelSlotSpacing", &LevelManager::levelSlotSpacing);
    t.Field("extraTime", &LevelManager::extraTime);
    t.Field("levelTimeText", &LevelManager::levelTimeText);
    t.Field("levelTimePanel", &LevelManager::levelTimePanel);
    t.Field("extraTimePanel", &LevelManager::extraTimePanel);
    t.Method("OpenLevel", &LevelManager::OpenLevel);
    t.Method("CloseLevel", &LevelManager::CloseLevel);
}

namespace {
// The random pool's names carry their `levels` index after six characters ("Level_12"); the
// name is the template's file name.
std::string TemplateName(const std::string& resource) {
    // "Levels/Level_12" has its last slash at position 6, so the part from 7 on, "Level_12", is
    // returned. A name without a slash comes back whole.
    const size_t slash = resource.find_last_of('/');
    return slash == std::string::npos ? resource : resource.substr(slash + 1);
}
}  // namespace

// Locates the file, checks its size, and only then loads and parses it. Each failure returns
// nothing and puts a message in `error`, with the path in it once the file has been located.
std::optional<std::vector<LevelList>> LevelManager::ReadList(const std::string& resource, std::string& error) {
    auto path = resource.empty() ? std::nullopt : br::Resources::Locate(resource);
    if (!path) {
        error = "level list '" + resource + "' not found";
        return std::nullopt;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(*path, ec);
    // `ec` is tested first because file_size returns no usable size on failure. Checking before
    // LoadText keeps an oversized file from being read into memory at all.
    if (ec || size > LevelFiles::kMaxFileBytes) {
        error = path->string() + ": " + (ec ? ec.message() : "more than " + std::to_string(LevelFiles::kMaxFileBytes) + " bytes");
        return std::nullopt;
    }
    auto text = br::Resources::LoadText(resource);
    if (!text) {
        error = path->string() + ": cannot be read";
        return std::nullopt;
    }
    auto list = LevelFiles::ReadLevelList(*text, path->string(), error);
    if (!list) return std::nullopt;
    return std::move(list->levelLists);
}

// Reads the type from the template's data without instantiating it, so the strip can ask about
// levels that are not being played. Only the components of the first root are searched.
std::optional<LevelType> LevelManager::LevelTypeOf(const std::string& templateName, std::string& error) {
    auto tpl = br::Resources::LoadTemplate(templateName, &error);
    if (!tpl || tpl->roots().empty()) {
        if (error.empty()) error = "level template '" + templateName + "' is empty";
        return std::nullopt;
    }
    for (const br::TemplateComponent& c : tpl->roots()[0].components) {
        // The type must be exactly Level: a component of a derived class would not match here.
        if (!c.type || c.type->type != std::type_index(typeid(Level))) continue;
        LevelType type = LevelType::NORMAL;  // the field's default when the template leaves it out
        if (c.fields->is_object() && c.fields->contains("levelType")) {
            br::LoadContext ctx;
            ctx.file = templateName;
            if (!br::FieldCodec<LevelType>::Read((*c.fields)["levelType"], type, ctx)) {
                error = ctx.error;
                return std::nullopt;
            }
        }
        return type;
    }
    error = "level template '" + templateName + "' has no Level";
    return std::nullopt;
}

// The common end of every failed build, both from Awake and from the level's own load failure
// event. The log and loadError_ keep the whole message, while the screen shows at most its first
// 300 bytes. The loading screen is switched on here because early failures come before Awake has
// shown it.
void LevelManager::ShowError(const std::string& error) {
    loadError_ = error;
    br::Log::Error("level not built: ", error);
    if (loadingScreen) loadingScreen->SetActive(true);
    if (fillImage) fillImage->SetFillAmount(0.0f);
    if (loadingText) loadingText->SetText("Level could not be loaded\n" + error.substr(0, 300));
}

void LevelManager::Awake() {
    if (!br::Settings::HasKey("GreyMode")) br::Settings::SetInt("GreyMode", 0);
    greyMode = br::Settings::GetInt("GreyMode", 0);
    gameManager = GameManager::Instance();
    if (!br::Settings::HasKey("LevelIndex")) br::Settings::SetInt("LevelIndex", 0);
    const int stored = br::Settings::GetInt("LevelIndex", 0);
    // A test index of 0 or more wins over the stored one, and it is also the base of what a win
    // stores: testing index 4 and winning writes 5.
    levelIndex = testLevelIndex >= 0 ? testLevelIndex : stored;
    // A negative index (a hand-edited store) would pick an entry before the list: play level 1.
    // One past the bound would overflow the strip's arithmetic: play the last level kept.
    if (levelIndex < 0 || levelIndex > kMaxLevelIndex)
        br::Log::Warning("level index ", levelIndex, " is outside 0 to ", kMaxLevelIndex, ": taken as the nearest");
    levelIndex = std::clamp(levelIndex, 0, kMaxLevelIndex);

    std::string error;
    auto list = ReadList(levelListTextAsset, error);
    if (!list) return ShowError(error);
    levelLists = std::move(*list);

    // An active daily level takes precedence over the list and the random pool, whatever the
    // player's index is.
    const std::string daily = DailyLevel::Active();
    if (!daily.empty()) {
        if (randomLevels.empty()) return ShowError("no random levels to build the daily level from");
        currentTemplate_ = DailyLevel::TemplateFor(daily, randomLevels);
    } else if (levelIndex < static_cast<int>(levelLists.size())) {
        // The list holds indexes into `levels`, not names. The bounds check matters because the
        // list file and the scene's template array are separate data that can disagree.
        const int entry = levelLists[static_cast<size_t>(levelIndex)].levelIndex;
        if (entry < 0 || entry >= static_cast<int>(levels.size()))
            return ShowError("level list entry " + std::to_string(levelIndex) + " names template " +
                             std::to_string(entry) + " of " + std::to_string(levels.size()));
        currentTemplate_ = levels[static_cast<size_t>(entry)];
    } else {
        if (randomLevels.empty()) return ShowError("no random levels to play past the end of the level list");
        // As the export draws: the pool's last template is never taken (a pool of one gives it).
        const int pick = br::Random::Range(0, static_cast<int>(randomLevels.size()) - 1);
        currentTemplate_ = randomLevels[static_cast<size_t>(pick)];
    }

    auto tpl = br::Resources::LoadTemplate(currentTemplate_, &error);
    if (!tpl) return ShowError("level template '" + currentTemplate_ + "': " + error);
    br::InstantiateOptions at;
    at.position = glm::vec3(0.0f);
    at.rotation = glm::quat(1, 0, 0, 0);
    br::GameObject* go = br::Instantiate(*tpl, *scene(), at, &error);
    if (!go) return ShowError("level template '" + currentTemplate_ + "': " + error);
    // A template can instantiate well and still lack a Level on its root object. That object is
    // destroyed again so that nothing of it stays in the scene.
    currentLevel = go->GetComponent<Level>();
    if (!currentLevel) {
        if (go) scene()->Destroy(go);
        return ShowError("level template '" + currentTemplate_ + "' has no Level");
    }
    // CheckSettings gives the reason why the level cannot be used, or an empty string when it can.
    if (const std::string why = currentLevel->CheckSettings(tpl->source()); !why.empty()) {
        go->SetActive(false);  // so that it never starts loading before it is gone
        scene()->Destroy(go);
        currentLevel = nullptr;
        return ShowError(why);
    }
    // The date is set and the scaling done before targetItemCount is read below, so that the count
    // describes the level as it will be played.
    if (!daily.empty()) {
        currentLevel->dailyDate = daily;
        DailyLevel::Scale(*currentLevel);
    }
    // From here the loading screen follows the level: progress moves the bar, a finished load
    // hides the screen, and a failure shows the screen again with the reason.
    currentLevel->OnLevelLoad.Subscribe(this, [this] { LevelLoad(); });
    currentLevel->OnProgress.Subscribe(this, [this](float r) { LevelLoadProgress(r); });
    currentLevel->OnLoadFailed.Subscribe(this, [this](const std::string& e) { ShowError(e); });

    if (loadingScreen) loadingScreen->SetActive(true);
    if (fillImage) fillImage->SetFillAmount(0.0f);
    if (loadingText) loadingText->SetText("Loading...%0");
    // Book compares doneItemCount with this number to decide that the level is won, so it has to
    // match the targets the level starts with.
    targetItemCount = static_cast<int32_t>(currentLevel->targetItems.size());

    // Nothing is subscribed when the build failed, as each error path has returned by now.
    // Stopping the routines on success ends the countdown, which could otherwise still run out and
    // fail a level already won.
    if (gameManager) {
        // A daily level is not one of the levels in order: winning it moves the player on nowhere.
        if (daily.empty())
            gameManager->OnGameSuccess.Subscribe(this, [this] { br::Settings::SetInt("LevelIndex", std::min(levelIndex + 1, kMaxLevelIndex)); });
        gameManager->OnGameStart.Subscribe(this, [this] { StartOfPlay(); });
        gameManager->OnGameSuccess.Subscribe(this, [this] { StopAllRoutines(); });
    }
    SetLevelUI();
}

void LevelManager::Start() {
    if (toggle) toggle->onValueChanged.Subscribe(this, [this](bool on) { GreyModeChange(on); });
}

void LevelManager::Update() {
    if (GameManager::debugControls && br::Input::GetKeyDown(br::Key::Space)) ExportLevelList();
}

// Does nothing when no level was built, which leaves the error on the loading screen as it is.
void LevelManager::OpenLevel() {
    if (currentLevel) currentLevel->OpenItems();
}

// Boosters armed in the pop-up are dropped with it. They have cost nothing so far, because
// RemoveBoosterCount charges for them only when play starts.
void LevelManager::CloseLevel() {
    ClearBoosters();
    if (currentLevel) currentLevel->CloseItems();
}

void LevelManager::GreyModeChange(bool change) {
    greyMode = change ? 1 : 0;
    // Stored before the reload below, since Awake in the reloaded scene reads the mode back from
    // the settings.
    br::Settings::SetInt("GreyMode", greyMode);
    // Switching on waits for the ball's next size level; switching off rebuilds the colours.
    if (!change) br::SceneManager::ReloadActiveScene();
}

void LevelManager::LevelLoad() {
    if (loadingScreen) loadingScreen->SetActive(false);
}

void LevelManager::LevelLoadProgress(float ratio) {
    if (fillImage) fillImage->SetFillAmount(ratio);
    // Rounded to the nearest whole percent: a ratio of 0.456 shows as %46.
    if (loadingText) loadingText->SetText("Loading...%" + std::to_string(static_cast<long>(std::lround(ratio * 100.0f))));
}

// Fills five slots, with the current level in the middle one. Empty slots stand in for levels
// before the first: index 0 gives first 0, last 2 and pad 2, so two blanks and three icons; index
// 1 gives one blank and four icons. The blanks must be created first, because LayOutStrip places
// the children in order.
void LevelManager::SetLevelUI() {
    if (!levelParent || levelLists.empty()) return;
    const int first = std::max(levelIndex - 2, 0);
    const int last = levelIndex + 2;
    const int pad = last - first < 4 ? 4 - (last - first) : 0;
    for (int i = 0; i < pad; ++i) CreateUIEmptyObject();
    for (int i = first; i <= last; ++i) CreateLevelImage(i, levelParent.Get(), levelImageAndTypes, i == levelIndex);
    LayOutStrip();
}

void LevelManager::CreateUIEmptyObject() {
    br::GameObject* go = scene()->CreateGameObject("EmptyObjet", levelParent->transform());
    go->AddComponent<br::RectTransform>();
}

// Adds the icon for one level to the strip. A problem here costs only that icon: it is skipped,
// and the level itself still plays.
void LevelManager::CreateLevelImage(int index, br::GameObject* parent, const std::vector<LevelImageAndType>& imageAndTypes,
                                    bool isCurrentLevel) {
    if (!parent || levelLists.empty() || index < 0) return;
    // Past the end of the list the strip repeats the list's types, whatever is really played there.
    const LevelList& entry = levelLists[static_cast<size_t>(index) % levelLists.size()];
    if (entry.levelIndex < 0 || entry.levelIndex >= static_cast<int>(levels.size())) return;
    std::string error;
    auto type = LevelTypeOf(levels[static_cast<size_t>(entry.levelIndex)], error);
    if (!type) {
        br::Log::Error("level strip: ", error);
        return;
    }
    const LevelImageAndType* icon = nullptr;
    for (const auto& r : imageAndTypes)
        if (r.levelType == *type) {
            icon = &r;
            break;
        }
    if (!icon) {
        br::Log::Error("level strip: no icon for level type ", br::EnumName(*type));
        return;
    }
    auto tpl = br::Resources::LoadTemplate(icon->levelImageTemplate, &error);
    if (!tpl) {
        br::Log::Error("level strip: ", error);
        return;
    }
    br::InstantiateOptions options;
    options.parent = parent->transform();
    br::GameObject* go = br::Instantiate(*tpl, *scene(), options);
    if (!go) return;
    // "Active" within the icon: the strip is built on creation, when the canvas above may not be
    // switched on yet, so the icon's own flags decide.
    std::vector<br::Text*> labels;
    // Inactive labels are fetched too and then filtered by hand: a label counts when it is enabled
    // and each object from it up to the icon's root, root included, is switched on itself.
    for (br::Text* t : go->GetComponentsInChildren<br::Text>(true)) {
        bool on = t->enabled();
        for (br::Transform* n = t->transform(); on && n && n != go->transform()->parent(); n = n->parent())
            on = n->gameObject()->activeSelf();
        if (on) labels.push_back(t);
    }
    // The second visible label is the one that carries the level number. An icon with fewer than
    // two keeps its own text.
    br::Text* number = labels.size() >= 2 ? labels[1] : nullptr;
    if (number) number->SetText(std::to_string(index + 1));
    if (isCurrentLevel) {
        go->transform()->SetLocalScale(glm::vec3(1.2f));
    } else {
        // Icons of other levels are drawn smaller, and the nearest image at or above their number
        // is turned black.
        go->transform()->SetLocalScale(glm::vec3(0.75f));
        if (number)
            if (auto* image = number->gameObject()->GetComponentInParent<br::Image>(true)) image->SetColor(br::Color(0, 0, 0, 1));
    }
}

// Spreads the children evenly around the parent's centre. Five slots have their middle at 2, so
// with a spacing of 190 they sit at -380, -190, 0, 190 and 380. If an icon was skipped, the
// remaining four are centred around 1.5 and start at -285.
void LevelManager::LayOutStrip() {
    auto& slots = levelParent->transform()->children();
    const float middle = (static_cast<float>(slots.size()) - 1.0f) * 0.5f;
    for (size_t i = 0; i < slots.size(); ++i) {
        const glm::vec2 at((static_cast<float>(i) - middle) * levelSlotSpacing, 0.0f);
        if (auto* rt = slots[i]->gameObject()->GetComponent<br::RectTransform>()) rt->SetAnchoredPosition(at);
        else slots[i]->SetLocalPosition(glm::vec3(at, 0.0f));
    }
}

bool LevelManager::ExportLevelList() {
    std::vector<std::string> names;
    for (const std::string& r : randomLevels) names.push_back(TemplateName(r));
    std::string error;
    // The list in memory is replaced even when the export stops half way.
    const bool built = LevelFiles::BuildExportList(static_cast<int>(levels.size()), names, levelLists, error);
    if (!built) {
        br::Log::Error("level list export stopped: ", error);
        return false;
    }
    const std::filesystem::path file = br::Paths::DataDir() / "levelListData.json";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << LevelFiles::WriteLevelList(LevellistSerializer{levelLists});
    // Written data may still sit in the stream's buffer, so the stream is closed before its state
    // is tested; otherwise a failed last write would go unnoticed.
    out.close();
    if (!out) {
        br::Log::Error("level list export: cannot write ", file.string());
        return false;
    }
    br::Log::Info("Saved to: ", std::filesystem::absolute(file).string());
    return true;
}
