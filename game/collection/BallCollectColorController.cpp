/*
 * Finds a cube's colour by a linear search of the list, changes that entry's count, then reports
 * the colour to the level tally.
 */
#include "game/collection/BallCollectColorController.h"

#include "engine/scene/Scene.h"
#include "game/collection/Collectable.h"
#include "game/core/Services.h"

BR_REGISTER_COMPONENT(BallCollectColorController) {
    t.Field("colorTypeAndCounts", &BallCollectColorController::colorTypeAndCounts);
    t.Field("levelManager", &BallCollectColorController::levelManager);
}

void BallCollectColorController::Start() {
    // A reference that is already set wins; with none found either, the counts still change but
    // nothing is forwarded.
    if (!levelManager) levelManager = Service<LevelTally>::Instance();
}

// The result points into the vector, so use it before AddCube appends a new colour, which may move
// the entries.
const ColorTypeAndCount* BallCollectColorController::Find(ColorType colorType) const {
    for (const auto& e : colorTypeAndCounts)
        if (e.colorType == colorType) return &e;
    return nullptr;
}

void BallCollectColorController::AddCube(const Collectable& collectable) {
    const ColorType c = collectable.colorType;
    // Casting const away is legal here: the list itself is not const, only Find's view of it.
    if (auto* e = const_cast<ColorTypeAndCount*>(Find(c)))
        ++e->count;
    else
        colorTypeAndCounts.push_back({c, 1});
    if (levelManager) levelManager->AddColor(c);
}

void BallCollectColorController::RemoveCube(const Collectable& collectable) {
    const ColorType c = collectable.colorType;
    // An entry stays at 0; the targets hear of the cube even when no entry knew its colour.
    if (auto* e = const_cast<ColorTypeAndCount*>(Find(c))) --e->count;
    if (levelManager) levelManager->RemoveColor(c);
}
