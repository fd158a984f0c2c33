#pragma once
// A level: the component on a level template. Before its first frame it reads its item file,
// looks up every item's object template in the resource folders, places the items under itself
// by cost (about frameCost scene objects a frame, a big object over several frames), colours
// their collectable objects from the file's material names and hides them; progress by work
// done after every item and every frame, OnLevelLoad at the end. It also holds the level's targets and time, shows and hides its items for the level
// pop-up, and greys out objects in grey mode.
//
//   // given: Level* level, br::Component* countdown
//   level->OnLevelLoad.Subscribe(countdown, [countdown] { countdown->SetEnabled(true); });  // all placed
//   level->OpenItems();   // when the level pop-up opens
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Template.h"
#include "game/core/Types.h"
#include "game/levels/LevelData.h"

class CollectableParent;
class MaterialHelper;

class Level : public br::Component {
public:
    int32_t themeIndex = 0;
    std::string levelData;  // resource name of the level item file
    LevelType levelType = LevelType::NORMAL;
    std::vector<TargetItem> targetItems;
    float levelTime = 0.0f;
    std::vector<br::Ref<br::GameObject>> items;  // placed roots, in placing order
    std::vector<LevelItemAndTransform> levelItemAndTransforms;
    br::Ref<MaterialHelper> materialHelper;
    br::Event<> OnLevelLoad;
    br::Event<float> OnProgress;
    // Raised instead of OnLevelLoad when the item file cannot be read: the reason, naming the file.
    br::Event<const std::string&> OnLoadFailed;
    std::vector<br::Ref<CollectableParent>> totalCollectableParents;
    // Set for the daily level: its items are arranged for this date before they are placed.
    std::string dailyDate;
    std::vector<std::string> resourcesPaths = {"Items/Base/",   "Items/Base/MiniItems/",  "Items/Theme_1/",
                                               "Items/Platforms/", "Items/CustomElements/", "Items/BasePatterns/"};

    // Scene objects (mostly cubes) placed a frame: some 10 ms of building on a desktop, so a
    // level of 70 000 cubes loads in under half a second and no frame of it stalls.
    static constexpr size_t kFrameCost = 3000;
    size_t frameCost = kFrameCost;  // lowered by tests

    void Start() override;

    void OpenItems();
    void CloseItems();

    // The template for an item name (copy counter removed), searched in resourcesPaths order with
    // the theme folder first; null (and one log line) when none is found or the name is refused.
    // Each name's first lookup adds the template's object count to `readCost`, whether it was
    // read from its file now or earlier in the process.
    std::shared_ptr<const br::Template> GetItem(const std::string& objectName, size_t* readCost = nullptr);
    // "X (3)", "X(12)" and "X" all give "X": every "(digits)" goes, then trailing white space.
    static std::string CleanItemName(std::string_view objectName);

    // Grey mode: on every size level of the ball, and once after loading with level 1.
    void LevelUp(float level, bool isNatural);

    // Why the level as built from `source` (its template file) cannot be played, naming the file
    // and the field; empty when it can. A level switched off, a target of no cubes or a negative
    // time would otherwise never load or never be won, without a word.
    std::string CheckSettings(const std::string& source) const;

    // Bounds on what one item file may build, far above any level we ship (some thirty items,
    // some seventy thousand cubes): a hostile file stops with an error instead of building millions.
    static constexpr size_t kMaxItems = 5000;
    static constexpr size_t kMaxCubes = 500000;
    size_t itemLimit = kMaxItems, cubeLimit = kMaxCubes;  // lowered by tests

    bool isLoaded() const { return loaded_; }
    const std::string& loadError() const { return loadError_; }

private:
    br::Routine Load();
    br::InstantiateOptions PlaceOptions(const LevelItemAndTransform& item);
    // Takes a built item in: listed, its collectable objects coloured. Returns its cubes.
    size_t Placed(br::GameObject& go, const LevelItemAndTransform& item);

    bool loaded_ = false;
    std::string loadError_;
    // Lookups are repeated for every copy of a template; the folders do not change while loading.
    std::unordered_map<std::string, std::shared_ptr<const br::Template>> lookups_;
};
