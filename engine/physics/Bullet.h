#pragma once
// What the physics parts share about Bullet: conversions, and what stands behind each Bullet
// object's user pointer. Physics sources only.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace br {

class Collider;
class GameObject;
class Rigidbody;

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

// Bullet multiplies the two sides' friction and bounce; ours are given per side.
inline float CombineMaterial(float v) { return std::sqrt(std::max(v, 0.0f)); }

enum class ObjKind : uint8_t { Static, Body, Trigger, Proxy, Controller };

// Behind every Bullet object's user pointer: what it is and whose layer filters it.
struct ObjInfo {
    ObjKind kind = ObjKind::Static;
    bool kinematic = false;      // bodies: kinematic; triggers: on a body
    GameObject* go = nullptr;    // its layer is the object's layer
    Collider* collider = nullptr;  // null for bodies (their colliders are the compound's children)
    int32_t body = -1;           // body slot, also for triggers riding on a body
    int32_t cube = -1;           // cube entry, for proxies
};

// What the parts ask of the world that owns the Bullet objects.
struct ObjectLookup {
    virtual ~ObjectLookup() = default;
    // The collider behind a Bullet object (a body's child by index).
    virtual Collider* ColliderOf(const btCollisionObject* o, int childIndex) const = 0;
    virtual Rigidbody* BodyOf(const Collider* c) const = 0;
    // Velocity at `p` from before the step: an impact reports how fast things met.
    virtual glm::vec3 PointVelocity(const btCollisionObject* o, const btVector3& p) const = 0;
};

}  // namespace br
