// The physics components' own methods and their registration for scene files.
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/physics/Internals.h"
#include "engine/scene/Reflection.h"

namespace br {

namespace {
// Joining the world and moving a controller go through here with no null test. The other calls
// take WorldIfAny and check it, so they also work when no physics is active.
PhysicsInternals& World() { return PhysicsWorld::Get().internals(); }
PhysicsInternals* WorldIfAny() { return ActivePhysics(); }
}  // namespace

// ---- Collider -------------------------------------------------------------------------------

Rigidbody* Collider::attachedRigidbody() const {
    // With a record in the world, the physics side answers directly. Otherwise the search starts
    // at the collider's own object and climbs through the parents.
    if (PhysicsInternals* p = WorldIfAny(); p && record_ >= 0) return p->BodyOf(this);
    // Rigidbody is final, so its exact type is the test: cheaper than a cast of every component
    // of every parent, and a big object's cubes each ask when they come out.
    for (const Transform* t = transform(); t; t = t->parent())
        for (auto& comp : t->gameObject()->components()) {
            // typeid gives the dynamic type only through a reference to the object; applied to the
            // pointer it would give the declared type.
            const Component& c = *comp;
            if (typeid(c) == typeid(Rigidbody))
                if (auto* rb = static_cast<Rigidbody*>(comp.get()); rb->inWorld()) return rb;
        }
    // A Rigidbody that is not in the world was passed over above, so null means that no body in
    // the world was found on this object or its parents.
    return nullptr;
}

// The field is written before Refresh, because RefreshCollider is handed only the collider and has
// to read the new value from it. The other two setters keep the same order.
void Collider::SetCenter(const glm::vec3& c) {
    center = c;
    Refresh();
}
void Collider::SetTrigger(bool trigger) {
    isTrigger = trigger;
    Refresh();
}
void Collider::SetMaterial(const PhysicsMaterial& m) {
    material = m;
    Refresh();
}
// Does nothing for a collider outside the world. The new value stays in the field, and OnEnable
// later passes the same collider to AddCollider.
void Collider::Refresh() {
    if (PhysicsInternals* p = WorldIfAny(); p && inWorld()) p->RefreshCollider(this);
}
void Collider::OnEnable() { World().AddCollider(this); }
void Collider::OnDisable() {
    if (PhysicsInternals* p = WorldIfAny()) p->RemoveCollider(this);
}
// Removal comes before the flush, so that exits queued by the removal are delivered too. In the
// other order they would stay queued and name a freed collider.
void Collider::OnDestroy() {
    if (PhysicsInternals* p = WorldIfAny()) {
        p->RemoveCollider(this);
        // The collider is about to be freed: exits naming it go out now.
        p->contacts.FlushExitsFor(this);
    }
}

// Null when the collision names no object, so callers must test the result.
Transform* Collision::transform() const { return gameObject ? gameObject->transform() : nullptr; }

// ---- Rigidbody -------------------------------------------------------------------------------

void Rigidbody::OnEnable() { World().AddBody(this); }
void Rigidbody::OnDisable() {
    if (PhysicsInternals* p = WorldIfAny()) p->RemoveBody(this);
}
// Removes the body here as well as in OnDisable, so destruction does not depend on a disable
// having come first.
void Rigidbody::OnDestroy() {
    if (PhysicsInternals* p = WorldIfAny()) p->RemoveBody(this);
}

namespace {
// Zeroes the frozen axes of v. The Y and Z flags are found by shifting the X flag by one and two
// bits, so each group of flags must stay consecutive in X, Y, Z order. With only the Y bit set,
// (3, 4, 5) becomes (3, 0, 5).
glm::vec3 Freeze(uint32_t k, glm::vec3 v, bool rotation) {
    const uint32_t x = rotation ? kFreezeRotationX : kFreezePositionX;
    if (k & x) v.x = 0;
    if (k & (x << 1)) v.y = 0;
    if (k & (x << 2)) v.z = 0;
    return v;
}
}  // namespace

// path_ tells who simulates the body, and so what slot_ indexes: 0 is nobody, 2 is the debris
// solver, and otherwise slot_ picks a record in bodies that holds a Bullet body. The methods below
// branch the same way. Outside the world the velocity reads as zero.
glm::vec3 Rigidbody::velocity() const {
    PhysicsInternals* p = WorldIfAny();
    if (!p || path_ == 0) return glm::vec3(0.0f);
    if (path_ == 2) return p->debris.body(slot_).vel;
    return ToGlm(p->bodies[slot_]->body->getLinearVelocity());
}

// Outside the world the call is dropped, and the value is not kept for a later enable.
void Rigidbody::SetVelocity(const glm::vec3& v0) {
    PhysicsInternals* p = WorldIfAny();
    if (!p || path_ == 0) return;
    const glm::vec3 v = Freeze(constraints, v0, false);
    if (path_ == 2) {
        DebrisSolver::Body& d = p->debris.body(slot_);
        d.vel = v;
        d.Wake();
        // Waking may make notices due, and they are delivered at once. They run arbitrary
        // callbacks, so this comes after the last use of d.
        p->DeliverWakeNotices();
        return;
    }
    auto& b = *p->bodies[slot_]->body;
    b.setLinearVelocity(ToBt(v));
    // Setting a velocity does not wake a sleeping Bullet body, so it would stay where it is.
    // Passing true activates kinematic bodies as well.
    b.activate(true);
}

glm::vec3 Rigidbody::angularVelocity() const {
    PhysicsInternals* p = WorldIfAny();
    if (!p || path_ == 0) return glm::vec3(0.0f);
    if (path_ == 2) return p->debris.body(slot_).angVel;
    return ToGlm(p->bodies[slot_]->body->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w0) {
    PhysicsInternals* p = WorldIfAny();
    if (!p || path_ == 0) return;
    // The last argument selects the rotation flags; frozen positions have no effect on spin.
    const glm::vec3 w = Freeze(constraints, w0, true);
    if (path_ == 2) {
        DebrisSolver::Body& d = p->debris.body(slot_);
        d.angVel = w;
        d.Wake();
        p->DeliverWakeNotices();
        return;
    }
    auto& b = *p->bodies[slot_]->body;
    b.setAngularVelocity(ToBt(w));
    b.activate(true);
}

// In the world this is the solver's own position, which need not match the node's at that moment.
// Outside it the node holds the only one.
glm::vec3 Rigidbody::position() const {
    PhysicsInternals* p = WorldIfAny();
    if (!p || path_ == 0) return transform()->position();
    if (path_ == 2) return p->debris.body(slot_).pos;
    return p->bodies[slot_]->curPos;
}

glm::quat Rigidbody::rotation() const {
    PhysicsInternals* p = WorldIfAny();
    if (!p || path_ == 0) return transform()->rotation();
    if (path_ == 2) return p->debris.body(slot_).rot;
    return p->bodies[slot_]->curRot;
}

void Rigidbody::SetPosition(const glm::vec3& pos) {
    // Through the node: the world sees it as a teleport before the next step.
    transform()->SetPosition(pos);
    // Flush has to follow the write to the node, since the node is where the new place is stored.
    // Without a world the node still moves.
    if (PhysicsInternals* p = WorldIfAny()) p->Flush();
}

void Rigidbody::SetRotation(const glm::quat& q) {
    transform()->SetRotation(q);
    if (PhysicsInternals* p = WorldIfAny()) p->Flush();
}

// Only a kinematic Bullet body gets a target; any other is teleported by SetPosition. The target
// is a single value, so two calls before it is used, to (1, 0, 0) and then (2, 0, 0), leave just
// the second.
void Rigidbody::MovePosition(const glm::vec3& pos) {
    PhysicsInternals* p = WorldIfAny();
    if (!p || path_ != 1 || !isKinematic) {
        SetPosition(pos);
        return;
    }
    BodyRec& b = *p->bodies[slot_];
    b.hasTarget = true;
    b.target = pos;
}

// Force and Acceleration add to the force for the solver to apply; Impulse and VelocityChange
// alter the velocity at once. With mass 2 and f = (6, 0, 0), Force adds 6 to the force,
// Acceleration adds 12, Impulse adds 3 to the velocity and VelocityChange adds 6. Kinematic bodies
// ignore all four.
void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
    PhysicsInternals* p = WorldIfAny();
    if (!p || path_ == 0 || isKinematic) return;
    // The floor keeps the division for Impulse finite when mass is zero or negative.
    const float m = std::max(mass, 1e-4f);
    if (path_ == 2) {
        DebrisSolver::Body& d = p->debris.body(slot_);
        switch (mode) {
            case ForceMode::Force: d.force += f; break;
            case ForceMode::Acceleration: d.force += f * m; break;
            case ForceMode::Impulse: d.vel += Freeze(constraints, f / m, false); break;
            case ForceMode::VelocityChange: d.vel += Freeze(constraints, f, false); break;
        }
        d.Wake();
        p->DeliverWakeNotices();
        return;
    }
    auto& b = *p->bodies[slot_]->body;
    switch (mode) {
        case ForceMode::Force: b.applyCentralForce(ToBt(f)); break;
        case ForceMode::Acceleration: b.applyCentralForce(ToBt(f * m)); break;
        // applyCentralForce scales by the body's linear factor, but setLinearVelocity writes what
        // it is given, so frozen axes are cut here.
        case ForceMode::Impulse: b.setLinearVelocity(b.getLinearVelocity() + ToBt(Freeze(constraints, f / m, false))); break;
        case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + ToBt(Freeze(constraints, f, false))); break;
    }
    b.activate(true);
}

