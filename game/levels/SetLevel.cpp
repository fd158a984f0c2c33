#include "game/levels/SetLevel.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Reflection.h"
#include "engine/storage/Settings.h"
#include "game/core/Types.h"
#include "game/levels/LevelData.h"

BR_REGISTER_COMPONENT(SetLevel) {
    t.Field("levelInputField", &SetLevel::levelInputField);
    t.Method("SetLevelButtonPressed", &SetLevel::SetLevelButtonPressed);
}

void SetLevel::SetLevelButtonPressed() {
    if (!levelInputField) return;
    auto n = LevelFiles::ParseInt32(levelInputField->text());
    if (!n) {
        br::Log::Warning("level jump: '", levelInputField->text().substr(0, 40), "' is not a whole number");
        return;
    }
    // Below 1 there is no level to play; level 1 is the nearest, and the last level kept above.
    br::Settings::SetInt("LevelIndex", *n < 1 ? 0 : std::min(*n - 1, kMaxLevelIndex));
    br::SceneManager::ReloadActiveScene();
}
