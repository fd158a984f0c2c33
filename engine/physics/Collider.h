#pragma once
// Colliders: the shapes objects collide with, as components. A collider is in the world only
// while its object is active in the hierarchy and the collider is enabled; it follows its node's
// world placement and scale. A collider under a Rigidbody (on the body's object or below it)
// moves with that body; any other collider is static.
//
//   // given: GameObject* go
//   auto* box = go->AddComponent<BoxCollider>();
//   box->SetSize({2, 1, 2});
//   box->SetTrigger(true);
//
// Fields are read from scene files before the collider joins the world; at run time change them
// through the setters (or call Refresh() after writing the fields), so the world sees the change.
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace br {

class Rigidbody;

enum class PhysicsMaterialCombine { Average, Minimum, Multiply, Maximum };

// Surface properties of a collider. Frictionless() is the one pushed objects slide on.
struct PhysicsMaterial {
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
    PhysicsMaterialCombine frictionCombine = PhysicsMaterialCombine::Average;
    PhysicsMaterialCombine bounceCombine = PhysicsMaterialCombine::Average;

    static PhysicsMaterial Frictionless() {
        return {0.0f, 0.0f, 0.0f, PhysicsMaterialCombine::Minimum, PhysicsMaterialCombine::Average};
    }
    static void Reflect(auto& r) {
        r("dynamicFriction", &PhysicsMaterial::dynamicFriction);
        r("staticFriction", &PhysicsMaterial::staticFriction);
        r("bounciness", &PhysicsMaterial::bounciness);
        r("frictionCombine", &PhysicsMaterial::frictionCombine);
        r("bounceCombine", &PhysicsMaterial::bounceCombine);
    }
    bool operator==(const PhysicsMaterial&) const = default;
};

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
public:
    glm::vec3 center{0.0f};
    bool isTrigger = false;
    PhysicsMaterial material;

    virtual ColliderShape shapeType() const = 0;
    // The body this collider moves with: the nearest active Rigidbody on its object or above.
    Rigidbody* attachedRigidbody() const;

    void SetCenter(const glm::vec3& c);
    void SetTrigger(bool trigger);
    void SetMaterial(const PhysicsMaterial& m);
    // Re-reads the fields after they were written directly.
    void Refresh();
    // In the world right now (active, enabled, registered).
    bool inWorld() const { return record_ >= 0 || cube_ >= 0; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct PhysicsInternals;
    int32_t record_ = -1;  // slot in the world's collider table
    int32_t cube_ = -1;    // or entry in the cube grid
};

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};
    ColliderShape shapeType() const override { return ColliderShape::Box; }
    void SetSize(const glm::vec3& s) {
        size = s;
        Refresh();
    }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    ColliderShape shapeType() const override { return ColliderShape::Sphere; }
    void SetRadius(float r) {
        radius = r;
        Refresh();
    }
};

// Axis: 0 = x, 1 = y, 2 = z. height is the full length, end caps included.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    ColliderShape shapeType() const override { return ColliderShape::Capsule; }
    void SetRadius(float r) {
        radius = r;
        Refresh();
    }
    void SetHeight(float h) {
        height = h;
        Refresh();
    }
};

// Triangle data in the node's local space (a merged voxel mesh). A convex mesh collider is the
// hull of the vertices: it may be a trigger or sit on a moving body. A concave one is static.
struct MeshData {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;  // three per triangle
};

class MeshCollider : public Collider {
public:
    bool convex = false;
    ColliderShape shapeType() const override { return ColliderShape::Mesh; }
    void SetMesh(std::shared_ptr<const MeshData> mesh) {
        mesh_ = std::move(mesh);
        Refresh();
    }
    const std::shared_ptr<const MeshData>& mesh() const { return mesh_; }

private:
    std::shared_ptr<const MeshData> mesh_;
};

struct ContactPoint {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // from the other collider towards this one
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a contact callback receives: seen from the object the callback runs on.
struct Collision {
    Collider* collider = nullptr;  // the other collider
    Rigidbody* rigidbody = nullptr;  // the other collider's body, if any
    GameObject* gameObject = nullptr;  // the other collider's object
    std::vector<ContactPoint> contacts;  // empty on exit
    glm::vec3 relativeVelocity{0.0f};
    Transform* transform() const;
};

}  // namespace br

BR_ENUM_NAMES(br::PhysicsMaterialCombine, "Average", "Minimum", "Multiply", "Maximum");