void Rigidbody::AddTorque(const glm::vec3& t, ForceMode mode) {
    PhysicsInternals* p = WorldIfAny();
    if (!p || path_ == 0 || isKinematic) return;
    const float m = std::max(mass, 1e-4f);
    if (path_ == 2) {
        DebrisSolver::Body& d = p->debris.body(slot_);
        const float I = 1.0f / d.invInertia;
        switch (mode) {
            case ForceMode::Force: d.torque += t; break;
            case ForceMode::Acceleration: d.torque += t * I; break;
            case ForceMode::Impulse: d.angVel += Freeze(constraints, t * d.invInertia, true); break;
            case ForceMode::VelocityChange: d.angVel += Freeze(constraints, t, true); break;
        }
        d.Wake();
        p->DeliverWakeNotices();
        return;
    }
    auto& b = *p->bodies[slot_]->body;
    switch (mode) {
        case ForceMode::Force: b.applyTorque(ToBt(t)); break;
        case ForceMode::Acceleration: b.applyTorque(ToBt(t * m)); break;
        // Bullet applies the inverse inertia and the angular factor here itself. The direct write
        // of VelocityChange below does neither, hence its Freeze.
        case ForceMode::Impulse: b.applyTorqueImpulse(ToBt(t)); break;
        case ForceMode::VelocityChange:
            b.setAngularVelocity(b.getAngularVelocity() + ToBt(Freeze(constraints, t, true)));
            break;
    }
    b.activate(true);
}

