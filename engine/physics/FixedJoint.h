#pragma once
// Holds its object's Rigidbody to another body (or, with none, to where it is in the world).
// When the force or torque it carries passes its limit the joint breaks: it leaves the world at
// once, reads as broken, and the component is destroyed at the end of the frame.
//
//   // given: GameObject* wall
//   auto* joint = wall->AddComponent<FixedJoint>();
//   joint->breakForce = 500;
//   joint->breakTorque = 500;
#include "engine/core/Handle.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Component.h"

namespace br {

class Rigidbody;

class FixedJoint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    float breakForce = kInfinity;
    float breakTorque = kInfinity;

    bool broken() const { return broken_; }
    // Force and torque the joint carried in the last step.
    glm::vec3 currentForce() const { return force_; }
    glm::vec3 currentTorque() const { return torque_; }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct PhysicsInternals;
    int32_t slot_ = -1;
    bool broken_ = false;
    glm::vec3 force_{0.0f}, torque_{0.0f};
};

}  // namespace br
