/*
 * Turns the contact points left by a Bullet step into enter and exit callbacks on game objects.
 * Collect stamps the pairs it finds with the step number, then queues an enter for each new pair
 * and an exit for each one with an old stamp. DeliverPending runs that queue later, so callbacks
 * do not run while the manifolds are being read. A collider that leaves has its pairs ended by
 * QueueExitsFor; its exits can then be sent early by FlushExitsFor or cancelled by DropExitsFor.
 */
#include "engine/physics/ContactPairs.h"

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace br {

// Packs each id with the index in the high 32 bits and puts the smaller first, so (a, b) and (b,
// a) share one key. Index 2 generation 1 sorts before index 3 generation 0. The generation keeps a
// reused index from matching an old pair.
ContactPairs::Key ContactPairs::KeyOf(const Collider* a, const Collider* b) {
    const uint64_t ka = (uint64_t(a->Id().index) << 32) | a->Id().generation;
    const uint64_t kb = (uint64_t(b->Id().index) << 32) | b->Id().generation;
    return ka < kb ? Key{ka, kb} : Key{kb, ka};
}

// Only the sign of d matters. An entry is erased when it reaches zero, so being present means the
// collider is in at least one pair. The raw pointers serve as keys and are not followed.
void ContactPairs::Count(const State& s, int d) {
    for (const Collider* c : {s.a.Raw(), s.b.Raw()}) {
        if (d > 0) {
            ++perCollider_[c];
        } else if (auto it = perCollider_.find(c); it != perCollider_.end() && --it->second == 0) {
            perCollider_.erase(it);
        }
    }
}

void ContactPairs::Collect(btCollisionDispatcher& dispatcher) {
    // Counting up first makes the first stamp 1, so the default seen of 0 never matches a step.
    const uint64_t step = ++step_;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // Bullet keeps manifolds for objects that are near each other but have no contact points.
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            // Looked up for each point, because one body can carry several colliders and a single
            // manifold can then feed several pairs.
            Collider* c0 = source_.ColliderOf(o0, p.m_index0);
            Collider* c1 = source_.ColliderOf(o1, p.m_index1);
            if (!c0 || !c1 || c0 == c1 || !c0->inWorld() || !c1->inWorld()) continue;
            const bool trigger = c0->isTrigger || c1->isTrigger;
            // Bullet also reports points that are still slightly apart. A gap of 0.01 counts as
            // contact for a solid pair but not for a trigger.
            if (p.getDistance() > (trigger ? 0.0f : 0.02f)) continue;
            const Key key = KeyOf(c0, c1);
            auto [it, fresh] = pairs_.try_emplace(key);
            State& s = it->second;
            // KeyOf(c0, c0).a is the packed id of c0 alone, so this asks whether c0 is the pair's
            // a side.
            const bool zeroIsA = KeyOf(c0, c0).a == key.a;
            if (fresh) {
                s.a = zeroIsA ? c0 : c1;
                s.b = zeroIsA ? c1 : c0;
                s.trigger = trigger;
                Count(s, +1);
            }
            // The first point of the step clears the last step's data; further points, even from
            // another manifold, are appended.
            if (s.seen != step) {
                s.seen = step;
                s.points.clear();
                s.relVel = glm::vec3(0.0f);
            }
            if (trigger) continue;
            ContactPoint cp;
            cp.point = ToGlm(p.getPositionWorldOnB());
            cp.separation = p.getDistance();
            // Bullet's normal points from object 1 to object 0.
            cp.normal = ToGlm(p.m_normalWorldOnB) * (zeroIsA ? 1.0f : -1.0f);
            cp.thisCollider = s.a.Raw();
            cp.otherCollider = s.b.Raw();
            s.points.push_back(cp);
            const glm::vec3 rel = source_.PointVelocity(o0, p.getPositionWorldOnA()) - source_.PointVelocity(o1, p.getPositionWorldOnB());
            // Each point overwrites this, so the last one stays. If object 0 falls at (0, -5, 0)
            // onto a still object 1 and is the b side, a relative to b is (0, 5, 0).
            s.relVel = zeroIsA ? rel : -rel;
        }
    }
    // Enters first, then exits, as callbacks have always come.
    for (auto& [key, s] : pairs_)
        if (s.seen == step && !s.entered) {
            s.entered = true;
            pending_.push_back({s, true});
        }
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        State& s = it->second;
        if (s.seen == step) {
            ++it;
            continue;
        }
        State gone = s;
        gone.points.clear();
        pending_.push_back({gone, false});
        // Count reads s, so it must run before the erase.
        Count(s, -1);
        it = pairs_.erase(it);
    }
}

