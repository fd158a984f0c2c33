#pragma once
// The ball (game/ball/BallMovement) as the level objects see it: bombs aim at it, walls take its
// push, the lane run's finish jumps it home. BallMovement implements it and provides it through
// `Service` (game/core/Services.h), so game/level_objects includes nothing from game/ball.
//
//   // given: br::Transform* target
//   #include "game/core/Services.h"
//   if (BallInPlay* ball = Service<BallInPlay>::Instance())
//       target->SetPosition(ball->BallObject()->transform()->position());   // a bomb aims here
#include <cstdint>
#include <glm/vec3.hpp>

#include "engine/physics/CharacterController.h"
#include "engine/scene/GameObject.h"

class BallInPlay {
public:
    virtual br::GameObject* BallObject() = 0;
    // The ball's mover, whose hits say what the ball runs into; null without one.
    virtual br::CharacterController* Controller() = 0;
    virtual float Diameter() const = 0;
    // The ball's speed now and the smoothed stick, whose length throttles it.
    virtual float MoveSpeed() const = 0;
    virtual glm::vec3 SmoothJoystick() const = 0;
    // The layers the ball stands on.
    virtual uint32_t GroundMask() const = 0;
    // Holds the ball still (the lane run's finish takes it from here), then ends the level.
    virtual void LockMovement() = 0;
    virtual void FinishLevel() = 0;

protected:
    ~BallInPlay() = default;
};
