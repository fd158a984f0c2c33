/*
 * Ties the scene to Bullet, the cube grid and the debris solver. A collider ends up as a grid
 * cube, a Bullet object of its own, a child of a body's compound or the box of a loose cube. Scene
 * hooks only queue moved and relayered nodes; Flush applies them before a step, a query or a
 * controller move. Step then moves loose cubes, runs Bullet, checks joints, writes poses back to
 * nodes and reports contacts last. Interpolate later smooths the nodes between steps.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Internals.h"
#include "engine/scene/Scene.h"

namespace br {

namespace {
// The scene hooks are plain functions with no context, so they find the world through this. The
// constructor sets it and the destructor clears it, unless a newer world has taken over.
PhysicsInternals* g_active = nullptr;

// What can move by itself or be carried. A trigger counts only while it rides on a body, so a
// fixed trigger never pairs with static things.
bool Moves(const ObjInfo& i) {
    return i.kind == ObjKind::Body || i.kind == ObjKind::Controller || (i.kind == ObjKind::Trigger && i.body >= 0);
}
bool Dynamic(const ObjInfo& i) { return i.kind == ObjKind::Body && !i.kinematic; }

// The collision matrix and the rules of who meets whom, asked when Bullet finds a new pair.
bool PairWanted(const ObjInfo& a, const ObjInfo& b) {
    // A trigger riding on a body does not meet that body. The first test matters, because objects
    // without a body all carry -1 and would otherwise look alike.
    if (a.body >= 0 && a.body == b.body) return false;
    if (!Moves(a) && !Moves(b)) return false;
    const bool trigger = a.kind == ObjKind::Trigger || b.kind == ObjKind::Trigger;
    // Without a trigger one side must be a dynamic body. Two kinematic bodies do not pair, nor
    // does a controller with a static wall; the mover's sweeps handle that.
    if (!trigger && !Dynamic(a) && !Dynamic(b)) return false;
    if (!a.go || !b.go) return false;
    return Layers::Collide(a.go->layer(), b.go->layer());
}

// Reads each object's ObjInfo through its user pointer and refuses objects that have none. The
// pointer must therefore be set before an object is added to the world.
struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        auto* ia = static_cast<const ObjInfo*>(a->getUserPointer());
        auto* ib = static_cast<const ObjInfo*>(b->getUserPointer());
        return ia && ib && PairWanted(*ia, *ib);
    }
};

// Only queues the node. The id goes with the pointer because the node may die before Flush reaches
// it, and then the pointer must not be followed.
void OnStale(Transform* t) {
    if (g_active && !g_active->writing) g_active->stale.emplace_back(t, t->gameObject()->Id());
}
void OnLayer(GameObject* go) {
    if (g_active) g_active->relayered.emplace_back(go, go->Id());
}

// Mirrored scales count as their size and a flat axis keeps a tiny thickness: (-2, 1, 0) gives (2,
// 1, 0.000001).
glm::vec3 AbsScale(const Transform* t) { return glm::max(glm::abs(t->lossyScale()), glm::vec3(1e-6f)); }

}  // namespace

PhysicsInternals* ActivePhysics() { return g_active; }

// ---- the module ---------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<PhysicsInternals>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::SetGravity(const glm::vec3& g) {
    impl_->gravity = g;
    impl_->debris.gravity = g;
    impl_->world->setGravity(ToBt(g));
    // Bullet's world passes new gravity on to active bodies only, so sleeping ones are given it
    // here and have it when they wake.
    for (auto& b : impl_->bodies)
        if (b && b->body && b->rb->useGravity) b->body->setGravity(ToBt(g));
}

size_t PhysicsWorld::BulletObjectCount() const { return static_cast<size_t>(impl_->world->getNumCollisionObjects()); }
size_t PhysicsWorld::CubeCount() const { return impl_->cubes.count(); }
size_t PhysicsWorld::CubeIndexBytes() const { return impl_->cubes.bytes(); }
size_t PhysicsWorld::DebrisCount() const { return impl_->debris.size(); }
size_t PhysicsWorld::AwakeDebrisCount() const { return impl_->debris.AwakeCount(); }

void PhysicsWorld::OnFixedStep(float dt) { impl_->Step(dt); }

void PhysicsWorld::OnPhase(FramePhase phase) {
    if (phase == FramePhase::Render) impl_->Interpolate();
}

void PhysicsWorld::OnSceneUnload(Scene&) {
    // The scene's colliders leave one by one as it dies; no callbacks into a dying scene.
    impl_->contacts.Clear();
}

// ---- internals: set-up ----------------------------------------------------------------

PhysicsInternals::PhysicsInternals(PhysicsWorld& o) : owner(o) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(ToBt(gravity));
    // Static objects are moved by hand and their bounds updated then; only awake ones each step.
    world->setForceUpdateAllAabbs(false);
    filter = std::make_unique<LayerFilter>();
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    // Only a starting value: Flush sets the count anew from the bodies before each step.
    world->getSolverInfo().m_numIterations = 6;
    proxies = std::make_unique<CubeProxies>(*world, cubes);
    wakeNotices.reserve(1024);  // a heap that wakes lists its cubes without allocating in play
    mover = std::make_unique<Mover>(*world, *proxies, *this,
                                    [this](Transform* t, const glm::vec3& p, const glm::quat& q) { WriteNode(t, p, q); });
    debris.gravity = gravity;
    g_active = this;
    Transform::staleHook = &OnStale;
    GameObject::layerChangedHook = &OnLayer;
}

PhysicsInternals::~PhysicsInternals() {
    // If another world has been made since, the hooks belong to it and must stay.
    if (g_active == this) {
        g_active = nullptr;
        Transform::staleHook = nullptr;
        GameObject::layerChangedHook = nullptr;
    }
    // Constraints point to bodies, so they leave the world before the bodies do.
    for (auto& j : joints)
        if (j && j->constraint) world->removeConstraint(j->constraint.get());
    for (auto& b : bodies)
        if (b && b->body) world->removeRigidBody(b->body.get());
    for (auto& c : colliders)
        if (c && c->object) world->removeCollisionObject(c->object.get());
    // The mover holds a reference to the proxies, and the proxies one to the world, so they go in
    // that order.
    mover.reset();
    proxies.reset();
    // Components that outlive the module must not point into it.
    for (auto& c : colliders)
        if (c && c->c) c->c->record_ = -1;
    for (auto& b : bodies)
        if (b && b->rb) {
            b->rb->path_ = 0;
            b->rb->slot_ = -1;
        }
    for (auto& d : debris.bodies()) {
        d.rb->path_ = 0;
        d.rb->slot_ = -1;
        d.rb->wakeNotice_ = nullptr;  // nobody is left to wake it
    }
    for (auto& j : joints)
        if (j && j->joint) j->joint->slot_ = -1;
    // The world goes while the dispatcher, broadphase, solver and filter it points to are still
    // alive.
    world.reset();
}

// Ids are slots and freed ones are used again. Each record has its own heap block, so its address
// holds while the list grows; Bullet objects keep a pointer to the `info` inside it.
int32_t PhysicsInternals::NewColliderRec() {
    if (!freeColliders.empty()) {
        int32_t id = freeColliders.back();
        freeColliders.pop_back();
        colliders[id] = std::make_unique<ColliderRec>();
        return id;
    }
    colliders.push_back(std::make_unique<ColliderRec>());
    return static_cast<int32_t>(colliders.size() - 1);
}

// The caller must already have taken the record's object out of Bullet's world. References to the
// record are dead after this, and the id may go to the next collider.
void PhysicsInternals::FreeColliderRec(int32_t id) {
    colliders[id].reset();
    freeColliders.push_back(id);
}

btTransform PhysicsInternals::NodePose(const Transform* t) {
    return btTransform(ToBt(t->rotation()), ToBt(t->position()));
}

// Where the collider's shape sits in the world: its node's placement with the centre offset.
static btTransform ShapePoseFromNode(const Collider* c) {
    // Bullet transforms hold no scale, so the centre goes through the node's full matrix and the
    // scale is left to MakeShape. A centre of (0, 1, 0) on an unrotated node at the origin with
    // scale 2 lands at (0, 2, 0). A controller stays upright and takes its centre unscaled.
    const Transform* t = c->transform();
    if (auto* cc = dynamic_cast<const CharacterController*>(c))
        return btTransform(btQuaternion::getIdentity(), ToBt(t->position() + cc->center));
    const glm::vec3 p = glm::vec3(t->localToWorldMatrix() * glm::vec4(c->center, 1.0f));
    return btTransform(ToBt(t->rotation()), ToBt(p));
}

// Asks whichever store holds the collider for its simulated placement. The node is used only when
// none has one, such as a collider not in the world or a body not yet built.
btTransform PhysicsInternals::ColliderWorld(const Collider* c) const {
    if (c->cube_ >= 0) {
        const auto& e = cubes.entry(c->cube_);
        return btTransform(ToBt(cubes.rotation(e)), ToBt(e.center));
    }
    if (c->record_ < 0) return ShapePoseFromNode(c);
    const ColliderRec& rec = *colliders[c->record_];
    if (rec.object) return rec.object->getWorldTransform();
    if (rec.body >= 0 && bodies[rec.body]->body) return bodies[rec.body]->body->getWorldTransform() * rec.local;
    if (rec.debrisBody) {
        const DebrisSolver::Body& d = debris.body(rec.debrisBody->slot_);
        return btTransform(ToBt(d.rot), ToBt(d.pos));
    }
    return ShapePoseFromNode(c);
}

std::unique_ptr<btCollisionShape> PhysicsInternals::MakeShape(ColliderRec& rec, const glm::vec3& s, bool convexOnly) {
    Collider* c = rec.c;
    // The scale is built into the shape. ApplyStale compares this record of it with the node's
    // scale to see when a new shape is needed.
    rec.scale = s;
    if (auto* cc = dynamic_cast<CharacterController*>(c)) {
        const float r = std::max(cc->radius, 1e-3f);
        return std::make_unique<btCapsuleShape>(r, std::max(cc->height - 2 * r, 0.0f));
    }
    switch (c->shapeType()) {
        case ColliderShape::Box: {
            const glm::vec3 h = glm::max(static_cast<BoxCollider*>(c)->size * 0.5f * s, glm::vec3(1e-4f));
            auto box = std::make_unique<btBoxShape>(ToBt(h));
            // The margin shrinks with the box: a smallest half size of 0.1 gives 0.02, while from
            // 0.2 up it stays at 0.04. The box's outer size does not change with it.
            box->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
            return box;
        }
        case ColliderShape::Sphere:
            // A sphere cannot be stretched, so the largest axis scale counts: radius 0.5 under
            // scale (1, 2, 1) becomes 1.0.
            return std::make_unique<btSphereShape>(
                std::max(static_cast<SphereCollider*>(c)->radius * std::max({s.x, s.y, s.z}), 1e-4f));
        case ColliderShape::Capsule: {
            auto* cap = static_cast<CapsuleCollider*>(c);
            const int axis = std::clamp(cap->direction, 0, 2);
            // The two axes across the capsule share one radius, so the larger scale wins. With
            // direction 1, radius 0.5, height 2 and scale (1, 3, 2) the radius is 1 and the
            // cylinder 6 - 2 = 4 long. A height below two radii leaves a sphere.
            const float side = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            const float r = std::max(cap->radius * side, 1e-4f);
            const float cyl = std::max(cap->height * s[axis] - 2 * r, 0.0f);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
            return std::make_unique<btCapsuleShape>(r, cyl);
        }
        case ColliderShape::Mesh: {
            auto* mc = static_cast<MeshCollider*>(c);
            const auto& mesh = mc->mesh();
            if (!mesh || mesh->vertices.empty() || mesh->indices.size() < 3) {
                // Nothing to collide with yet: a speck keeps the bookkeeping uniform.
                return std::make_unique<btSphereShape>(1e-4f);
            }
            // Colliders on bodies and triggers come here with convexOnly set and get the hull of
            // their mesh, because Bullet's triangle mesh shape is meant for things that stand
            // still.
            if (convexOnly || mc->convex) {
                auto hull = std::make_unique<btConvexHullShape>();
                // The points are added without updating the bounds each time; one recalculation
                // after the loop covers them all.
                for (const glm::vec3& v : mesh->vertices) hull->addPoint(ToBt(v * s), false);
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                hull->initializePolyhedralFeatures();
                hull->setMargin(0.01f);
                return hull;
            }
            // Bullet reads these arrays in place and copies nothing, so they are kept in the
            // record and must live as long as the shape.
            rec.meshVerts.clear();
            rec.meshVerts.reserve(mesh->vertices.size() * 3);
            for (const glm::vec3& v : mesh->vertices) {
                rec.meshVerts.push_back(v.x * s.x);
                rec.meshVerts.push_back(v.y * s.y);
                rec.meshVerts.push_back(v.z * s.z);
            }
            // Left-over indices that make no full triangle are cut off: 7 indices become 6.
            rec.meshIdx.assign(mesh->indices.begin(), mesh->indices.begin() + (mesh->indices.size() / 3) * 3);
            rec.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(rec.meshIdx.size() / 3), rec.meshIdx.data(), 3 * static_cast<int>(sizeof(int)),
                static_cast<int>(mesh->vertices.size()), rec.meshVerts.data(), 3 * static_cast<int>(sizeof(btScalar)));
            return std::make_unique<btBvhTriangleMeshShape>(rec.meshArray.get(), true);
        }
    }
    return std::make_unique<btSphereShape>(1e-4f);
}

void PhysicsInternals::PlaceStatic(ColliderRec& rec) {
    rec.object->setWorldTransform(ShapePoseFromNode(rec.c));
    rec.object->setInterpolationWorldTransform(rec.object->getWorldTransform());
    // During registration the object is not in the broadphase yet, so there are no bounds to
    // update; adding it to the world sets them.
    if (rec.object->getBroadphaseHandle()) world->updateSingleAabb(rec.object.get());
}

// Grid cubes have no record and so no body. A loose cube's box and a body's collider lead back to
// their Rigidbody by different fields.
Rigidbody* PhysicsInternals::BodyOf(const Collider* c) const {
    if (c->record_ < 0) return nullptr;
    const ColliderRec& rec = *colliders[c->record_];
    if (rec.debrisBody) return rec.debrisBody;
    if (rec.body >= 0) return bodies[rec.body]->rb;
    return nullptr;
}

Collider* PhysicsInternals::ColliderOf(const btCollisionObject* o, int childIndex) const {
    auto* info = static_cast<const ObjInfo*>(o->getUserPointer());
    if (!info) return nullptr;
    if (info->kind != ObjKind::Body) return info->collider;
    const BodyRec& b = *bodies[info->body];
    if (b.solids.empty()) return nullptr;
    // Child numbers match `solids` because BuildBody adds the shapes in that order. An index that
    // fits no child, such as -1, falls back to the first collider.
    if (childIndex < 0 || childIndex >= static_cast<int>(b.solids.size())) childIndex = 0;
    return colliders[b.solids[childIndex]]->c;
}

// Decides whether a box without a body goes into the grid. Each edge is measured after scaling,
// and one exactly at the limit still fits.
bool PhysicsInternals::IsCubeCandidate(const Collider* c) const {
    if (c->shapeType() != ColliderShape::Box || c->isTrigger) return false;
    const glm::vec3 ext = static_cast<const BoxCollider*>(c)->size * AbsScale(c->transform());
    return ext.x <= owner.cubeMaxSize && ext.y <= owner.cubeMaxSize && ext.z <= owner.cubeMaxSize;
}

void PhysicsInternals::InsertCube(Collider* c) {
    const Transform* t = c->transform();
    const glm::vec3 h = glm::max(static_cast<BoxCollider*>(c)->size * 0.5f * AbsScale(t), glm::vec3(1e-4f));
    const glm::vec3 p = glm::vec3(t->localToWorldMatrix() * glm::vec4(c->center, 1.0f));
    // A collider in the world has either a grid index in cube_ or a record in record_, not both;
    // the other methods choose their path by testing cube_ first.
    c->cube_ = cubes.Insert(c, p, t->rotation(), h, c->gameObject()->layer());
}

// ---- registration -------------------------------------------------------------------------

void PhysicsInternals::AddCollider(Collider* c) {
    // Calling this for a collider already in the world does nothing. Otherwise it takes the first
    // path that fits: child or trigger of a body, cube of the grid, or an object of its own.
    if (c->inWorld() || !c->isActiveAndEnabled() || c->gameObject()->IsBeingDestroyed()) return;
    auto* cc = dynamic_cast<CharacterController*>(c);
    Rigidbody* rb = cc ? nullptr : c->attachedRigidbody();
    if (rb && rb->path_ == 2) {
        // A second collider on a loose cube: it leaves the debris path.
        RemoveBody(rb);
        // AddBody gathers the body's colliders and registers them itself, so nothing is left to do
        // here.
        AddBody(rb);
        return;
    }
    if (rb) {
        BodyRec& b = *bodies[rb->slot_];
        const int32_t id = NewColliderRec();
        ColliderRec& rec = *colliders[id];
        rec.c = c;
        rec.body = rb->slot_;
        rec.info = ObjInfo{ObjKind::Trigger, true, c->gameObject(), c, rb->slot_, -1};
        c->record_ = id;
        // Each AddWatch is matched by one RemoveWatch when the collider or its body leaves.
        // Reading the matrix on the next line arms the stale hook for the next move.
        c->transform()->AddWatch();
        c->transform()->localToWorldMatrix();
        const btTransform bodyPose = b.body ? b.body->getWorldTransform() : NodePose(rb->transform());
        // Stores the shape's placement as seen from the body: a body at (5, 0, 0) and a shape at
        // (5, 1, 0), both unrotated, give (0, 1, 0). Multiplying by the body's pose later brings
        // it back to the world.
        rec.local = bodyPose.inverse() * ShapePoseFromNode(c);
        if (c->isTrigger) {
            rec.shape = MakeShape(rec, AbsScale(c->transform()), true);
            rec.object = std::make_unique<btCollisionObject>();
            rec.object->setCollisionShape(rec.shape.get());
            rec.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                          btCollisionObject::CF_KINEMATIC_OBJECT);
            // World bounds are refreshed each step only for active objects. A riding trigger is
            // moved by hand every step, so it must not fall asleep.
            rec.object->setActivationState(DISABLE_DEACTIVATION);
            rec.object->setUserPointer(&rec.info);
            rec.object->setWorldTransform(bodyPose * rec.local);
            world->addCollisionObject(rec.object.get());
            b.triggers.push_back(id);
        } else {
            // A solid gets no object and no shape yet. BuildBody makes the shape and puts it in
            // the compound when the dirty flag is next looked at.
            b.solids.push_back(id);
            b.shapeDirty = true;
        }
        return;
    }
    // Comes after the body check, so only boxes without a body reach the grid. Such a cube has no
    // Bullet object except while a proxy stands in for it near something that moves.
    if (!cc && IsCubeCandidate(c)) {
        c->transform()->AddWatch();
        InsertCube(c);
        return;
    }
    const int32_t id = NewColliderRec();
    ColliderRec& rec = *colliders[id];
    rec.c = c;
    c->record_ = id;
    c->transform()->AddWatch();
    rec.shape = MakeShape(rec, AbsScale(c->transform()), c->isTrigger);
    rec.object = std::make_unique<btCollisionObject>();
    rec.object->setCollisionShape(rec.shape.get());
    rec.info = ObjInfo{cc ? ObjKind::Controller : (c->isTrigger ? ObjKind::Trigger : ObjKind::Static), cc != nullptr,
                       c->gameObject(), c, -1, -1};
    // Must be set before the object is added to the world, because the pair filter reads it as
    // soon as pairs are looked for.
    rec.object->setUserPointer(&rec.info);
    rec.object->setFriction(CombineMaterial(c->material.dynamicFriction));
    rec.object->setRestitution(CombineMaterial(c->material.bounciness));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (cc) flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    if (c->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (cc && !cc->detectCollisions) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    rec.object->setCollisionFlags(flags);
    // Static objects sleep: their bounds are updated by hand when they move.
    rec.object->setActivationState(cc ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    PlaceStatic(rec);
    world->addCollisionObject(rec.object.get());
    // The loose cubes keep lists of nearby static objects, and this makes them out of date.
    // Controllers are not static, so they leave the count alone.
    if (!cc) ++staticVersion;
}

void PhysicsInternals::WakeAboveCube(int32_t cube, const Collider* c) {
    if (debris.size() == 0) return;
    const glm::vec3 h = static_cast<const BoxCollider*>(c)->size * 0.5f * AbsScale(c->transform());
    // The radius is the cube's whole diagonal plus a little: a unit cube has a half diagonal of
    // 0.866, so the reach is about 1.78. Must be called while the grid still holds the cube at its
    // old place.
    debris.WakeAround(cubes.entry(cube).center, 2.0f * glm::length(h) + 0.05f);
}

void PhysicsInternals::RemoveCollider(Collider* c, bool exits) {
    if (!c->inWorld()) return;
    // The exits are queued while the collider is still registered, before its index or record is
    // given up.
    if (exits) contacts.QueueExitsFor(c);
    c->transform()->RemoveWatch();
    if (c->cube_ >= 0) {
        // The order matters: waking needs the cube's entry, and the proxy is dropped by an index
        // that Remove then gives up.
        WakeAboveCube(c->cube_, c);
        proxies->Drop(c->cube_);
        cubes.Remove(c->cube_);
        c->cube_ = -1;
        return;
    }
    const int32_t id = c->record_;
    ColliderRec& rec = *colliders[id];
    c->record_ = -1;
    if (rec.debrisBody) {
        Rigidbody* rb = rec.debrisBody;
        // The record goes first and record_ is already -1, so RemoveBody below neither frees it
        // again nor takes off the watch a second time.
        FreeColliderRec(id);
        // The body goes on without its box: on the general path, where an empty body may live.
        if (rb->path_ == 2) {
            RemoveBody(rb);
            AddBody(rb);
        }
        return;
    }
    if (rec.body >= 0 && bodies[rec.body]) {
        BodyRec& b = *bodies[rec.body];
        // The compound still points to the shape that goes with this record, so the body is marked
        // for rebuilding. Flush does that before the next step or query.
        if (std::erase(b.solids, id)) b.shapeDirty = true;
        std::erase(b.triggers, id);
    }
    if (rec.object) {
        world->removeCollisionObject(rec.object.get());
        if (rec.info.kind == ObjKind::Static) ++staticVersion;
    }
    FreeColliderRec(id);
}

// Brings a collider's changed size, material, trigger flag or placement into whichever store holds
// it. When the change means a different kind of storage, it is removed and added again.
void PhysicsInternals::RefreshCollider(Collider* c) {
    if (!c->inWorld()) return;
    if (c->cube_ >= 0) {
        // The box grew past the limit or became a trigger, so the grid can no longer hold it.
        if (!IsCubeCandidate(c)) {
            RemoveCollider(c);
            AddCollider(c);
            return;
        }
        // Cubes asleep on the old place are woken before the entry moves, since the reach is taken
        // around the entry's centre.
        WakeAboveCube(c->cube_, c);
        proxies->Drop(c->cube_);
        const Transform* t = c->transform();
        const glm::vec3 h = glm::max(static_cast<BoxCollider*>(c)->size * 0.5f * AbsScale(t), glm::vec3(1e-4f));
        cubes.Move(c->cube_, glm::vec3(t->localToWorldMatrix() * glm::vec4(c->center, 1.0f)), t->rotation(), h);
        cubes.SetLayer(c->cube_, c->gameObject()->layer());
        return;
    }
    ColliderRec& rec = *colliders[c->record_];
    if (rec.debrisBody) {
        // A loose cube has no Bullet shape to replace; its size and friction are written straight
        // into the solver's body.
        DebrisSolver::Body& d = debris.body(rec.debrisBody->slot_);
        d.half = glm::max(static_cast<BoxCollider*>(c)->size * 0.5f * AbsScale(c->transform()), glm::vec3(1e-4f));
        d.friction = c->material.dynamicFriction;
        debris.Refit(rec.debrisBody->slot_);
        return;
    }
    // A body's colliders are all listed as its triggers for queries; a real trigger among them
    // is the one with an object of its own.
    const bool wasTrigger = rec.body >= 0 ? rec.object != nullptr : rec.info.kind == ObjKind::Trigger;
    const bool isController = rec.info.kind == ObjKind::Controller;
    if (rec.body >= 0) {
        // On a body a solid is a child of the compound while a trigger has its own object, so
        // switching means registering afresh.
        if (wasTrigger != c->isTrigger) {
            RemoveCollider(c);
            AddCollider(c);
            return;
        }
        BodyRec& b = *bodies[rec.body];
        const btTransform bodyPose = b.body ? b.body->getWorldTransform() : NodePose(b.rb->transform());
        rec.local = bodyPose.inverse() * ShapePoseFromNode(c);
        if (!c->isTrigger) {
            // BuildBody makes the new shape and takes the material, so a solid needs nothing more
            // here.
            b.shapeDirty = true;
            return;
        }
    } else if (!isController && (wasTrigger != c->isTrigger || IsCubeCandidate(c))) {
        // The trigger flag changed, or the box now fits the grid, so the choice of storage is made
        // again from the start.
        RemoveCollider(c);
        AddCollider(c);
        return;
    }
    // Same kind of object, new shape: the pairs stay, their cached contacts are dropped.
    auto shape = MakeShape(rec, AbsScale(c->transform()), c->isTrigger || rec.body >= 0);
    // The object takes the new shape before the move below frees the old one, so it is not left
    // pointing at freed memory.
    rec.object->setCollisionShape(shape.get());
    rec.shape = std::move(shape);
    rec.object->setFriction(CombineMaterial(c->material.dynamicFriction));
    rec.object->setRestitution(CombineMaterial(c->material.bounciness));
    if (rec.body >= 0) {
        BodyRec& b = *bodies[rec.body];
        const btTransform bodyPose = b.body ? b.body->getWorldTransform() : NodePose(b.rb->transform());
        rec.object->setWorldTransform(bodyPose * rec.local);
        world->updateSingleAabb(rec.object.get());
    } else {
        PlaceStatic(rec);
    }
    if (rec.object->getBroadphaseHandle())
        world->getPairCache()->cleanProxyFromPairs(rec.object->getBroadphaseHandle(), dispatcher.get());
    if (rec.info.kind == ObjKind::Static) ++staticVersion;
}

// Walks from the collider's own node up to the root and takes the first active body. A disabled
// body is passed over, so its colliders go to the next body above.
static Rigidbody* NearestBody(const Collider* c) {
    for (const Transform* t = c->transform(); t; t = t->parent()) {
        for (auto& comp : t->gameObject()->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (rb->isActiveAndEnabled() && !t->gameObject()->IsBeingDestroyed()) return rb;
    }
    return nullptr;
}

// A body may use the debris solver only if it is dynamic, has no joint on it or to it, and owns
// exactly one solid box that is centred on its own node and small enough. `box` is set only when
// the answer is true.
bool PhysicsInternals::DebrisEligible(Rigidbody* rb, Collider*& box) const {
    if (rb->isKinematic || rb->GetComponent<FixedJoint>()) return false;
    std::vector<Collider*> mine;
    for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>())
        if (c->isActiveAndEnabled() && !dynamic_cast<CharacterController*>(c) && NearestBody(c) == rb) mine.push_back(c);
    if (mine.size() != 1 || mine[0]->gameObject() != rb->gameObject() || mine[0]->isTrigger ||
        mine[0]->shapeType() != ColliderShape::Box || mine[0]->center != glm::vec3(0.0f))
        return false;
    const glm::vec3 ext = static_cast<BoxCollider*>(mine[0])->size * AbsScale(rb->transform());
    // The longest scaled edge decides, so a long thin plank is judged by its length.
    if (std::max({ext.x, ext.y, ext.z}) > owner.debrisMaxSize) return false;
    // Joints pointing at the body need it on the general path.
    for (auto& j : joints)
        if (j && j->joint && j->joint->connectedBody.Get() == rb) return false;
    box = mine[0];
    return true;
}

void PhysicsInternals::AddBody(Rigidbody* rb) {
    // path_ tells where a body lives: 0 nowhere, 1 in Bullet, 2 in the debris solver. slot_ is an
    // index into `bodies` or into the solver accordingly.
    if (rb->path_ != 0 || !rb->isActiveAndEnabled() || rb->gameObject()->IsBeingDestroyed()) return;
    std::vector<Collider*> mine;
    for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>())
        if (c->isActiveAndEnabled() && !dynamic_cast<CharacterController*>(c) && NearestBody(c) == rb) mine.push_back(c);
    for (Collider* c : mine) {
        // Leaving the static world for the body is no exit for anybody touching it.
        RemoveCollider(c, false);
        contacts.DropExitsFor(c);
    }
    Collider* box = nullptr;
    if (DebrisEligible(rb, box)) {
        DebrisSolver::Body d;
        d.rb = rb;
        d.box = box;
        d.half = glm::max(static_cast<BoxCollider*>(box)->size * 0.5f * AbsScale(rb->transform()), glm::vec3(1e-4f));
        d.pos = d.prevPos = rb->transform()->position();
        d.rot = d.prevRot = rb->transform()->rotation();
        d.friction = box->material.dynamicFriction;
        rb->path_ = 2;
        rb->slot_ = debris.Add(std::move(d));
        // The box still gets a collider record, without shape or object, so that BodyOf and
        // ColliderWorld can find the loose cube through it.
        const int32_t id = NewColliderRec();
        colliders[id]->c = box;
        colliders[id]->debrisBody = rb;
        box->record_ = id;
        // Box and body share one node and each takes its own watch; RemoveBody takes both off
        // again.
        box->transform()->AddWatch();
        rb->transform()->AddWatch();
        rb->transform()->localToWorldMatrix();
        return;
    }
    int32_t slot;
    if (!freeBodies.empty()) {
        slot = freeBodies.back();
        freeBodies.pop_back();
        bodies[slot] = std::make_unique<BodyRec>();
    } else {
        slot = static_cast<int32_t>(bodies.size());
        bodies.push_back(std::make_unique<BodyRec>());
    }
    BodyRec& b = *bodies[slot];
    b.rb = rb;
    b.info = ObjInfo{ObjKind::Body, rb->isKinematic, rb->gameObject(), nullptr, slot, -1};
    // Set before the colliders are added, because AddCollider finds the body's record through
    // path_ and slot_.
    rb->path_ = 1;
    rb->slot_ = slot;
    rb->transform()->AddWatch();
    for (Collider* c : mine) AddCollider(c);
    BuildBody(b);
}

void PhysicsInternals::RemoveBody(Rigidbody* rb) {
    if (rb->path_ == 0) return;
    rb->transform()->RemoveWatch();
    if (rb->path_ == 2) {
        const int32_t slot = rb->slot_;
        Collider* box = debris.body(slot).box;
        // Position and reach are copied now: RemoveDebris may move another body into this slot,
        // and both are needed at the end.
        const glm::vec3 at = debris.body(slot).pos;
        const float reach = DebrisSolver::WakeReach(debris.body(slot));
        RemoveDebris(slot, false);
        rb->path_ = 0;
        rb->slot_ = -1;
        // Leaving the world ends a wait for it to wake; the owners of those that woke before
        // hear first (this one may be among them, and may be freed soon after).
        DeliverWakeNotices();
        // When this runs inside a notice, the call above returns at once and the outer loop is
        // still walking the list. The entry is therefore blanked and not erased, which would shift
        // those after it.
        std::replace(wakeNotices.begin(), wakeNotices.end(), rb, static_cast<Rigidbody*>(nullptr));
        // The notice is taken out of the body before it is called, so it runs once even if it
        // comes back here.
        if (rb->wakeNotice_) std::exchange(rb->wakeNotice_, nullptr)();
        if (box && box->record_ >= 0) {
            box->transform()->RemoveWatch();
            FreeColliderRec(box->record_);
            box->record_ = -1;
        }
        if (box && box->isActiveAndEnabled()) AddCollider(box);
        // A box that stays is a resting cube where the loose one was: what lies on it still has
        // its support. Otherwise whatever sleeps on it must notice it is gone.
        if (!box || !box->inWorld()) debris.WakeAround(at, reach);
        return;
    }
    const int32_t slot = rb->slot_;
    BodyRec& b = *bodies[slot];
    // A constraint points to both bodies and must go before either does. The joint's record stays
    // without one, and Flush makes a new constraint once the body is back in Bullet.
    for (auto& j : joints)
        if (j && j->constraint && (j->bodyA == slot || j->bodyB == slot)) {
            world->removeConstraint(j->constraint.get());
            j->constraint.reset();
        }
    // The colliders are copied out first, because the records and their lists are freed below
    // while the colliders are still needed.
    std::vector<Collider*> mine;
    for (int32_t id : b.solids) mine.push_back(colliders[id]->c);
    for (int32_t id : b.triggers) mine.push_back(colliders[id]->c);
    // Contacts of the body end with it.
    for (Collider* c : mine) contacts.QueueExitsFor(c);
    if (b.body) world->removeRigidBody(b.body.get());
    rb->path_ = 0;
    rb->slot_ = -1;
    for (Collider* c : mine) {
        ColliderRec& rec = *colliders[c->record_];
        // Only triggers have an object of their own; solids leave the world with the body.
        if (rec.object) world->removeCollisionObject(rec.object.get());
        c->transform()->RemoveWatch();
        FreeColliderRec(c->record_);
        c->record_ = -1;
    }
    bodies[slot].reset();
    freeBodies.push_back(slot);
    // What stays active becomes static again.
    for (Collider* c : mine)
        if (c->isActiveAndEnabled() && !c->gameObject()->IsBeingDestroyed()) AddCollider(c);
}

// Makes the Bullet body, or gives an existing one a new compound, mass and flags. An existing
// btRigidBody is kept, so its velocity and pose survive a rebuild.
void PhysicsInternals::BuildBody(BodyRec& b) {
    Rigidbody* rb = b.rb;
    const btTransform pose = b.body ? b.body->getWorldTransform() : NodePose(rb->transform());
    auto compound = std::make_unique<btCompoundShape>(false);
    float friction = 0.6f, bounce = 0.0f;
    for (size_t i = 0; i < b.solids.size(); ++i) {
        ColliderRec& rec = *colliders[b.solids[i]];
        rec.local = pose.inverse() * ShapePoseFromNode(rec.c);
        rec.shape = MakeShape(rec, AbsScale(rec.c->transform()), true);
        compound->addChildShape(rec.local, rec.shape.get());
        // Bullet keeps one friction and one bounce for the whole body, so the first solid collider
        // speaks for all.
        if (i == 0) {
            friction = rec.c->material.dynamicFriction;
            bounce = rec.c->material.bounciness;
        }
    }
    const bool kinematic = rb->isKinematic;
    // Bullet treats mass 0 as immovable, which suits a kinematic body. A dynamic one gets a small
    // floor so that a mass of 0 does not freeze it.
    const float mass = kinematic ? 0.0f : std::max(rb->mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        // A body without solids has no shape to work out inertia from. A tenth of the mass per
        // axis (1 for a mass of 10) lets it turn; zero would lock its rotation.
        if (b.solids.empty()) inertia = btVector3(1, 1, 1) * (0.1f * mass);
        else compound->calculateLocalInertia(mass, inertia);
    }
    if (!b.body) {
        b.motion = std::make_unique<btDefaultMotionState>(pose);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, b.motion.get(), compound.get(), inertia);
        b.body = std::make_unique<btRigidBody>(ci);
        b.body->setUserPointer(&b.info);
        b.curPos = b.prevPos = ToGlm(pose.getOrigin());
        b.curRot = b.prevRot = ToGlm(pose.getRotation());
    } else {
        // Bullet sorts a body into its collision group when it is added, by its flags and mass. It
        // is taken out here and added again after those have changed.
        world->removeRigidBody(b.body.get());
        b.body->setCollisionShape(compound.get());
        b.body->setMassProps(mass, inertia);
        b.body->updateInertiaTensor();
    }
    // The old compound is freed only now that the body points to the new one.
    b.compound = std::move(compound);
    b.body->setFriction(CombineMaterial(friction));
    b.body->setRestitution(CombineMaterial(bounce));
    b.mass = rb->mass;
    b.kinematic = kinematic;
    b.info.kinematic = kinematic;
    int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags);
    // Forced, because the plain setter refuses to leave DISABLE_DEACTIVATION, the state a body
    // that was kinematic until now is still in.
    b.body->forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    b.body->setDamping(0, 0);  // drag is ours (a Bullet damping of 1 would stop the body dead)
    b.body->setSleepingThresholds(0.05f, 0.1f);
    world->addRigidBody(b.body.get());
    // Adding a body makes Bullet set its gravity. The remembered values are set to ones that
    // should match no setting, so that SyncBodyParams applies gravity and constraints anew.
    b.gravity = -1;
    b.constraints = 0xFFFFFFFF;
    b.shapeDirty = false;
    SyncBodyParams(b);
}

// The Rigidbody's fields can be changed at any time, so each is compared with the value last
// applied and only differences reach Bullet.
void PhysicsInternals::SyncBodyParams(BodyRec& b) {
    Rigidbody* rb = b.rb;
    if ((rb->isKinematic ? 1 : 0) != b.kinematic) {
        // BuildBody calls back into this method, but it has stored the new kinematic state by
        // then, so the second call passes this test.
        BuildBody(b);  // the filter and mass both change
        return;
    }
    if (!rb->isKinematic && rb->mass != b.mass) {
        const float mass = std::max(rb->mass, 1e-4f);
        btVector3 inertia(1, 1, 1);
        if (b.solids.empty()) inertia *= 0.1f * mass;
        else b.compound->calculateLocalInertia(mass, inertia);
        b.body->setMassProps(mass, inertia);
        b.body->updateInertiaTensor();
        // The raw value is remembered, not the one raised to the floor. Otherwise a mass of 0
        // would look changed at every flush.
        b.mass = rb->mass;
    }
    if ((rb->useGravity ? 1 : 0) != b.gravity) {
        b.gravity = rb->useGravity ? 1 : 0;
        int flags = b.body->getFlags();
        if (rb->useGravity) flags &= ~BT_DISABLE_WORLD_GRAVITY;
        else flags |= BT_DISABLE_WORLD_GRAVITY;
        // The flag stops Bullet from handing the body the world's gravity when it is added again
        // or when gravity changes.
        b.body->setFlags(flags);
        b.body->setGravity(rb->useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
    }
    if (rb->constraints != b.constraints) {
        b.constraints = rb->constraints;
        const uint32_t k = rb->constraints;
        // A factor of 0 takes an axis out of the solver: freezing only position Y gives (1, 0, 1).
        b.body->setLinearFactor(btVector3(k & kFreezePositionX ? 0 : 1, k & kFreezePositionY ? 0 : 1, k & kFreezePositionZ ? 0 : 1));
        b.body->setAngularFactor(btVector3(k & kFreezeRotationX ? 0 : 1, k & kFreezeRotationY ? 0 : 1, k & kFreezeRotationZ ? 0 : 1));
    }
}

// ---- changes seen through the hooks ---------------------------------------------------------

void PhysicsInternals::WriteNode(Transform* t, const glm::vec3& p, const glm::quat& q) {
    // While this is set OnStale queues nothing. Otherwise a pose written by physics would come
    // back as a move by the game, wake the body and end its smoothing.
    writing = true;
    t->SetPositionAndRotation(p, q);
    t->localToWorldMatrix();  // re-arms the stale hook
    writing = false;
}

// Carries a node moved by the game into every store that holds one of its components. For a body
// this is a jump to the new place, not a motion over time.
void PhysicsInternals::ApplyStale(Transform* t) {
    GameObject* go = t->gameObject();
    t->localToWorldMatrix();
    for (size_t i = 0; i < go->components().size(); ++i) {
        Component* comp = go->components()[i].get();
        if (auto* rb = dynamic_cast<Rigidbody*>(comp)) {
            if (rb->path_ == 1) {
                BodyRec& b = *bodies[rb->slot_];
                const btTransform pose = NodePose(t);
                if (rb->isKinematic) {
                    // Bullet reads a kinematic body's pose from its motion state at the step, so
                    // the body and the motion state must agree.
                    b.motion->setWorldTransform(pose);
                    b.body->setWorldTransform(pose);
                } else {
                    b.body->setWorldTransform(pose);
                    b.body->setInterpolationWorldTransform(pose);
                    b.motion->setWorldTransform(pose);
                    // A sleeping body may have been moved off its support, so it is woken to fall
                    // or settle.
                    b.body->activate(true);
                }
                world->updateSingleAabb(b.body.get());
                // Both poses are set to the new one, so Interpolate does not draw the body gliding
                // across the jump.
                b.curPos = b.prevPos = ToGlm(pose.getOrigin());
                b.curRot = b.prevRot = ToGlm(pose.getRotation());
                for (int32_t id : b.triggers) {
                    ColliderRec& rec = *colliders[id];
                    rec.object->setWorldTransform(pose * rec.local);
                    world->updateSingleAabb(rec.object.get());
                }
            } else if (rb->path_ == 2) {
                DebrisSolver::Body& d = debris.body(rb->slot_);
                d.pos = d.prevPos = t->position();
                d.rot = d.prevRot = t->rotation();
                // The matrix repeats the rotation and must be renewed whenever `rot` is.
                d.R = glm::mat3_cast(d.rot);
                d.Wake();
            }
            continue;
        }
        auto* c = dynamic_cast<Collider*>(comp);
        if (!c || !c->inWorld()) continue;
        if (c->cube_ >= 0) {
            RefreshCollider(c);
            continue;
        }
        ColliderRec& rec = *colliders[c->record_];
        // The box of a loose cube sits on the body's own node, so the Rigidbody branch has already
        // placed it.
        if (rec.debrisBody) continue;
        // The scale is part of the shape, so a change needs a new one. The small tolerance keeps
        // rounding in a rotated hierarchy from rebuilding shapes.
        if (glm::any(glm::greaterThan(glm::abs(AbsScale(t) - rec.scale), glm::vec3(1e-5f)))) {
            RefreshCollider(c);
            continue;
        }
        if (rec.body >= 0) {
            BodyRec& b = *bodies[rec.body];
            if (c->gameObject() == b.rb->gameObject()) continue;  // moves with the body
            // Both poses come from nodes, so when body and child move together the local placement
            // comes out the same and nothing is rebuilt. The limits are squared: 1e-10 stands for
            // a shift of 1e-5.
            const btTransform bodyPose = NodePose(b.rb->transform());
            const btTransform local = bodyPose.inverse() * ShapePoseFromNode(c);
            if ((local.getOrigin() - rec.local.getOrigin()).length2() > 1e-10f ||
                (local.getRotation() - rec.local.getRotation()).length2() > 1e-10f) {
                rec.local = local;
                if (rec.object) {
                    rec.object->setWorldTransform(bodyPose * local);
                    world->updateSingleAabb(rec.object.get());
                } else {
                    b.shapeDirty = true;
                }
            }
            continue;
        }
        PlaceStatic(rec);
        if (rec.info.kind == ObjKind::Static) ++staticVersion;
    }
}

void PhysicsInternals::ApplyLayer(GameObject* go) {
    for (auto& comp : go->components()) {
        if (auto* c = dynamic_cast<Collider*>(comp.get())) {
            if (c->cube_ >= 0) {
                WakeAboveCube(c->cube_, c);
                cubes.SetLayer(c->cube_, go->layer());
                proxies->Drop(c->cube_);
            } else if (c->record_ >= 0) {
                ColliderRec& rec = *colliders[c->record_];
                // Bullet asks the pair filter only when a pair is found. Refreshing the proxy
                // drops the old pairs and makes it ask again with the new layer.
                if (rec.object && rec.object->getBroadphaseHandle()) world->refreshBroadphaseProxy(rec.object.get());
                if (rec.body >= 0 && bodies[rec.body]->body) world->refreshBroadphaseProxy(bodies[rec.body]->body.get());
            }
        } else if (auto* rb = dynamic_cast<Rigidbody*>(comp.get())) {
            if (rb->path_ == 1 && bodies[rb->slot_]->body) world->refreshBroadphaseProxy(bodies[rb->slot_]->body.get());
            // A loose cube's neighbours read its layer even while it sleeps.
            if (rb->path_ == 2) debris.body(rb->slot_).params.layer = static_cast<uint8_t>(go->layer() & 31);
        }
    }
}

void PhysicsInternals::Flush() {
    // The lists being applied borrow the storage kept in staleWork / relayeredWork and give it
    // back, so steady play allocates nothing (a flush from inside one finds it borrowed and
    // makes its own).
    if (!stale.empty()) {
        // After the swaps `work` holds the notices and `stale` an empty list. Nodes that change
        // while these are applied land there and wait for the next flush.
        std::vector<std::pair<Transform*, ObjectId>> work;
        work.swap(staleWork);
        work.clear();
        work.swap(stale);
        // Sorting by address puts repeats side by side, so a node moved ten times since the last
        // flush is applied once, at its latest place.
        std::sort(work.begin(), work.end(), [](auto& a, auto& b) { return a.first < b.first; });
        work.erase(std::unique(work.begin(), work.end(), [](auto& a, auto& b) { return a.first == b.first; }), work.end());
        for (auto& [t, id] : work)
            if (HandleTable::IsAlive(id)) ApplyStale(t);
        work.clear();
        if (work.capacity() > staleWork.capacity()) work.swap(staleWork);
    }
    if (!relayered.empty()) {
        std::vector<std::pair<GameObject*, ObjectId>> work;
        work.swap(relayeredWork);
        work.clear();
        work.swap(relayered);
        for (auto& [go, id] : work)
            if (HandleTable::IsAlive(id)) ApplyLayer(go);
        work.clear();
        if (work.capacity() > relayeredWork.capacity()) work.swap(relayeredWork);
    }
    int iterations = 1;
    // Runs after the nodes, because applying them can mark a body's shape dirty. Bullet has one
    // iteration count for the whole world, so the largest wins: 6 and 20 give 20, and 80 is cut to
    // 50.
    for (auto& b : bodies) {
        if (!b) continue;
        if (b->shapeDirty) BuildBody(*b);
        else SyncBodyParams(*b);
        iterations = std::max(iterations, b->rb->solverIterations);
    }
    world->getSolverInfo().m_numIterations = std::clamp(iterations, 1, 50);
    // Joints still without a constraint are tried again here. AddJoint may add or remove bodies,
    // so it must not run inside the loop over them.
    for (auto& j : joints)
        if (j && !j->constraint && !j->joint->broken_) AddJoint(j->joint);
    DeliverWakeNotices();  // loose cubes put in place woke
}

// ---- cubes near moving things ------------------------------------------------------------------

void PhysicsInternals::MaterialiseNearMovers() {
    if (cubes.count() == 0) return;
    const float dt = Time::fixedDeltaTime;
    for (auto& b : bodies) {
        if (!b || !b->body || !b->body->isActive()) continue;
        btVector3 lo, hi;
        b->body->getAabb(lo, hi);
        // The reach covers one step's travel plus 0.1: falling at 10 with a step of 0.02 gives 0.3
        // up and down and 0.1 sideways.
        const glm::vec3 reach = glm::abs(ToGlm(b->body->getLinearVelocity())) * dt + glm::vec3(0.1f);
        proxies->Materialise(ToGlm(lo) - reach, ToGlm(hi) + reach, b->rb->gameObject()->layer());
        for (int32_t id : b->triggers) {
            // A riding trigger may stick out beyond its body and have another layer, so the cubes
            // near it are asked for separately.
            colliders[id]->object->getCollisionShape()->getAabb(colliders[id]->object->getWorldTransform(), lo, hi);
            proxies->Materialise(ToGlm(lo) - reach, ToGlm(hi) + reach, colliders[id]->c->gameObject()->layer());
        }
    }
}

// ---- loose cubes ---------------------------------------------------------------------------

void PhysicsInternals::RemoveDebris(int32_t slot, bool wake) {
    // The solver fills the hole with another body and returns the index it came from, or a
    // negative number if none moved. That body's slot_ must follow, and indices held across this
    // call may be wrong.
    const int32_t from = debris.Remove(slot, wake);
    if (from >= 0) debris.body(slot).rb->slot_ = slot;
}

namespace {
// The bodies' settings are read at every step they move in, as on the general path.
void ReadDebrisParams(DebrisSolver::Body& d) {
    const Rigidbody* rb = d.rb;
    DebrisSolver::Params& p = d.params;
    p.mass = rb->mass;
    p.drag = rb->drag;
    p.angularDrag = rb->angularDrag;
    p.useGravity = rb->useGravity;
    p.solverIterations = rb->solverIterations;
    p.constraints = rb->constraints;
    p.layer = static_cast<uint8_t>(rb->gameObject()->layer() & 31);
}
}  // namespace

void PhysicsInternals::StepDebris(float dt) {
    debris.readParams = &ReadDebrisParams;
    debris.Step(dt, DebrisStatics{broadphase.get(), &cubes, staticVersion});
    for (int32_t i : debris.stepped()) {
        const DebrisSolver::Body& d = debris.body(i);
        WriteNode(d.rb->transform(), d.pos, d.rot);
    }
    // Comes after the loop, because a notice may remove bodies and so change the indices the loop
    // reads.
    DeliverWakeNotices();
}

void PhysicsInternals::DeliverWakeNotices() {
    // A notice may wake (or remove) other bodies: the loop reaches those it lists.
    if (deliveringWakes || wakeNotices.empty()) return;
    deliveringWakes = true;
    // Goes by index and reads the size each time, because a notice may add entries and move the
    // list's storage. Entries blanked by RemoveBody are skipped.
    for (size_t i = 0; i < wakeNotices.size(); ++i)
        if (Rigidbody* rb = wakeNotices[i]; rb && rb->wakeNotice_) std::exchange(rb->wakeNotice_, nullptr)();
    wakeNotices.clear();
    deliveringWakes = false;
}

uint32_t PhysicsInternals::MoveController(CharacterController& cc, const glm::vec3& displacement) {
    // The sweeps must see what the game has moved since the last step, so the queued changes go in
    // first. The record is looked at only afterwards.
    Flush();
    if (cc.record_ < 0) return kCollidedNone;
    return mover->Move(cc, *colliders[cc.record_]->object, displacement);
}

// ---- joints ----------------------------------------------------------------------------------

void PhysicsInternals::AddJoint(FixedJoint* j) {
    if (j->broken_) return;
    JointRec* rec = nullptr;
    // A joint keeps its slot from the first try on, even if no constraint can be made yet. Its
    // record must be listed before the bodies are added again below: DebrisEligible reads it to
    // keep the connected body in Bullet.
    if (j->slot_ < 0) {
        int32_t slot;
        if (!freeJoints.empty()) {
            slot = freeJoints.back();
            freeJoints.pop_back();
            joints[slot] = std::make_unique<JointRec>();
        } else {
            slot = static_cast<int32_t>(joints.size());
            joints.push_back(std::make_unique<JointRec>());
        }
        j->slot_ = slot;
        rec = joints[slot].get();
        rec->joint = j;
    } else {
        rec = joints[j->slot_].get();
    }
    if (rec->constraint) return;
    Rigidbody* rb = j->GetComponent<Rigidbody>();
    if (!rb || !rb->isActiveAndEnabled()) return;  // tried again before each step
    // A Bullet constraint needs Bullet bodies. Adding the body again puts it on the general path,
    // because its joint now rules out the debris solver.
    if (rb->path_ == 2) {
        RemoveBody(rb);
        AddBody(rb);
    }
    Rigidbody* other = j->connectedBody.Get();
    if (other && other->path_ == 2) {
        RemoveBody(other);
        AddBody(other);
    }
    if (rb->path_ != 1) return;
    BodyRec& a = *bodies[rb->slot_];
    // A waiting rebuild is done now, so that the frames are taken from the finished body.
    if (a.shapeDirty) BuildBody(a);
    const btTransform poseA = a.body->getWorldTransform();
    btTransform frameA = btTransform::getIdentity();
    if (other && other->path_ == 1) {
        BodyRec& b = *bodies[other->slot_];
        if (b.shapeDirty) BuildBody(b);
        // Keeps the placement the two bodies have at this moment: with A at (3, 0, 0) and B at (1,
        // 0, 0), unrotated, A's place seen from B is (2, 0, 0).
        const btTransform frameB = b.body->getWorldTransform().inverse() * poseA;
        rec->constraint = std::make_unique<btFixedConstraint>(*a.body, *b.body, frameA, frameB);
        rec->bodyB = other->slot_;
    } else {
        // The fixed body stands at the world's origin, so A's pose in the world serves directly as
        // the second frame.
        rec->constraint = std::make_unique<btFixedConstraint>(*a.body, btTypedConstraint::getFixedBody(), frameA, poseA);
        rec->bodyB = -1;
    }
    rec->bodyA = rb->slot_;
    // Bullet keeps this pointer and writes to it at each step. The record has its own heap block,
    // so the address holds when the list grows.
    rec->constraint->setJointFeedback(&rec->feedback);
    rec->constraint->enableFeedback(true);
    // The last argument turns off collisions between the two joined bodies.
    world->addConstraint(rec->constraint.get(), true);
}

void PhysicsInternals::RemoveJoint(FixedJoint* j) {
    if (j->slot_ < 0) return;
    JointRec& rec = *joints[j->slot_];
    if (rec.constraint) world->removeConstraint(rec.constraint.get());
    joints[j->slot_].reset();
    freeJoints.push_back(j->slot_);
    j->slot_ = -1;
}

void PhysicsInternals::CheckJoints(float) {
    for (auto& rec : joints) {
        if (!rec || !rec->constraint) continue;
        FixedJoint* j = rec->joint;
        j->force_ = ToGlm(rec->feedback.m_appliedForceBodyA);
        j->torque_ = ToGlm(rec->feedback.m_appliedTorqueBodyA);
        // Infinite limits, the default, are never passed. Setting broken_ also keeps Flush from
        // making the constraint again before the component is destroyed.
        if (glm::length(j->force_) > j->breakForce || glm::length(j->torque_) > j->breakTorque) {
            world->removeConstraint(rec->constraint.get());
            rec->constraint.reset();
            j->broken_ = true;
            if (Scene* s = j->scene()) s->Destroy(j);
        }
    }
}

// ---- the step --------------------------------------------------------------------------------

void PhysicsInternals::Step(float dt) {
    contacts.unloading = false;
    Flush();
    proxies->BeginStep();
    for (auto& b : bodies) {
        if (!b || !b->body) continue;
        // The last pose becomes the start of the span that Interpolate blends over.
        b->prevPos = b->curPos;
        b->prevRot = b->curRot;
        if (b->rb->isKinematic) {
            if (b->hasTarget) {
                // Only the position has a target; the rotation is whatever the node has now.
                // Bullet works out a kinematic body's velocity from its motion state, so the body
                // pushes what it meets.
                const btTransform pose(ToBt(b->rb->transform()->rotation()), ToBt(b->target));
                b->motion->setWorldTransform(pose);
                b->hasTarget = false;
            }
            continue;
        }
        if (!b->body->isActive()) continue;
        // Drag as the game expects it: v / (1 + dt * drag), any drag value.
        b->body->setLinearVelocity(b->body->getLinearVelocity() * (1.0f / (1.0f + dt * std::max(b->rb->drag, 0.0f))));
        // With a step of 0.02, drag 5 turns a speed of 10 into 10 / 1.1 = 9.09, and drag 1000 into
        // 0.48. However large the drag, the motion never reverses.
        b->body->setAngularVelocity(b->body->getAngularVelocity() *
                                    (1.0f / (1.0f + dt * std::max(b->rb->angularDrag, 0.0f))));
    }
    // Taken after drag and before either solver runs, in a loop of its own so that kinematic and
    // sleeping bodies are included.
    for (auto& b : bodies)
        if (b && b->body) {
            b->preVel = ToGlm(b->body->getLinearVelocity());
            b->preSpin = ToGlm(b->body->getAngularVelocity());
        }
    // Must run before Bullet's step: a grid cube without a proxy is not there for the bodies.
    MaterialiseNearMovers();
    StepDebris(dt);
    // With zero sub-steps Bullet takes the whole dt as one step and does no time-keeping or
    // smoothing of its own.
    world->stepSimulation(dt, 0, dt);
    CheckJoints(dt);
    for (auto& b : bodies) {
        if (!b || !b->body) continue;
        btTransform pose;
        // The motion state holds the pose a kinematic body was told to take.
        if (b->rb->isKinematic) b->motion->getWorldTransform(pose);
        else pose = b->body->getWorldTransform();
        b->curPos = ToGlm(pose.getOrigin());
        b->curRot = ToGlm(pose.getRotation());
        // A body that fell asleep during this step is still written once, so its node does not
        // stop a step short.
        if (!b->rb->isKinematic && (b->body->isActive() || b->prevPos != b->curPos)) {
            WriteNode(b->rb->transform(), b->curPos, b->curRot);
        } else if (b->rb->isKinematic && b->prevPos != b->curPos) {
            WriteNode(b->rb->transform(), b->curPos, b->curRot);
        }
        for (int32_t id : b->triggers) {
            ColliderRec& rec = *colliders[id];
            rec.object->setWorldTransform(pose * rec.local);
        }
    }
    // Contacts are collected while the proxies they refer to still exist. Handlers run last, when
    // no loop over bodies is open, so they may add and remove things.
    contacts.Collect(*dispatcher);
    proxies->Release();
    contacts.DeliverPending();
}

void PhysicsInternals::Interpolate() {
    const float fixedDt = std::max(Time::fixedDeltaTime, 1e-4f);
    // How far the frame lies between two steps: time 1.01 after a fixed time of 1.00 with a step
    // of 0.02 gives 0.5. The clamp keeps a late frame from running past the newest pose.
    const float alpha = std::clamp(static_cast<float>((Time::time - Time::fixedTime) / fixedDt), 0.0f, 1.0f);
    for (auto& b : bodies) {
        // The blended pose goes to the node only; the bodies keep their simulated pose. Kinematic
        // bodies are left where their node is.
        if (!b || !b->body || b->rb->interpolation != RigidbodyInterpolation::Interpolate || b->rb->isKinematic) continue;
        if (b->prevPos == b->curPos && b->prevRot == b->curRot) continue;
        WriteNode(b->rb->transform(), glm::mix(b->prevPos, b->curPos, alpha), glm::slerp(b->prevRot, b->curRot, alpha));
    }
    for (DebrisSolver::Body& d : debris.bodies()) {
        if (d.asleep || d.rb->interpolation != RigidbodyInterpolation::Interpolate) continue;
        WriteNode(d.rb->transform(), glm::mix(d.prevPos, d.pos, alpha), glm::slerp(d.prevRot, d.rot, alpha));
    }
}

// Velocities from before the step: an impact reports how fast things met, not what is left.
glm::vec3 PhysicsInternals::PointVelocity(const btCollisionObject* o, const btVector3& p) const {
    auto* info = static_cast<const ObjInfo*>(o->getUserPointer());
    if (!info) return glm::vec3(0.0f);
    if (info->kind == ObjKind::Body) {
        const BodyRec& b = *bodies[info->body];
        // A point on a turning body has the body's velocity plus spin cross offset: spin (0, 2, 0)
        // at offset (1, 0, 0) adds (0, 0, -2).
        return b.preVel + glm::cross(b.preSpin, ToGlm(p - b.body->getCenterOfMassPosition()));
    }
    if (info->kind == ObjKind::Controller) return static_cast<const CharacterController*>(info->collider)->velocity();
    return glm::vec3(0.0f);
}

// ---- queries ---------------------------------------------------------------------------------

namespace {
// Keeps the nearest accepted hit. Returning the old closest fraction ignores a hit without
// shortening the ray, so things behind it can still be found.
struct RayCallback : btCollisionWorld::RayResultCallback {
    PhysicsInternals* p;
    uint32_t mask;
    bool hitTriggers;
    btVector3 from, to;
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* info = static_cast<const ObjInfo*>(o->getUserPointer());
        if (!info || info->kind == ObjKind::Proxy) return false;  // cubes are asked in the grid
        if (info->kind == ObjKind::Trigger && !hitTriggers) return false;
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction <= 0.0f) return m_closestHitFraction;  // starts inside: no hit
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = p->ColliderOf(r.m_collisionObject, child);
        // The mask is tested on the child collider that was hit, because the colliders of one body
        // may lie on different layers.
        if (!c || !(mask & LayerMask::Of(c->gameObject()->layer()))) return m_closestHitFraction;
        if (c->isTrigger && !hitTriggers) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

glm::vec3 ClosestOnSegment(const glm::vec3& a, const glm::vec3& b, const glm::vec3& p) {
    const glm::vec3 ab = b - a;
    const float l2 = glm::dot(ab, ab);
    // Clamping keeps the point between the ends: on the segment from (0, 0, 0) to (2, 0, 0) the
    // point (3, 1, 0) gives 1.5, cut to 1, the far end. A segment of no length gives its start.
    const float t = l2 > 0 ? std::clamp(glm::dot(p - a, ab) / l2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

glm::vec3 ClosestOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    // Ericson, Real-Time Collision Detection 5.1.5.
    const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    // The dot products tell which region the point lies over. Corners are tried first, then edges,
    // and the inside is what remains, so the order of the tests matters.
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    // Not above zero means the point lies on or beyond edge ab; the two tests beside it make sure
    // it is level with the edge and not past a corner.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Over the face the three values are weights; dividing by their sum gives the point in the
    // triangle's plane.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

struct SphereTriangleTest : btTriangleCallback {
    glm::vec3 c;
    float r2;
    bool hit = false;
    void processTriangle(btVector3* t, int, int) override {
        // Bullet offers no way to stop the walk early, so after the first touch the remaining
        // triangles are passed over cheaply.
        if (hit) return;
        const glm::vec3 q = ClosestOnTriangle(c, ToGlm(t[0]), ToGlm(t[1]), ToGlm(t[2]));
        if (glm::dot(q - c, q - c) <= r2) hit = true;
    }
};

// Does the shape at `pose` touch the sphere?
bool SphereTouchesShape(const btCollisionShape* shape, const btTransform& pose, const glm::vec3& c, float r) {
    // The centre is brought into the shape's own frame, where a box lies along the axes and a
    // capsule along one of them. The radius needs no change, because the pose has no scale.
    const glm::vec3 local = ToGlm(pose.invXform(ToBt(c)));
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const glm::vec3 h = ToGlm(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
            // What is left after clamping is the gap to the box: half size 0.5 and centre (1, 0,
            // 0) leave 0.5, so radius 0.5 just touches. A centre inside leaves zero and touches
            // too.
            const glm::vec3 d = local - glm::clamp(local, -h, h);
            return glm::dot(d, d) <= r * r;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const float R = static_cast<const btSphereShape*>(shape)->getRadius();
            return glm::dot(local, local) <= (r + R) * (r + R);
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* cap = static_cast<const btCapsuleShape*>(shape);
            glm::vec3 axis(0.0f);
            axis[cap->getUpAxis()] = cap->getHalfHeight();
            const glm::vec3 q = ClosestOnSegment(-axis, axis, local);
            // A capsule is a segment with a radius, so the test is whether the centre lies within
            // both radii of the segment.
            const float R = cap->getRadius() + r;
            return glm::dot(local - q, local - q) <= R * R;
        }
        case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
            SphereTriangleTest cb;
            cb.c = local;
            cb.r2 = r * r;
            static_cast<const btConcaveShape*>(shape)->processAllTriangles(&cb, ToBt(local - glm::vec3(r)),
                                                                          ToBt(local + glm::vec3(r)));
            return cb.hit;
        }
        default: {
            if (!shape->isConvex()) return false;
            btSphereShape sphere(r);
            btVoronoiSimplexSolver simplex;
            btGjkEpaPenetrationDepthSolver epa;
            // Other convex shapes, such as hulls, are measured by Bullet itself. Overlap gives a
            // negative distance, and up to 0.0001 of gap still counts as touching.
            btGjkPairDetector gjk(&sphere, static_cast<const btConvexShape*>(shape), &simplex, &epa);
            btGjkPairDetector::ClosestPointInput in;
            in.m_transformA = btTransform(btQuaternion::getIdentity(), ToBt(c));
            in.m_transformB = pose;
            btPointCollector out;
            gjk.getClosestPoints(in, out, nullptr);
            return out.m_hasResult && out.m_distance <= 1e-4f;
        }
    }
}
}  // namespace

// Asks the grid first and Bullet's world second, and keeps the nearer hit. The hit's distance is
// in world units whatever the length of `direction`.
std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                uint32_t layerMask, QueryTriggers triggers) {
    PhysicsInternals& p = *impl_;
    p.Flush();
    const float len = glm::length(direction);
    // Written as a negation so that a distance that is not a number is refused as well as zero and
    // below.
    if (len < 1e-9f || !(maxDistance > 0)) return std::nullopt;
    const glm::vec3 d = direction / len;
    std::optional<RaycastHit> best;
    int32_t cube;
    float dist;
    glm::vec3 n;
    if (p.cubes.Raycast(origin, d, maxDistance, layerMask, cube, dist, n)) {
        best = RaycastHit{origin + d * dist, n, dist, p.cubes.entry(cube).owner};
    }
    // Bullet needs an end point, so an endless ray stops at 100000. After a grid hit at 3 the ray
    // is only 3.0001 long, since anything further could not win.
    const float far = std::min(std::isinf(maxDistance) ? 1e5f : maxDistance, best ? best->distance + 1e-4f : 1e30f);
    RayCallback cb;
    cb.p = &p;
    cb.mask = layerMask;
    cb.hitTriggers = triggers == QueryTriggers::Collide;
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + d * far);
    p.world->rayTest(cb.from, cb.to, cb);
    if (cb.collider) {
        const float bd = cb.m_closestHitFraction * far;
        // At equal distance the grid's cube is kept.
        if (!best || bd < best->distance)
            best = RaycastHit{origin + d * bd, glm::normalize(ToGlm(cb.normal)), bd, cb.collider};
    }
    return best;
}

size_t PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                                   uint32_t layerMask, QueryTriggers triggers, size_t maxCount) {
    PhysicsInternals& p = *impl_;
    p.Flush();
    // Earlier contents of `out` are dropped. The grid, Bullet's objects and the loose cubes then
    // add to it in that order.
    out.clear();
    p.cubes.OverlapSphere(
        center, radius, layerMask, [&](int32_t id) { out.push_back(p.cubes.entry(id).owner); }, maxCount);
    if (out.size() >= maxCount) return out.size();
    struct Cb : btBroadphaseAabbCallback {
        PhysicsInternals* p;
        std::vector<Collider*>* out;
        glm::vec3 c;
        float r;
        uint32_t mask;
        bool hitTriggers;
        bool Wants(const Collider* col) const {
            return (mask & LayerMask::Of(col->gameObject()->layer())) && (hitTriggers || !col->isTrigger);
        }
        // Called for each object whose bounds meet the sphere's box; returning true carries on
        // with the next. Proxies are left out, because the grid has already answered for their
        // cubes.
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            auto* info = static_cast<const ObjInfo*>(o->getUserPointer());
            if (!info || info->kind == ObjKind::Proxy) return true;
            if (info->kind == ObjKind::Body) {
                const BodyRec& b = *p->bodies[info->body];
                // Each solid collider of a body is tested and listed by itself, so one body may
                // add several entries or none.
                for (int32_t id : b.solids) {
                    const ColliderRec& rec = *p->colliders[id];
                    if (Wants(rec.c) && SphereTouchesShape(rec.shape.get(), o->getWorldTransform() * rec.local, c, r))
                        out->push_back(rec.c);
                }
                return true;
            }
            if (Wants(info->collider) && SphereTouchesShape(o->getCollisionShape(), o->getWorldTransform(), c, r))
                out->push_back(info->collider);
            return true;
        }
    } cb;
    cb.p = &p;
    cb.out = &out;
    cb.c = center;
    cb.r = radius;
    cb.mask = layerMask;
    cb.hitTriggers = triggers == QueryTriggers::Collide;
    p.broadphase->aabbTest(ToBt(center - glm::vec3(radius)), ToBt(center + glm::vec3(radius)), cb);
    // Loose cubes live on the debris path.
    for (const DebrisSolver::Body& d : p.debris.bodies()) {
        // A quick test against the ball around the cube comes first: half sizes of 0.5 add 0.866
        // to the radius. Only cubes within that are turned into their own frame and measured.
        const float reach = radius + glm::length(d.half);
        if (glm::dot(center - d.pos, center - d.pos) > reach * reach || !cb.Wants(d.box)) continue;
        glm::vec3 local = glm::inverse(d.rot) * (center - d.pos);
        const glm::vec3 q = local - glm::clamp(local, -d.half, d.half);
        if (glm::dot(q, q) <= radius * radius) out.push_back(d.box);
    }
    // The cut falls on whatever was added last, loose cubes first, and not on the colliders
    // furthest away.
    if (out.size() > maxCount) out.resize(maxCount);
    return out.size();
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
    std::vector<Collider*> out;
    OverlapSphere(center, radius, out, layerMask, triggers);
    return out;
}

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

}  // namespace br