void ContactPairs::QueueExitsFor(const Collider* c) {
    if (!perCollider_.count(c)) return;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->second.a.Raw() == c || it->second.b.Raw() == c) {
            State gone = it->second;
            gone.points.clear();
            pending_.push_back({gone, false});
            Count(it->second, -1);
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
}

void ContactPairs::FlushExitsFor(const Collider* c) {
    // Exits are moved out before any is delivered, since a callback may add to pending_ and
    // invalidate the iterators.
    std::vector<Pending> now;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->pair.a.Raw() == c || it->pair.b.Raw() == c) {
            if (!it->enter) now.push_back(*it);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Pending& e : now) Deliver(e);
}

void ContactPairs::Deliver(const Pending& e) {
    if (unloading) return;
    for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? e.pair.a.Get() : e.pair.b.Get();
        Collider* other = side == 0 ? e.pair.b.Get() : e.pair.a.Get();
        // Both sides must still exist, so a pair that has lost one calls nobody.
        if (!self || !other) continue;
        Collision col;
        if (!e.pair.trigger) {
            col.collider = other;
            col.rigidbody = source_.BodyOf(other);
            col.gameObject = other->gameObject();
            col.relativeVelocity = side == 0 ? e.pair.relVel : -e.pair.relVel;
            col.contacts = e.pair.points;
            // Points are stored as seen from a, so b gets the normals reversed and the colliders
            // swapped.
            if (side == 1)
                for (ContactPoint& cp : col.contacts) {
                    cp.normal = -cp.normal;
                    std::swap(cp.thisCollider, cp.otherCollider);
                }
        }
        GameObject* targets[2] = {self->gameObject(), nullptr};
        // The body's object is called too, but only if it differs from the collider's, so no
        // component is called twice for one side.
        if (Rigidbody* rb = source_.BodyOf(self); rb && rb->gameObject() != targets[0]) targets[1] = rb->gameObject();
        for (GameObject* go : targets) {
            if (!go || go->IsBeingDestroyed() || !go->activeInHierarchy()) continue;
            // A callback may add or destroy components, so the loop runs over a copy. The ids are
            // tested before comp is followed.
            std::vector<std::pair<Component*, ObjectId>> list;
            for (auto& comp : go->components()) list.emplace_back(comp.get(), comp->Id());
            const ObjectId goId = go->Id();
            for (auto& [comp, id] : list) {
                if (!HandleTable::IsAlive(id) || !HandleTable::IsAlive(goId) || !comp->isActiveAndEnabled()) continue;
                if (!HandleTable::IsAlive(other->Id())) break;
                if (e.pair.trigger) {
                    if (e.enter) comp->OnTriggerEnter(*other);
                    else comp->OnTriggerExit(*other);
                } else {
                    if (e.enter) comp->OnCollisionEnter(col);
                    else comp->OnCollisionExit(col);
                }
            }
        }
    }
}

// Enters stay queued; only exits are taken back.
void ContactPairs::DropExitsFor(const Collider* c) {
    std::erase_if(pending_, [&](const Pending& e) { return !e.enter && (e.pair.a.Raw() == c || e.pair.b.Raw() == c); });
}

void ContactPairs::DeliverPending() {
    // Events queued by a callback land in the other vector and wait for the next call, so the one
    // being looped over does not change.
    delivering_.swap(pending_);
    for (const Pending& e : delivering_) Deliver(e);
    delivering_.clear();
}

// delivering_ is left alone, as Clear may be called from a callback while DeliverPending loops
// over it; the flag turns the remaining deliveries into no-ops. Nothing in this class resets the
// flag.
void ContactPairs::Clear() {
    unloading = true;
    pairs_.clear();
    perCollider_.clear();
    pending_.clear();
}

}  // namespace br
