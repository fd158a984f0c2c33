/*
 * Slides the platform's local x between two stops with an endless tween created at game start. The
 * tween changes currentElevatorPosX, and its update callback has Step write that value to the
 * transform.
 */
#include "game/level_objects/HorizontalElevator.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"
#include "game/core/GameManager.h"

BR_REGISTER_COMPONENT(HorizontalElevator) {
    t.Field("startOn", &HorizontalElevator::startOn);
    t.Field("elevatorOnPosX", &HorizontalElevator::elevatorOnPosX);
    t.Field("elevatorOffPosX", &HorizontalElevator::elevatorOffPosX);
    t.Field("speed", &HorizontalElevator::speed);
}

void HorizontalElevator::Start() {
    if (GameManager* gm = GameManager::Instance()) gm->OnGameStart.Subscribe(this, [this] { OnGameStart(); });
}

void HorizontalElevator::OnGameStart() {
    // The subscription is kept, so a further game start must end the running tween first, or two
    // would write the same position.
    stroke_.Kill();
    currentElevatorPosX = startOn ? elevatorOnPosX : elevatorOffPosX;
    const float target = startOn ? elevatorOffPosX : elevatorOnPosX;
    // Placed before the early return below, so a platform with nothing to shuttle still stands at
    // its stop.
    Step();
    // Speed is the average over a stroke: stops at 0 and 1 with speed 2 give 0.5 s each way.
    const float stroke = speed > 0.0f ? std::abs(elevatorOnPosX - elevatorOffPosX) / speed : 0.0f;
    // Two equal stops (or no speed) leave nothing to shuttle: an endless loop of empty strokes
    // would never let a frame pass.
    if (!(stroke > 0.0f) || !std::isfinite(stroke)) return;
    stroke_ = br::Tween::To([this] { return currentElevatorPosX; }, [this](float x) { currentElevatorPosX = x; }, target,
                            stroke, this)
                  .SetEase(br::Ease::InOutSine)
                  .SetLoops(-1, br::LoopType::Yoyo)
                  .SetUpdate(br::TweenUpdate::Late)
                  .OnUpdate([this] { Step(); });
}

void HorizontalElevator::Step() {
    br::Transform* t = transform();
    glm::vec3 local = t->localPosition();
    local.x = currentElevatorPosX;
    t->SetLocalPosition(local);
}
