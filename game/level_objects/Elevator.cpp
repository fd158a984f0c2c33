/*
 * Moves the platform's local height between two stops and publishes its displacement. The
 * game-start event picks the first stop and creates an endless tween. The tween writes
 * currentElevatorPosY, and its update callback has Step copy that into the transform and measure
 * the move.
 */
#include "game/level_objects/Elevator.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Reflection.h"
#include "game/core/GameManager.h"

BR_REGISTER_COMPONENT(Elevator) {
    t.Field("startOn", &Elevator::startOn);
    t.Field("elevatorOnPosY", &Elevator::elevatorOnPosY);
    t.Field("elevatorOffPosY", &Elevator::elevatorOffPosY);
}

void Elevator::Start() {
    if (GameManager* gm = GameManager::Instance())
        startToken_ = gm->OnGameStart.Subscribe(this, [this] { OnGameStart(); });
    const int ground = br::Layers::Add("ElevatorGround");
    for (br::Transform* child : transform()->children()) child->gameObject()->SetLayer(ground);
}

void Elevator::OnGameStart() {
    // Runs once: the handler leaves the list at its first call.
    if (GameManager* gm = GameManager::Instance()) gm->OnGameStart.Unsubscribe(startToken_);
    if (gameObject()->IsBeingDestroyed()) return;
    currentElevatorPosY = startOn ? elevatorOnPosY : elevatorOffPosY;
    const float target = startOn ? elevatorOffPosY : elevatorOnPosY;
    Step();
    // The first Step snaps the platform from its placed height to its first stop; that jump must
    // not carry a ball, so it is cleared.
    velocity = glm::vec3(0.0f);
    stroke_ = br::Tween::To([this] { return currentElevatorPosY; }, [this](float y) { currentElevatorPosY = y; }, target,
                            1.0f, this)
                  .SetEase(br::Ease::InOutSine)
                  .SetLoops(-1, br::LoopType::Yoyo)
                  .SetUpdate(br::TweenUpdate::Late)
                  .OnUpdate([this] { Step(); });
}

void Elevator::Step() {
    br::Transform* t = transform();
    const glm::vec3 before = t->position();
    glm::vec3 local = t->localPosition();
    local.y = currentElevatorPosY;
    t->SetLocalPosition(local);
    // A displacement per update, not per second, measured in world space so a rotated or scaled
    // parent is accounted for.
    velocity = t->position() - before;
}
