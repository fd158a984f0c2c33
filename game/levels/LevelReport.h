#pragma once
// What a level holds once built: its items, cubes per colour, the highest size level the ball can
// reach from its cubes, its targets and time. Used by `--describe-levels` and by the test over
// every shipped level.
//
//   // given: const std::vector<std::shared_ptr<br::Material>>& library, std::shared_ptr<br::Material> grey
//   std::string error;
//   auto summary = LevelReport::Build("Levels/Level_3", library, grey, error);
//   std::puts(summary ? LevelReport::Format(4, *summary).c_str() : error.c_str());   // "level 4 ..."
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "game/core/Types.h"

struct LevelSummary {
    std::string templateName;
    int themeIndex = 0;
    LevelType levelType = LevelType::NORMAL;
    size_t fileItems = 0;    // entries of the item file
    size_t placedItems = 0;  // of them, placed (the others had no template)
    size_t objects = 0;      // collectable objects
    std::array<long long, 8> cubes{};  // by ColorType
    long long totalCubes = 0;
    int reachableSizeLevel = 1;
    std::vector<TargetItem> targets;
    float levelTime = 0.0f;
    bool loadEventRaised = false;
    std::vector<std::string> missingItems;  // names the lookup did not find
    int frames = 0;                         // frames the loading took

    // Every target can be met from the level's cubes.
    bool TargetsReachable() const;
};

namespace LevelReport {

// Greedy growth (the size levels are SizeLevelForCount's, game/core/SizeTable.h): take every object the ball's size level allows, grow, repeat.
// objects: (object level, cubes) pairs.
int ReachableSizeLevel(std::vector<std::pair<int, long long>> objects);

// Builds the level template in a fresh scene with this material library and runs frames until it
// has loaded. Nothing, with `error`, when the template or its item file does not load.
std::optional<LevelSummary> Build(const std::string& templateName,
                                  const std::vector<std::shared_ptr<br::Material>>& materials,
                                  std::shared_ptr<br::Material> greyMaterial, std::string& error);

// One line: "level K template T theme N type X items I objects O cubes C (RED 10 ...) reach S targets ... time T".
std::string Format(int levelNumber, const LevelSummary& s);

// Loads the scene (the game scene) for its level manager's lists and material library, then
// prints one line per level of the list ("level K ...") and one per random template
// ("random K ..."); with `onlyLevel` above 0, that level of the list alone. 0 when every level
// described built with every item found, else 1.
int DescribeLevels(const std::string& sceneName, std::FILE* out, int onlyLevel = 0);

}  // namespace LevelReport
