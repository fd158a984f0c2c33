#pragma once
// The level manager (game/levels/LevelManager) as the in-game panel sees it: the level in play,
// its targets and the boosters armed for it. LevelManager implements it and provides it through
// `Service` (game/core/Services.h), so game/hud includes nothing from game/levels.
//
//   // given: InGamePanel* panel
//   #include "game/core/Services.h"
//   #include "game/hud/InGamePanel.h"
//   if (LevelInPlay* level = Service<LevelInPlay>::Instance(); level && level->CurrentLevel())
//       panel->ShowTargets(level->CurrentTargets());
#include <vector>

#include "engine/core/Handle.h"
#include "game/core/Types.h"

class Level;

class LevelInPlay {
public:
    // Empty until a level is set up.
    virtual br::Ref<Level> CurrentLevel() const = 0;
    // The current level's targets; only while CurrentLevel() is set.
    virtual const std::vector<TargetItem>& CurrentTargets() const = 0;
    virtual const std::vector<Booster>& ArmedBoosters() const = 0;

protected:
    ~LevelInPlay() = default;
};
