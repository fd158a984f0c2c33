#pragma once
// The physics world's own state, shared by the physics sources only (never included by users).
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CubeIndex.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace br {

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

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

struct Debris {
    Rigidbody* rb = nullptr;
    Collider* box = nullptr;
    glm::vec3 half{0.05f};
    glm::vec3 pos{0.0f}, vel{0.0f}, angVel{0.0f}, force{0.0f}, torque{0.0f};
    glm::quat rot{1, 0, 0, 0};
    glm::mat3 R{1.0f};  // rot as a matrix, kept for the neighbours' contact tests
    glm::vec3 prevPos{0.0f};
    glm::quat prevRot{1, 0, 0, 0};
    float invMass = 1.0f, invInertia = 1.0f;
    float friction = 0.6f;
    uint16_t still = 0;
    bool asleep = false;
    uint8_t layer = 0;
    float spinReach = 0.0f;  // how fast a corner can move through spin
    // Static objects near the cube, kept while it stays inside candLo..candHi.
    uint32_t candVersion = 0;
    glm::vec3 candLo{0.0f}, candHi{-1.0f};
    std::vector<const btCollisionObject*> cand;
};

struct JointRec {
    FixedJoint* joint = nullptr;
    std::unique_ptr<btFixedConstraint> constraint;
    btJointFeedback feedback;
    int32_t bodyA = -1, bodyB = -1;
};

struct PairKey {
    uint64_t a, b;
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    size_t operator()(const PairKey& k) const { return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ULL ^ k.b); }
};
struct PairState {
    Ref<Collider> a, b;
    bool trigger = false;
    bool entered = false;   // its enter callback is queued
    uint64_t seen = 0;      // the step that last found it touching
    std::vector<ContactPoint> points;  // contact pairs: points seen from a
    glm::vec3 relVel{0.0f};            // velocity of a relative to b
};
struct PendingEvent {
    PairState pair;
    bool enter;
};

struct PhysicsInternals {
    explicit PhysicsInternals(PhysicsWorld& owner);
    ~PhysicsInternals();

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
    std::vector<Debris> debris;  // packed; Rigidbody::slot_ is the index
    std::vector<std::unique_ptr<JointRec>> joints;
    std::vector<int32_t> freeJoints;

    CubeIndex cubes;
    std::vector<std::unique_ptr<btBoxShape>> cubeShapes;  // one per cube size
    std::vector<std::unique_ptr<btCollisionObject>> proxies;
    std::vector<std::unique_ptr<ObjInfo>> proxyInfo;
    std::vector<uint32_t> proxyUsed;
    std::vector<int32_t> proxyCube;
    std::vector<int32_t> freeProxies;
    std::vector<int32_t> liveProxies;
    uint32_t epoch = 1;

    // Changes seen through the scene hooks, applied before the next step or query.
    std::vector<std::pair<Transform*, ObjectId>> stale;
    std::vector<std::pair<GameObject*, ObjectId>> relayered;
    bool writing = false;  // physics itself is moving nodes
    bool unloading = false;
    uint32_t staticVersion = 1;

    std::unordered_map<PairKey, PairState, PairKeyHash> pairs;
    uint64_t pairStep = 0;
    // Pairs per collider, so a collider in none leaves without a search through them all.
    std::unordered_map<const Collider*, uint32_t> pairCount;
    void CountPair(const PairState& s, int d);
    std::vector<PendingEvent> pending;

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
    Collider* ColliderOf(const btCollisionObject* o, int childIndex) const;
    Rigidbody* BodyOf(const Collider* c) const;

    // ---- cubes near moving things become Bullet objects for a while
    void Materialise(const glm::vec3& lo, const glm::vec3& hi, int layer);
    void MaterialiseNearMovers();
    void ReleaseProxies();
    void DropProxy(int32_t cube);

    // ---- stepping
    void Step(float dt);
    void StepDebris(float dt);
    void DebrisContacts(Debris& d, float dt, struct DebrisContact* out, int& n);
    void BoxAgainstBox(const Debris& d, const glm::vec3* corners, const glm::vec3& center, const glm::mat3& rot,
                       const glm::vec3& half, const glm::vec3* otherCorners, float spec, struct DebrisContact* out,
                       int& n);
    static bool Separated(const Debris& a, const Debris& b, float dt);
    static uint64_t DebrisCellKey(const glm::ivec3& cell);
    void FindDebrisPairs();
    // Per loose cube, rebuilt each step (indexed like `debris`).
    std::vector<glm::vec4> debrisSpheres;  // centre and reach (size and this step's motion) at the start of the step
    std::vector<glm::vec3> debrisPred;     // velocity before contacts: cubes falling together never meet
    std::vector<float> debrisSpin;         // spin reach at the start of the step
    std::vector<uint8_t> debrisMixed;      // met something this step: no longer moves as predicted
    std::vector<std::array<glm::vec3, 8>> debrisCorners;  // world corners, kept current through the step
    std::vector<int32_t> debrisNbStart, debrisNb;  // each awake cube's neighbours, found once per pair
    // Scratch for the pair search: cubes sorted by cell, cells in an open-addressing table.
    std::vector<int32_t> debrisCellTable, debrisCellStart, debrisCellAwake, debrisCellOf, debrisOrder;
    std::vector<glm::ivec3> debrisCellCoord;
    std::vector<uint64_t> debrisCellKeys;
    std::vector<glm::vec4> debrisSorted;
    std::vector<std::pair<int32_t, int32_t>> debrisPairs;
    uint32_t debrisLayerMasks[32] = {};
    std::vector<glm::vec4> wakeAround;  // centre and radius
    void CheckJoints(float dt);
    void CollectPairs();
    void Deliver(const PendingEvent& e);
    void QueueExitsFor(const Collider* c);
    void FlushExitsFor(const Collider* c);
    void Interpolate();

    // ---- debris path
    bool DebrisEligible(Rigidbody* rb, Collider*& box) const;
    void RemoveDebris(int32_t slot);
    // A resting cube of the static world left (or moved, or changed layer): the loose cubes
    // asleep on it must notice.
    void WakeAboveCube(int32_t cube, const Collider* c);

    // ---- character mover
    uint32_t MoveController(CharacterController& cc, const glm::vec3& displacement);
};

// The live physics world, or null (the hooks from the scene land here).
PhysicsInternals* ActivePhysics();

}  // namespace br
