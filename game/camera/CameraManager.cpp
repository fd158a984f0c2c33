#include "game/camera/CameraManager.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/scene/Reflection.h"
#include "game/collection/CollectableController.h"
#include "game/core/Maths.h"

BR_REGISTER_COMPONENT(CameraManager) {
    t.Field("mixingCamera", &CameraManager::mixingCamera);
    t.Field("blackHoleCamera", &CameraManager::blackHoleCamera);
    t.Field("hugeDiameter", &CameraManager::hugeDiameter);
}

void CameraManager::Start() {
    currentDiameter = targetDiameter = kSmallDiameter;
    if (CollectableController* growth = CollectableController::Instance())
        growth->OnChangeDiameter.Subscribe(this, [this](float d) { DimaterChange(d); });
}

void CameraManager::DimaterChange(float diameter) { targetDiameter = diameter; }

void CameraManager::EnableBlackHoleCamera(bool enabled) {
    if (blackHoleCamera) blackHoleCamera->SetActive(enabled);
}

void CameraManager::Update() {
    if (currentDiameter == targetDiameter) return;
    const float next = DampedStep(currentDiameter, targetDiameter, kSmoothTime, br::Time::deltaTime);
    // Within a float step of the target the smoothing stops moving the value; land on it, so
    // the blend goes idle instead of recomputing the same weights for ever.
    currentDiameter = next == currentDiameter ? targetDiameter : next;
    Blend(currentDiameter);
}

void CameraManager::Blend(float diameter) {
    br::MixingCamera* mix = mixingCamera.Get();
    if (!mix) return;
    const float t = std::clamp((diameter - kSmallDiameter) / (kBigDiameter - kSmallDiameter), 0.0f, 1.0f);
    // Past the big view: on toward the huge one, where the mixer has one.
    const bool huge = mix->children().size() > 2 && hugeDiameter > kBigDiameter;
    const float s = huge ? std::clamp((diameter - kBigDiameter) / (hugeDiameter - kBigDiameter), 0.0f, 1.0f) : 0.0f;
    mix->SetWeight(0, 1.0f - t);
    mix->SetWeight(1, t - s);
    if (huge) mix->SetWeight(2, s);
}
