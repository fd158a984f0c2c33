/*
 * Moves an upright capsule through Bullet's world by sweeping it and sliding along what it hits. A
 * move first turns nearby grid cubes into Bullet objects, then pushes the capsule out of overlaps,
 * then runs up to three slides: up, across, down. The slides share the position, the flags and the
 * list of touches. The result goes to the node and to the capsule's own Bullet object before the
 * hit handlers run, because a handler may start another move or destroy the controller.
 */
#include "engine/physics/Mover.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/CubeProxies.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"

namespace br {

namespace {
struct SweepHit {
    bool hit = false;
    float fraction = 1.0f;
    glm::vec3 normal{0.0f}, point{0.0f};
    Collider* collider = nullptr;
};

// Keeps the nearest obstacle of one sweep. Bodies pass the broad test whatever their layer,
// because each child collider may have its own; the layer is then checked on the child that was
// hit.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    const ObjectLookup* p = nullptr;
    const btCollisionObject* self = nullptr;
    int layer = 0;
    btVector3 dir;
    SweepHit best;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self) return false;
        auto* info = static_cast<const ObjInfo*>(o->getUserPointer());
        if (!info || info->kind == ObjKind::Trigger || info->kind == ObjKind::Controller) return false;
        if (info->kind == ObjKind::Body) return true;  // children are checked one by one
        return info->go && Layers::Collide(layer, info->go->layer());
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Touching something we move away from or along is no obstacle.
        if (n.dot(dir) > -1e-4f) return m_closestHitFraction;
        // For a compound body Bullet puts the child's index in the triangle index, which
        // ColliderOf maps back to a collider. For a mesh it is a real triangle number, which
        // ColliderOf ignores.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = p->ColliderOf(r.m_hitCollisionObject, child);
        if (!c || c->isTrigger || !Layers::Collide(layer, c->gameObject()->layer())) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        best.hit = true;
        best.fraction = r.m_hitFraction;
        best.normal = glm::normalize(ToGlm(n));
        best.point = ToGlm(r.m_hitPointLocal);
        best.collider = c;
        return r.m_hitFraction;
    }
};

}  // namespace

