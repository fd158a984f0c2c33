#pragma once
// The physics module: one Bullet dynamics world stepped at each fixed step, the collision matrix
// of br::Layers, trigger and contact callbacks after each step, and the queries.
//
//   // given: glm::vec3 ballPos, uint32_t groundMask, Collider*& ground, std::vector<Collider*>& found
//   auto& physics = PhysicsWorld::Get();
//   if (auto hit = physics.Raycast(ballPos + glm::vec3(0, 50, 0), {0, -1, 0}, kInfinity, groundMask))
//       ground = hit->collider;
//   physics.OverlapSphere(ballPos, 1.5f, found, LayerMask::GetMask({"Collectable"}));
//
// Cubes are many, so small static boxes do not enter Bullet's world: they live in a hash grid
// (queries, contacts near moving bodies are made on demand), and loose single-box bodies settle
// on a debris solver of their own against the static world.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/scene/Layers.h"

namespace br {

class Collider;
class Rigidbody;

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

enum class QueryTriggers { Collide, Ignore };

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

struct PhysicsInternals;

class PhysicsWorld : public Module {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    static PhysicsWorld& Get() { return Engine::Get().GetModule<PhysicsWorld>(); }

    glm::vec3 gravity() const;
    void SetGravity(const glm::vec3& g);

    // Static boxes no bigger than this on every axis go into the cube grid.
    float cubeMaxSize = 1.0f;
    // Bodies of one box no bigger than this settle on the debris solver.
    float debrisMaxSize = 0.5f;

    // ---- queries (triggers are hit unless told otherwise)
    std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                      float maxDistance = kInfinity, uint32_t layerMask = LayerMask::kEverything,
                                      QueryTriggers triggers = QueryTriggers::Collide);
    // Colliders touching the sphere, appended to `out` (cleared first); returns how many. With
    // maxCount, the first maxCount of that same list (the search stops there: a ball inside a
    // big object touches thousands of cubes and takes a few).
    size_t OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                         uint32_t layerMask = LayerMask::kEverything, QueryTriggers triggers = QueryTriggers::Collide,
                         size_t maxCount = SIZE_MAX);
    std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                         uint32_t layerMask = LayerMask::kEverything,
                                         QueryTriggers triggers = QueryTriggers::Collide);

    // ---- figures for tests and benchmarks
    size_t BulletObjectCount() const;
    size_t CubeCount() const;
    size_t CubeIndexBytes() const;
    size_t DebrisCount() const;
    size_t AwakeDebrisCount() const;

    // ---- the module
    void OnFixedStep(float dt) override;
    void OnPhase(FramePhase phase) override;
    void OnSceneUnload(Scene& scene) override;

    PhysicsInternals& internals() { return *impl_; }

private:
    std::unique_ptr<PhysicsInternals> impl_;
};

}  // namespace br
