#include "game/collection/BallCollectColorController.h"

#include "engine/scene/Scene.h"
#include "game/collection/Collectable.h"
#include "game/levels/LevelManager.h"

BR_REGISTER_COMPONENT(BallCollectColorController) {
    t.Field("colorTypeAndCounts", &BallCollectColorController::colorTypeAndCounts);
    t.Field("levelManager", &BallCollectColorController::levelManager);
}

namespace {
// The target bookkeeping of the level manager arrives with the targets; until then a tally
// change goes nowhere further.
template <class M>
constexpr bool kTakesColors = requires(M* m, ColorType c) { m->AddColor(c); };

template <class M>
void TellAdd(M* m, ColorType c) {
    if constexpr (requires { m->AddColor(c); }) {
        if (m) m->AddColor(c);
    }
}
template <class M>
void TellRemove(M* m, ColorType c) {
    if constexpr (requires { m->RemoveColor(c); }) {
        if (m) m->RemoveColor(c);
    }
}
}  // namespace

void BallCollectColorController::Start() {
    // Only a level manager that keeps targets needs to be there (or be made).
    if (!levelManager && kTakesColors<LevelManager>) levelManager = LevelManager::Instance();
}

const ColorTypeAndCount* BallCollectColorController::Find(ColorType colorType) const {
    for (const auto& e : colorTypeAndCounts)
        if (e.colorType == colorType) return &e;
    return nullptr;
}

void BallCollectColorController::AddCube(const Collectable& collectable) {
    const ColorType c = collectable.colorType;
    if (auto* e = const_cast<ColorTypeAndCount*>(Find(c)))
        ++e->count;
    else
        colorTypeAndCounts.push_back({c, 1});
    TellAdd(levelManager.Get(), c);
}

void BallCollectColorController::RemoveCube(const Collectable& collectable) {
    const ColorType c = collectable.colorType;
    // An entry stays at 0; the targets hear of the cube even when no entry knew its colour.
    if (auto* e = const_cast<ColorTypeAndCount*>(Find(c))) --e->count;
    TellRemove(levelManager.Get(), c);
}
