/*
 * Sends the ball on a single tweened jump to the start of the road and finishes the level on
 * landing. Begin finds the ball through its service, locks its movement, and looks for the ground
 * under the target to set the landing height.
 */
#include "game/level_objects/LaneRunFinish.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "game/core/Services.h"
#include "game/level_objects/BallInPlay.h"

BR_REGISTER_COMPONENT(LaneRunFinish) {
    t.Field("runStart", &LaneRunFinish::runStart);
    t.Field("jumpTime", &LaneRunFinish::jumpTime);
    t.Field("jumpPower", &LaneRunFinish::jumpPower);
}

LaneRunFinish* LaneRunFinish::InScene() {
    br::Scene* scene = br::SceneManager::ActiveScene();
    return scene ? scene->FindObjectOfType<LaneRunFinish>() : nullptr;
}

void LaneRunFinish::Begin() {
    if (begun_) return;
    begun_ = true;
    BallInPlay* ball = Service<BallInPlay>::Instance();
    if (!ball) return;
    ball->LockMovement();
    const glm::vec3 target = runStart ? runStart->transform()->position() : transform()->position();
    // The ray starts 15 above the target and reaches 85 below it, so the target may sit somewhat
    // above or under the road.
    const auto hit = br::PhysicsWorld::Get().Raycast(target + glm::vec3(0, 15, 0), {0, -1, 0}, 100.0f,
                                                     ball->GroundMask(), br::QueryTriggers::Ignore);
    // The tween moves the ball's centre, so half a diameter is added: ground at 2.0 and diameter
    // 1.2 give 2.6. Without a hit the target's own height serves as ground.
    const float landing = (hit ? hit->point.y : target.y) + ball->Diameter() * 0.5f;
    // The ball may be gone by the time the jump ends, so the callback holds a checked reference
    // instead of the raw pointer.
    InterfaceRef<BallInPlay> ref(ball);
    br::Tween::Jump(ball->BallObject()->transform(), {target.x, landing, target.z}, jumpPower, 1, jumpTime)
        .SetEase(br::Ease::Linear)
        .OnComplete([ref] {
            if (ref) ref->FinishLevel();
        })
        .SetLink(this);
}