uint32_t Mover::Move(CharacterController& cc, btCollisionObject& self, const glm::vec3& displacement) {
    const float radius = std::max(cc.radius, 1e-3f);
    // The height is never less than two radii: radius 0.5 with height 0.8 becomes height 1.0, a
    // plain sphere. Bullet's capsule takes only the cylinder part, so height 2.0 gives it 1.0.
    const float height = std::max(cc.height, 2 * radius);
    const float skin = std::max(cc.skinWidth, 1e-4f);
    btCapsuleShape shape(radius, height - 2 * radius);
    const int layer = cc.gameObject()->layer();
    const float cosSlope = std::cos(glm::radians(std::clamp(cc.slopeLimit, 0.0f, 90.0f)));

    glm::vec3 pos = cc.transform()->position() + cc.center;
    const glm::vec3 start = pos;
    uint32_t flags = kCollidedNone;
    // The kept lists are borrowed for this move (a hit handler may move another mover).
    std::vector<Touch> touches;
    touches.swap(touches_);
    touches.clear();

    // Cubes of the grid near the path become Bullet objects for the sweeps.
    {
        // With radius 0.5, height 2, step 0.3 and skin 0.08 the box reaches 0.98 sideways and 1.48
        // up and down beyond the path. A cube outside it would be missing from the sweeps.
        const glm::vec3 reach(radius + cc.stepOffset + skin + 0.1f, height * 0.5f + cc.stepOffset + skin + 0.1f,
                              radius + cc.stepOffset + skin + 0.1f);
        const glm::vec3 end = pos + displacement;
        proxies_.Materialise(glm::min(pos, end) - reach, glm::max(pos, end) + reach, layer);
    }

    auto sweep = [&](const glm::vec3& from, const glm::vec3& to) {
        SweepCallback cb;
        cb.p = &lookup_;
        cb.self = &self;
        cb.layer = layer;
        cb.dir = ToBt(to - from);
        world_.convexSweepTest(&shape, btTransform(btQuaternion::getIdentity(), ToBt(from)),
                               btTransform(btQuaternion::getIdentity(), ToBt(to)), cb, 0.0f);
        return cb.best;
    };

    // Slides `move` from `pos`; `vertical` passes stop on walkable ground instead of sliding.
    auto slide = [&](glm::vec3 move, bool vertical) {
        float travelled = 0.0f;
        // Each pass spends what is left of the move after the last hit. Four passes are the limit,
        // so a tight corner cannot loop for long; any rest is dropped.
        for (int iter = 0; iter < 4; ++iter) {
            const float len = glm::length(move);
            if (len < 1e-6f) break;
            const glm::vec3 dir = move / len;
            const SweepHit h = sweep(pos, pos + dir * (len + skin));
            if (!h.hit) {
                pos += move;
                travelled += len;
                break;
            }
            // The sweep looks one skin further than the move and the capsule stops one skin short.
            // With len 1, skin 0.08 and a hit at fraction 0.5 it travels 0.54 - 0.08 = 0.46. The
            // clamp stops it backing away when it is already inside the skin.
            const float dist = std::clamp(h.fraction * (len + skin) - skin, 0.0f, len);
            pos += dir * dist;
            travelled += dist;
            touches.push_back({h.collider, h.point, h.normal});
            if (h.normal.y > cosSlope) flags |= kCollidedBelow;
            else if (h.normal.y < -0.5f) flags |= kCollidedAbove;
            else flags |= kCollidedSides;
            glm::vec3 rest = dir * (len - dist);
            if (vertical && h.normal.y > cosSlope) break;  // standing on it
            // Takes out the part of the rest that runs into the surface. A rest of (1, 0, 0)
            // against the normal (-0.707, 0, 0.707) becomes (0.5, 0, 0.5), along the wall.
            rest -= h.normal * glm::dot(rest, h.normal);
            if (!vertical) rest.y = 0.0f;  // across stays across
            move = rest;
        }
        return travelled;
    };

    // Get out of whatever the capsule already overlaps (it may have grown into the ground).
    {
        struct Recover : btCollisionWorld::ContactResultCallback {
            const ObjectLookup* p;
            const btCollisionObject* self;   // the mover's own object in the world
            const btCollisionObject* probe;  // stands in for it at the current position
            int layer;
            glm::vec3 push{0.0f};
            float deepest = 0.0f;
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                auto* info = static_cast<const ObjInfo*>(o->getUserPointer());
                if (o == self || !info || info->kind == ObjKind::Trigger || info->kind == ObjKind::Controller) return false;
                return info->kind == ObjKind::Body || Layers::Collide(layer, info->go->layer());
            }
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int index0,
                                     const btCollisionObjectWrapper* b, int, int index1) override {
                const float d = cp.getDistance();
                if (d >= -1e-4f) return 0;
                // Bullet may hand over the pair either way round, so the probe tells which side is
                // the obstacle and whether the normal must be turned.
                const bool selfIsA = a->getCollisionObject() == probe;
                Collider* c = selfIsA ? p->ColliderOf(b->getCollisionObject(), index1)
                                      : p->ColliderOf(a->getCollisionObject(), index0);
                if (!c || c->isTrigger || !Layers::Collide(layer, c->gameObject()->layer())) return 0;
                // The normal points from B to A.
                const glm::vec3 n = ToGlm(cp.m_normalWorldOnB) * (selfIsA ? 1.0f : -1.0f);
                // Only the deepest overlap is kept for a pass. The loop below moves the capsule by
                // it and tests again, up to four times, so two walls are dealt with in turn.
                if (-d > deepest) {
                    deepest = -d;
                    push = n * (-d);
                }
                return 0;
            }
        };
        for (int iter = 0; iter < 4; ++iter) {
            btCollisionObject probe;
            probe.setCollisionShape(&shape);
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
            Recover cb;
            cb.p = &lookup_;
            cb.self = &self;
            cb.probe = &probe;
            cb.layer = layer;
            world_.contactTest(&probe, cb);
            if (cb.deepest <= 1e-4f) break;
            pos += cb.push;
        }
    }

    const glm::vec3 across(displacement.x, 0.0f, displacement.z);
    const float vertical = displacement.y;
    float raised = 0.0f;
    const bool stepping = cc.stepOffset > 0 && glm::length(across) > 1e-6f;
    const float up = (stepping ? cc.stepOffset : 0.0f) + std::max(vertical, 0.0f);
    if (up > 0) {
        const uint32_t before = flags;
        raised = slide(glm::vec3(0, up, 0), true);
        // The step up is a detour of the mover's own, so ground and walls brushed on the way do
        // not count; only a ceiling does.
        if (stepping) flags = before | (flags & kCollidedAbove);
    }
    slide(across, false);
    // The way down gives back the step but not a jump. With step 0.3 and vertical 0.2 it rises 0.5
    // and comes down 0.3. Under a ceiling that stops the rise at 0.1, a fall of 0.1 makes it 0.2.
    const float down = (stepping ? std::min(raised, cc.stepOffset) : 0.0f) + std::max(-vertical, 0.0f);
    if (down > 0) slide(glm::vec3(0, -down, 0), true);

    if (glm::length(pos - start) >= cc.minMoveDistance || cc.minMoveDistance <= 0) {
        // `pos` is the capsule's centre, so the offset is taken off for the node. The object in
        // Bullet's world does not follow the node by itself; its transform and bounds are set here
        // too.
        write_(cc.transform(), pos - cc.center, cc.transform()->rotation());
        self.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
        world_.updateSingleAabb(&self);
    } else {
        pos = start;
    }
    const float dt = Time::deltaTime > 0 ? Time::deltaTime : 1.0f / 60.0f;
    cc.velocity_ = (pos - start) / dt;
    cc.flags_ = flags;
    // Grounded means this very move touched walkable ground. A zero displacement makes no slide
    // and so clears it.
    cc.grounded_ = (flags & kCollidedBelow) != 0;

    // One report per collider touched in this move, with the first touch point.
    std::vector<Ref<Collider>> seen;
    seen.swap(seen_);
    seen.clear();
    const glm::vec3 dirN = glm::length(displacement) > 1e-9f ? glm::normalize(displacement) : glm::vec3(0.0f);
    const ObjectId ccId = cc.Id();
    for (const Touch& t : touches) {
        // Three slides of four passes give at most twelve touches, so a linear search is enough.
        if (std::find(seen.begin(), seen.end(), Ref<Collider>(t.collider)) != seen.end()) continue;
        seen.emplace_back(t.collider);
        ControllerColliderHit hit{t.collider, t.point, t.normal, dirN, glm::length(displacement)};
        cc.onHit.Invoke(hit);
        // A handler may have destroyed the controller. The id was copied beforehand, and from here
        // on `cc` is not read again; the flags are returned from the local copy.
        if (!HandleTable::IsAlive(ccId)) break;
    }
    touches_.swap(touches);
    seen_.swap(seen);
    return flags;
}

}  // namespace br
