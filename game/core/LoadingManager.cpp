/*
 * Advances a progress value frame by frame in a routine, shows it on the slider and, once it is
 * full, loads the next scene.
 */
#include "game/core/LoadingManager.h"

#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Analytics.h"

BR_REGISTER_COMPONENT(LoadingManager) {
    t.Field("loadingSlider", &LoadingManager::loadingSlider)
        .Field("controlTime", &LoadingManager::controlTime)
        .Field("waitForAnalytics", &LoadingManager::waitForAnalytics);
}

void LoadingManager::Start() { StartRoutine(Load()); }

br::Routine LoadingManager::Load() {
    float progress = 0.0f;
    for (;;) {
        if (waitForAnalytics && br::Analytics::IsReady()) progress = 1.0f;
        // With controlTime 5, a frame of 0.02 seconds adds 0.004.
        progress += br::Time::deltaTime / controlTime;
        if (loadingSlider) loadingSlider->SetValueWithoutNotify(progress);
        co_await br::NextFrame{};
        // Tested after the wait, so the slider gets its full value a frame before the scene
        // changes.
        if (progress >= 1.0f) {
            br::GameEvents::Emit({{"scene", "load next"}});
            br::SceneManager::LoadNextScene();
            co_return;
        }
    }
}
