#pragma once
// The ball's colour tallies: how many cubes of each colour ride on the ball. Every cube that
// arrives and every cube knocked off passes through here, and each change goes on to the level
// manager, which counts the level's targets down or up.
//
//   // given: BallCollectColorController* ballCollectColorController, const Collectable& cube
//   #include "game/collection/Collectable.h"
//   ballCollectColorController->AddCube(cube);     // a cube has landed on the hull
//   ballCollectColorController->RemoveCube(cube);  // a bomb threw it off again
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"
#include "game/collection/LevelTally.h"
#include "game/core/Services.h"
#include "game/core/Types.h"

class Collectable;

struct ColorTypeAndCount {
    ColorType colorType = ColorType::BLACK;
    int32_t count = 0;
    static void Reflect(auto& r) {
        r("colorType", &ColorTypeAndCount::colorType);
        r("count", &ColorTypeAndCount::count);
    }
};

class BallCollectColorController : public br::Component {
public:
    // One entry per colour seen, in the order the colours first arrived; the scene may seed it.
    std::vector<ColorTypeAndCount> colorTypeAndCounts;
    InterfaceRef<LevelTally> levelManager;  // unset: the level manager, looked up at start

    void Start() override;

    void AddCube(const Collectable& collectable);
    void RemoveCube(const Collectable& collectable);

    // The entry of a colour, or null.
    const ColorTypeAndCount* Find(ColorType colorType) const;
};
