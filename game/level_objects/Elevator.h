#pragma once
// A platform that shuttles up and down between two local heights once the level starts: a
// 1 s eased stroke each way, forever. Its direct children are elevator ground, so a ball resting
// on them is carried by `velocity`, the platform's world displacement in its last update.
//
//   // given: const br::ControllerColliderHit& hit, br::CharacterController* ball
//   #include "engine/physics/CharacterController.h"
//   #include "engine/physics/Collider.h"
//   if (auto* e = hit.collider->gameObject()->GetComponentInParent<Elevator>()) ball->Move(e->velocity);
#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

class Elevator : public br::Component {
public:
    bool startOn = false;
    float elevatorOnPosY = 1.0f;
    float elevatorOffPosY = 0.0f;
    float currentElevatorPosY = 0.0f;
    glm::vec3 velocity{0.0f};

    void Start() override;
    void OnGameStart();

private:
    void Step();
    br::Event<>::Token startToken_ = 0;
    br::Tweener stroke_;
};
