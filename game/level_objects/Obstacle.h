#pragma once
// A breakable wall: a body held in place by a fixed joint (break force and torque 500). The ball
// pushes what it runs into with a force that grows with its volume and speed, so a small ball is
// stopped and a big one tears the joint; in the late update of the frame the joint breaks the
// wall falls apart: its own collider, body and look go, and the fragments (light bodies, hidden
// until then) appear where it stood and tumble on the way the ball broke through. It happens once.
//
//   wall: Obstacle, FixedJoint, BoxCollider, Rigidbody, MeshFilter, MeshRenderer
//   fragments: a hidden sibling whose children are small boxes with bodies
#include <vector>

#include "engine/physics/CharacterController.h"
#include "engine/physics/FixedJoint.h"
#include "engine/scene/Component.h"

class Obstacle : public br::Component {
public:
    br::Ref<br::FixedJoint> fixedJoint;
    bool isDead = false;
    br::Ref<br::GameObject> fragmentParent;
    std::vector<br::Ref<br::GameObject>> fragments;
    // The ball's push: this many force units per unit of diameter cubed per unit of speed.
    float pushPerVolume = 120.0f;

    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // Pushes the wall with this force (world) in every physics step until the next frame's:
    // the ball keeps pushing between its moves, however many steps a frame holds.
    void Push(const glm::vec3& force);

    // What a ball of this diameter, running at this speed, pushes with.
    float PushForce(float diameter, float speed) const { return pushPerVolume * diameter * diameter * diameter * speed; }
    // Whether a ball of this diameter at this speed tears the joint.
    bool Breaks(float diameter, float speed) const { return PushForce(diameter, speed) > kBreakForce; }

    static constexpr float kBreakForce = 500.0f;
    static constexpr float kBreakTorque = 500.0f;
    static constexpr float kFragmentMass = 0.05f;

private:
    void OnBallHit(const br::ControllerColliderHit& hit);
    void FallApart();
    bool subscribed_ = false;
    glm::vec3 lastPush_{0.0f};  // the way the ball last pushed, along the ground
    glm::vec3 push_{0.0f};
    int64_t pushFrame_ = -10;
};
