#pragma once
// The physics world: Bullet's world with the records of the colliders, bodies and joints in it,
// and the parts that own the rest (the debris solver, the cube grid and its proxies, the contact
// pairs, the mover). Shared by the physics sources only (never included by users).
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/Bullet.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactPairs.h"
#include "engine/physics/CubeIndex.h"
#include "engine/physics/CubeProxies.h"
#include "engine/physics/DebrisSolver.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Mover.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace br {

struct ColliderRec {
    Collider* c = nullptr;
    ObjInfo info;
    std::unique_ptr<btCollisionObject> object;  // own object (static, trigger, controller)
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<btScalar> meshVerts;
    std::vector<int> meshIdx;
    int32_t body = -1;       // attached body (solid child or riding trigger)
    btTransform local;       // placement relative to the body
    glm::vec3 scale{1.0f};   // node scale the shape was built for
    Rigidbody* debrisBody = nullptr;  // the box of a body on the debris path
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    ObjInfo info;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::vector<int32_t> solids;    // collider records, in compound child order
    std::vector<int32_t> triggers;  // trigger records riding on the body
    bool shapeDirty = true;
    float mass = -1.0f;
    uint32_t constraints = 0xFFFFFFFF;
    int kinematic = -1;
    int gravity = -1;
    glm::vec3 prevPos{0.0f}, curPos{0.0f};
    glm::quat prevRot{1, 0, 0, 0}, curRot{1, 0, 0, 0};
    glm::vec3 preVel{0.0f}, preSpin{0.0f};  // before the step: what contacts report
    bool hasTarget = false;
    glm::vec3 target{0.0f};
};

struct JointRec {
    FixedJoint* joint = nullptr;
    std::unique_ptr<btFixedConstraint> constraint;
    btJointFeedback feedback;
    int32_t bodyA = -1, bodyB = -1;
};

struct PhysicsInternals final : ObjectLookup {
    explicit PhysicsInternals(PhysicsWorld& owner);
    ~PhysicsInternals() override;

    PhysicsWorld& owner;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    std::vector<std::unique_ptr<ColliderRec>> colliders;
    std::vector<int32_t> freeColliders;
    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<int32_t> freeBodies;
    std::vector<std::unique_ptr<JointRec>> joints;
    std::vector<int32_t> freeJoints;

    CubeIndex cubes;
    std::unique_ptr<CubeProxies> proxies;  // made and dropped with `world`
    DebrisSolver debris;                   // Rigidbody::slot_ is the index of a loose cube's body
    ContactPairs contacts{*this};
    std::unique_ptr<Mover> mover;

    // Changes seen through the scene hooks, applied before the next step or query.
    std::vector<std::pair<Transform*, ObjectId>> stale;
    std::vector<std::pair<GameObject*, ObjectId>> relayered;
    std::vector<std::pair<Transform*, ObjectId>> staleWork;  // the lists being applied (Flush)
    std::vector<std::pair<GameObject*, ObjectId>> relayeredWork;
    bool writing = false;  // physics itself is moving nodes
    // Owners of loose cubes that woke while a notice waited on them (Rigidbody::NotifyWhenAwake),
    // handed their notices at the end of what woke them.
    std::vector<Rigidbody*> wakeNotices;
    bool deliveringWakes = false;
    // Bumped when Bullet's static objects change (the loose cubes keep lists of those near them);
    // the grid's cubes are asked afresh at every step and change it not.
    uint32_t staticVersion = 1;

    // ---- registration
    void AddCollider(Collider* c);
    // `exits`: false when the collider only moves between the static world and a body, which
    // is no exit for anybody touching it.
    void RemoveCollider(Collider* c, bool exits = true);
    void RefreshCollider(Collider* c);
    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void AddJoint(FixedJoint* j);
    void RemoveJoint(FixedJoint* j);

    // ---- helpers
    int32_t NewColliderRec();
    void FreeColliderRec(int32_t id);
    std::unique_ptr<btCollisionShape> MakeShape(ColliderRec& rec, const glm::vec3& scale, bool convexOnly);
    void PlaceStatic(ColliderRec& rec);
    btTransform ColliderWorld(const Collider* c) const;  // shape placement (centre included)
    static btTransform NodePose(const Transform* t);
    bool IsCubeCandidate(const Collider* c) const;
    void InsertCube(Collider* c);
    void BuildBody(BodyRec& b);
    void SyncBodyParams(BodyRec& b);
    void Flush();
    void ApplyStale(Transform* t);
    void ApplyLayer(GameObject* go);
    void WriteNode(Transform* t, const glm::vec3& p, const glm::quat& q);
    void DeliverWakeNotices();

    // ---- what the parts ask
    Collider* ColliderOf(const btCollisionObject* o, int childIndex) const override;
    Rigidbody* BodyOf(const Collider* c) const override;
    glm::vec3 PointVelocity(const btCollisionObject* o, const btVector3& p) const override;

    // ---- stepping
    void Step(float dt);
    void MaterialiseNearMovers();
    void StepDebris(float dt);
    void CheckJoints(float dt);
    void Interpolate();

    // ---- debris path
    bool DebrisEligible(Rigidbody* rb, Collider*& box) const;
    void RemoveDebris(int32_t slot, bool wake = true);
    // A resting cube of the static world left (or moved, or changed layer): the loose cubes
    // asleep on it must notice.
    void WakeAboveCube(int32_t cube, const Collider* c);

    // ---- character mover
    uint32_t MoveController(CharacterController& cc, const glm::vec3& displacement);
};

// The live physics world, or null (the hooks from the scene land here).
PhysicsInternals* ActivePhysics();

}  // namespace br
