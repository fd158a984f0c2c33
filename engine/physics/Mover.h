#pragma once
// The character mover: collide-and-slide on Bullet's convex sweeps. A move goes up by the step
// offset, across, then down by the same amount plus any fall, so ledges lower than the step
// offset are climbed and higher ones are walls.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/physics/Bullet.h"

namespace br {

class CharacterController;
class Collider;
class CubeProxies;
class Transform;

class Mover {
public:
    using WriteNode = std::function<void(Transform*, const glm::vec3&, const glm::quat&)>;
    Mover(btCollisionWorld& world, CubeProxies& proxies, const ObjectLookup& lookup, WriteNode write)
        : world_(world), proxies_(proxies), lookup_(lookup), write_(std::move(write)) {}

    // Moves the capsule whose own object in the world is `self` by `displacement`; the
    // controller's flags, velocity and hits are updated. Returns its collision flags.
    uint32_t Move(CharacterController& cc, btCollisionObject& self, const glm::vec3& displacement);

private:
    struct Touch {
        Collider* collider;
        glm::vec3 point, normal;
    };
    btCollisionWorld& world_;
    CubeProxies& proxies_;
    const ObjectLookup& lookup_;
    WriteNode write_;
    std::vector<Touch> touches_;  // kept between moves: a steady move allocates nothing
    std::vector<Ref<Collider>> seen_;
};

}  // namespace br
