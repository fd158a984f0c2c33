#include "game/level_objects/LaneRunFinish.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "game/ball/BallMovement.h"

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
    BallMovement* ball = BallMovement::Instance();
    if (!ball) return;
    ball->movementLock = true;
    const glm::vec3 target = runStart ? runStart->transform()->position() : transform()->position();
    const auto hit = br::PhysicsWorld::Get().Raycast(target + glm::vec3(0, 15, 0), {0, -1, 0}, 100.0f,
                                                     ball->groundLayerMask, br::QueryTriggers::Ignore);
    const float landing = (hit ? hit->point.y : target.y) + ball->diameter * 0.5f;
    br::Ref<BallMovement> ref(ball);
    br::Tween::Jump(ball->transform(), {target.x, landing, target.z}, jumpPower, 1, jumpTime)
        .SetEase(br::Ease::Linear)
        .OnComplete([ref] {
            if (ref) ref->LevelDone(nullptr);
        })
        .SetLink(this);
}
