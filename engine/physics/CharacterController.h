#pragma once
// A capsule that moves by a displacement and slides along what it hits (sweeps against the
// world, not simulated). It steps up ledges no higher than stepOffset, keeps skinWidth from
// surfaces, and reports each collider it touches.
//
//   // given: GameObject* ball, glm::vec3 direction, float speed, glm::vec3& lastHitPoint
//   auto* mover = ball->AddComponent<CharacterController>();
//   mover->onHit.Subscribe(ball, [&](const ControllerColliderHit& h) { lastHitPoint = h.point; });
//   mover->Move(direction * speed * Time::deltaTime + glm::vec3(0, -9.81f, 0) * Time::deltaTime);
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"

namespace br {

enum CollisionFlags : uint32_t { kCollidedNone = 0, kCollidedSides = 1, kCollidedAbove = 2, kCollidedBelow = 4 };

struct ControllerColliderHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec3 moveDirection{0.0f};
    float moveLength = 0.0f;
};

// A collider too: triggers see it, queries hit it, bodies bump into it.
class CharacterController : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // full height, caps included; never below 2 * radius
    float stepOffset = 0.3f;
    float skinWidth = 0.02f;
    float slopeLimit = 45.0f;  // degrees: steeper ground is a wall
    float minMoveDistance = 0.0f;
    bool detectCollisions = true;  // other bodies collide with the capsule

    Event<const ControllerColliderHit&> onHit;

    // Moves by `displacement` (world units), sliding along what is in the way.
    uint32_t Move(const glm::vec3& displacement);
    bool isGrounded() const { return grounded_; }
    uint32_t collisionFlags() const { return flags_; }
    glm::vec3 velocity() const { return velocity_; }

    ColliderShape shapeType() const override { return ColliderShape::Capsule; }
    void SetRadius(float r) {
        radius = r;
        Refresh();
    }
    void SetHeight(float h) {
        height = h;
        Refresh();
    }

private:
    friend struct PhysicsInternals;
    friend class Mover;
    bool grounded_ = false;
    uint32_t flags_ = 0;
    glm::vec3 velocity_{0.0f};
};

}  // namespace br