// A body outside the world counts as awake. So does a Bullet body that wants to sleep but has not
// yet been put to sleep.
bool Rigidbody::IsSleeping() const {
    PhysicsInternals* p = WorldIfAny();
    if (!p || path_ == 0) return false;
    if (path_ == 2) return p->debris.body(slot_).asleep;
    return !p->bodies[slot_]->body->isActive();
}

void Rigidbody::WakeUp() {
    PhysicsInternals* p = WorldIfAny();
    if (!p || path_ == 0) return;
    if (path_ == 2) {
        p->debris.body(slot_).Wake();
        p->DeliverWakeNotices();
    } else {
        p->bodies[slot_]->body->activate(true);
    }
}

// Stores the notice only for a debris body that is asleep now. False means it was not kept and
// will never be called, so the caller must handle that case itself.
bool Rigidbody::NotifyWhenAwake(std::function<void()> notice) {
    PhysicsInternals* p = WorldIfAny();
    if (!p || path_ != 2 || !notice) return false;
    DebrisSolver::Body& d = p->debris.body(slot_);
    if (!d.asleep) return false;
    if (wakeNotice_) {
        // Earlier notices are kept and run first. Adding A, B and C nests them as ((A, B), C),
        // which still runs in the order they were added.
        wakeNotice_ = [first = std::move(wakeNotice_), then = std::move(notice)] {
            first();
            then();
        };
    } else {
        wakeNotice_ = std::move(notice);
    }
    // Gives the body the world's list, so that its Wake has somewhere to report.
    d.wakeNotices = &p->wakeNotices;
    return true;
}

