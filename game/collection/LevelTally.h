#pragma once
// The level manager (game/levels/LevelManager) as the ball's collection sees it: the boosters armed
// for this level, and the colour counts its targets count down. LevelManager implements it and
// provides it through `Service` (game/core/Services.h), so game/collection includes nothing from
// game/levels.
//
//   #include "game/core/Services.h"
//   if (LevelTally* tally = Service<LevelTally>::Instance()) tally->AddColor(ColorType::RED);
#include <vector>

#include "game/core/Types.h"

class LevelTally {
public:
    virtual const std::vector<Booster>& ArmedBoosters() const = 0;
    // A cube of this colour arrived on the ball, or left it.
    virtual void AddColor(ColorType colorType) = 0;
    virtual void RemoveColor(ColorType colorType) = 0;

protected:
    ~LevelTally() = default;
};
