#pragma once
// The pairs of colliders touching after each step and the callbacks they owe: enters when a pair
// is first seen, exits when it is gone (or one side left the world), queued during the step and
// delivered after it. A pair that goes on touching keeps its slot and its points' storage, so
// steady contact allocates nothing.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <unordered_map>
#include <vector>

#include "engine/physics/Bullet.h"
#include "engine/physics/Collider.h"

namespace br {

class ContactPairs {
public:
    explicit ContactPairs(const ObjectLookup& source) : source_(source) {}

    // The manifolds after a step: new pairs queue their enters, vanished ones their exits.
    void Collect(btCollisionDispatcher& dispatcher);
    // The collider leaves: its pairs end, their exits queued.
    void QueueExitsFor(const Collider* c);
    // Its queued exits delivered now (it is about to be destroyed), its queued enters dropped.
    void FlushExitsFor(const Collider* c);
    // It only moves between the static world and a body: its queued exits are no exits.
    void DropExitsFor(const Collider* c);
    // Every queued callback, in order.
    void DeliverPending();
    // The scene goes: no callbacks into it, no pairs left.
    void Clear();
    bool unloading = false;

    size_t count() const { return pairs_.size(); }
    size_t pendingCount() const { return pending_.size(); }

private:
    struct Key {
        uint64_t a, b;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ULL ^ k.b); }
    };
    struct State {
        Ref<Collider> a, b;
        bool trigger = false;
        bool entered = false;   // its enter callback is queued
        uint64_t seen = 0;      // the step that last found it touching
        std::vector<ContactPoint> points;  // contact pairs: points seen from a
        glm::vec3 relVel{0.0f};            // velocity of a relative to b
    };
    struct Pending {
        State pair;
        bool enter;
    };
    static Key KeyOf(const Collider* a, const Collider* b);
    void Count(const State& s, int d);
    void Deliver(const Pending& e);

    const ObjectLookup& source_;
    std::unordered_map<Key, State, KeyHash> pairs_;
    uint64_t step_ = 0;
    // Pairs per collider, so a collider in none leaves without a search through them all.
    std::unordered_map<const Collider*, uint32_t> perCollider_;
    std::vector<Pending> pending_;
    std::vector<Pending> delivering_;
};

}  // namespace br