// ---- FixedJoint --------------------------------------------------------------------------------

void FixedJoint::Start() {
    // The connected body may have joined the world after this joint.
    if (PhysicsInternals* p = WorldIfAny(); p && slot_ >= 0) p->AddJoint(this);
}
// Start calls AddJoint again once slot_ is set, so AddJoint must accept a joint it already holds.
void FixedJoint::OnEnable() { World().AddJoint(this); }
void FixedJoint::OnDisable() {
    if (PhysicsInternals* p = WorldIfAny()) p->RemoveJoint(this);
}
void FixedJoint::OnDestroy() {
    if (PhysicsInternals* p = WorldIfAny()) p->RemoveJoint(this);
}

// ---- CharacterController ---------------------------------------------------------------------

uint32_t CharacterController::Move(const glm::vec3& displacement) {
    // A disabled controller does not move and reports no contact, without asking for the world.
    if (!isActiveAndEnabled()) return kCollidedNone;
    return World().MoveController(*this, displacement);
}

}  // namespace br

using namespace br;

// The strings are the names used in scene files and are separate from the member names. Changing
// one cuts existing files off from the field, while renaming only the C++ member does not.
BR_REGISTER_COMPONENT(BoxCollider) {
    t.Field("center", &BoxCollider::center);
    t.Field("size", &BoxCollider::size);
    t.Field("isTrigger", &BoxCollider::isTrigger);
    t.Field("material", &BoxCollider::material);
}

BR_REGISTER_COMPONENT(SphereCollider) {
    t.Field("center", &SphereCollider::center);
    t.Field("radius", &SphereCollider::radius);
    t.Field("isTrigger", &SphereCollider::isTrigger);
    t.Field("material", &SphereCollider::material);
}

BR_REGISTER_COMPONENT(CapsuleCollider) {
    t.Field("center", &CapsuleCollider::center);
    t.Field("radius", &CapsuleCollider::radius);
    t.Field("height", &CapsuleCollider::height);
    t.Field("direction", &CapsuleCollider::direction);
    t.Field("isTrigger", &CapsuleCollider::isTrigger);
    t.Field("material", &CapsuleCollider::material);
}

// Unlike the other collider shapes, center is not registered, so scene files carry none for a mesh
// collider.
BR_REGISTER_COMPONENT(MeshCollider) {
    t.Field("convex", &MeshCollider::convex);
    t.Field("isTrigger", &MeshCollider::isTrigger);
    t.Field("material", &MeshCollider::material);
}

// Only settings are registered. Velocities, path_ and slot_ belong to the running world and are
// set up anew when the body joins it.
BR_REGISTER_COMPONENT(Rigidbody) {
    t.Field("mass", &Rigidbody::mass);
    t.Field("drag", &Rigidbody::drag);
    t.Field("angularDrag", &Rigidbody::angularDrag);
    t.Field("useGravity", &Rigidbody::useGravity);
    t.Field("isKinematic", &Rigidbody::isKinematic);
    t.Field("constraints", &Rigidbody::constraints);
    t.Field("interpolation", &Rigidbody::interpolation);
    t.Field("solverIterations", &Rigidbody::solverIterations);
}

BR_REGISTER_COMPONENT(CharacterController) {
    t.Field("center", &CharacterController::center);
    t.Field("radius", &CharacterController::radius);
    t.Field("height", &CharacterController::height);
    t.Field("stepOffset", &CharacterController::stepOffset);
    t.Field("skinWidth", &CharacterController::skinWidth);
    t.Field("slopeLimit", &CharacterController::slopeLimit);
    t.Field("minMoveDistance", &CharacterController::minMoveDistance);
    t.Field("detectCollisions", &CharacterController::detectCollisions);
}

// connectedBody may enter the world later than this joint, which is why Start adds the joint a
// second time.
BR_REGISTER_COMPONENT(FixedJoint) {
    t.Field("connectedBody", &FixedJoint::connectedBody);
    t.Field("breakForce", &FixedJoint::breakForce);
    t.Field("breakTorque", &FixedJoint::breakTorque);
}
