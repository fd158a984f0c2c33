#pragma once
// Decides which level template this scene plays, builds it, shows the loading screen while it
// loads, builds the level strip (five icons around the current level), stores the advanced level
// index on success and switches grey mode. Space exports the level list (a developer tool).
//
// The stored "LevelIndex" picks an entry of the level list file, which names one of `levels`;
// past the end of the list a template is drawn from `randomLevels` (never its last one).
//
//   LevelManager::Instance()->OpenLevel();   // show the level's items for the level pop-up
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Reflection.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "game/core/GameManager.h"
#include "game/core/Singleton.h"
#include "game/collection/LevelTally.h"
#include "game/core/Types.h"
#include "game/hud/LevelInPlay.h"
#include "game/levels/Level.h"
#include "game/levels/LevelData.h"

class InGamePanel;
class TextController;

// One level-strip icon template per level type.
struct LevelImageAndType {
    LevelType levelType = LevelType::NORMAL;
    std::string levelImageTemplate;  // template resource name; needs at least two text labels
    static void Reflect(auto& r) {
        r("levelType", &LevelImageAndType::levelType);
        r("levelImageTemplate", &LevelImageAndType::levelImageTemplate);
    }
};

class LevelManager : public Singleton<LevelManager>, public LevelTally, public LevelInPlay {
public:
    // Scene-set. Templates and text files are named by resource path.
    std::vector<std::string> levels;        // the fixed level templates
    std::vector<std::string> randomLevels;  // drawn past the end of the list; names end in their levels index
    std::vector<LevelList> levelLists;
    std::string levelListTextAsset;
    br::Ref<Level> currentLevel;
    int32_t levelIndex = 0;      // 0-based; the player sees levelIndex + 1
    int32_t testLevelIndex = -1;  // 0 or more replaces the stored index
    int32_t targetItemCount = 0;
    br::Ref<br::GameObject> loadingScreen;
    br::Ref<br::Image> fillImage;
    br::Ref<br::Text> loadingText;
    br::Ref<GameManager> gameManager;
    br::Ref<br::GameObject> levelParent;
    std::vector<LevelImageAndType> levelImageAndTypes;
    int32_t greyMode = 0;
    br::Ref<br::Toggle> toggle;
    float levelSlotSpacing = 190.0f;  // the strip's row has no layout of its own: slots sit this far apart

    // Targets, countdown and boosters of the level in play.
    float extraTime = 0.0f;  // scene-set: added to the level's time limit
    br::Ref<br::Text> levelTimeText;
    br::Ref<br::GameObject> levelTimePanel;
    br::Ref<br::GameObject> extraTimePanel;  // carries a PanelGroup
    br::Ref<InGamePanel> inGamePanel;
    int32_t doneItemCount = 0;
    float currentTime = 0.0f;
    std::vector<Booster> currentBoosters;
    br::Ref<TextController> textController;

    void AddColor(ColorType colorType) override;
    void RemoveColor(ColorType colorType) override;
    const std::vector<Booster>& ArmedBoosters() const override { return currentBoosters; }
    br::Ref<Level> CurrentLevel() const override { return currentLevel; }
    const std::vector<TargetItem>& CurrentTargets() const override { return currentLevel->targetItems; }
    void AddBooster(const Booster& booster) { currentBoosters.push_back(booster); }
    void RemoveBooster(const Booster& booster);
    void ClearBoosters() { currentBoosters = {}; }
    void RemoveBoosterCount();
    br::Routine LevelTimer();
    // "{0:00}:{1:00}" of whole minutes and seconds.
    static std::string FormatTime(float seconds);

    void Awake() override;
    void Start() override;
    void Update() override;

    void OpenLevel();
    void CloseLevel();
    void GreyModeChange(bool change);
    void LevelLoad();
    void LevelLoadProgress(float ratio);

    void SetLevelUI();
    void CreateLevelImage(int index, br::GameObject* parent, const std::vector<LevelImageAndType>& imageAndTypes,
                          bool isCurrentLevel);
    void CreateUIEmptyObject();

    // The developer export: writes "levelListData.json" to the data folder. False when it stopped.
    bool ExportLevelList();

    // Why no level was built, or empty.
    const std::string& loadError() const { return loadError_; }
    // The template chosen for this scene.
    const std::string& currentLevelTemplate() const { return currentTemplate_; }

    // The level list as a file holds it, and a level template's type without building it.
    static std::optional<std::vector<LevelList>> ReadList(const std::string& resource, std::string& error);
    [[nodiscard]] static std::optional<LevelType> LevelTypeOf(const std::string& templateName, std::string& error);

private:
    void StartOfPlay();
    void Book(size_t target, ColorType shown);
    void ShowTime();
    void ShowError(const std::string& error);
    void LayOutStrip();

    std::string loadError_;
    std::string currentTemplate_;
};
