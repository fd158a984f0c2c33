#pragma once
// A physics body: the object moves under gravity, forces and contacts, or, kinematic, follows
// its node and pushes others. The fields are plain values read at each fixed step, so setting
// them right after AddComponent (or any time later) is enough.
//
//   // given: GameObject* cube
//   auto* rb = cube->AddComponent<Rigidbody>();
//   rb->drag = 1;
//   rb->AddForce({0, 3, 0}, ForceMode::VelocityChange);
//
// A body made of one small box (a loose cube) settles on a path of its own built for thousands
// of them; it behaves the same for gravity, drag, velocity, forces and removal, but touches only
// the static world and sends no contact callbacks.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace br {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
enum class RigidbodyInterpolation { None, Interpolate };

// Bit values as scene files write them.
enum RigidbodyConstraints : uint32_t {
    kFreezeNone = 0,
    kFreezePositionX = 2,
    kFreezePositionY = 4,
    kFreezePositionZ = 8,
    kFreezeRotationX = 16,
    kFreezeRotationY = 32,
    kFreezeRotationZ = 64,
    kFreezePosition = 14,
    kFreezeRotation = 112,
    kFreezeAll = 126,
};

class Rigidbody final : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    uint32_t constraints = kFreezeNone;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
    int solverIterations = 6;

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(const glm::vec3& w);
    float speed() const { return glm::length(velocity()); }

    // The body's own placement (the node may show an interpolated one).
    glm::vec3 position() const;
    glm::quat rotation() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    // Kinematic bodies: moves there in the next step, pushing what is in the way.
    void MovePosition(const glm::vec3& p);

    void AddForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
    bool IsSleeping() const;
    void WakeUp();
    // For whoever would look at a resting body each frame only to find it unchanged: if the body
    // sleeps on the loose-cube path, `notice` is kept and called once, when the body next wakes
    // or leaves the world, and this returns true; otherwise it keeps nothing and returns false.
    // Every notice asked for is called. It comes before anything can read the woken body (at the
    // end of the step that woke it, or at once for a push from outside), maybe from inside the
    // physics step: it should only take note.
    bool NotifyWhenAwake(std::function<void()> notice);

    // Which path the body runs on (for tests and tools).
    bool onDebrisPath() const { return path_ == 2; }
    bool inWorld() const { return path_ != 0; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct PhysicsInternals;
    uint8_t path_ = 0;  // 0 none, 1 general solver, 2 debris
    int32_t slot_ = -1;
    std::function<void()> wakeNotice_;
};

}  // namespace br

BR_ENUM_NAMES(br::RigidbodyInterpolation, "None", "Interpolate");
