#pragma once
// A uniform hash grid of resting cube boxes. Levels hold up to 100 000 cubes and the ball asks
// around itself every frame, so a query must cost what is near it. An entry is 40 bytes:
// rotations and sizes are shared through small palettes (the cubes of one object share both).
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace br {

class Collider;

class CubeIndex {
public:
    struct Entry {
        glm::vec3 center;
        int32_t next;       // next entry in the cell, or in the free list
        Collider* owner;    // null for a free slot
        int32_t proxy;      // materialised Bullet object near moving bodies, -1 none
        uint16_t size;      // index into the half-extent palette
        uint16_t rotation;  // index into the rotation palette
        uint8_t layer;
        uint8_t live;  // 0 for a free slot
        uint8_t pad[2];
    };
    static_assert(sizeof(Entry) <= 40);

    explicit CubeIndex(float cellSize = 1.0f);

    int32_t Insert(Collider* owner, const glm::vec3& center, const glm::quat& rotation, const glm::vec3& halfExtents,
                   int layer);
    void Remove(int32_t id);
    void Move(int32_t id, const glm::vec3& center, const glm::quat& rotation, const glm::vec3& halfExtents);
    void SetLayer(int32_t id, int layer) {
        --layerCounts_[entries_[id].layer];
        entries_[id].layer = static_cast<uint8_t>(layer & 31);
        ++layerCounts_[entries_[id].layer];
    }
    void Clear();

    const Entry& entry(int32_t id) const { return entries_[id]; }
    Entry& entry(int32_t id) { return entries_[id]; }
    const glm::vec3& halfExtents(const Entry& e) const { return sizes_[e.size]; }
    const glm::quat& rotation(const Entry& e) const { return rotations_[e.rotation]; }
    size_t count() const { return live_; }
    size_t bytes() const;
    uint32_t layersPresent() const;

    // Entries whose box touches the sphere, on layers in `mask`; the walk stops after `limit`.
    template <class F>
    void OverlapSphere(const glm::vec3& c, float r, uint32_t mask, F&& visit, size_t limit = SIZE_MAX) const;
    // Entries whose bounding sphere touches the box (a coarse test for contacts and sweeps).
    template <class F>
    void QueryAabb(const glm::vec3& lo, const glm::vec3& hi, F&& visit) const;
    // Inserts and moves so far. A list of entries near a place, kept by the caller, stays whole
    // while none of those since landed in its box: removed entries are told by a null owner, moved
    // ones by a centre that changed (what they moved to is one of the inserts).
    uint64_t inserts() const { return inserts_; }
    bool InsertedInto(uint64_t since, const glm::vec3& lo, const glm::vec3& hi) const;
    // Nearest box the ray hits within maxDistance.
    bool Raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, uint32_t mask, int32_t& id,
                 float& distance, glm::vec3& normal) const;

    // Exact tests against one entry.
    bool SphereTouches(const Entry& e, const glm::vec3& c, float r) const;
    bool RayHits(const Entry& e, const glm::vec3& o, const glm::vec3& d, float maxT, float& t, glm::vec3& n) const;

private:
    struct Slot {
        int64_t key;
        int32_t head;
        int32_t used;  // 0 empty, 1 used
    };
    // Boxes that reach further than kSmallReach from their centre are kept in cells of their own
    // (the key's top bit): a query widens its box by the reach of what it looks for, and one big
    // box in a level made every query walk the cells around it full of small cubes.
    static constexpr float kSmallReach = 0.25f;
    static int64_t Key(int x, int y, int z, bool big = false) {
        return static_cast<int64_t>((uint64_t(big) << 63) | (uint64_t(x & 0x1FFFFF) << 42) |
                                    (uint64_t(y & 0x1FFFFF) << 21) | uint64_t(z & 0x1FFFFF));
    }
    bool Big(const Entry& e) const { return reaches_[e.size] > kSmallReach; }
    // The cells' classes a query walks, each with how far its boxes reach.
    template <class F>
    void ForClasses(F&& f) const {
        f(false, smallReach_);
        if (bigLive_ > 0) f(true, maxReach_);
    }
    glm::ivec3 Cell(const glm::vec3& p) const { return glm::ivec3(glm::floor(p * invCell_)); }
    int32_t* FindHead(int64_t key) const;
    int32_t& HeadFor(int64_t key);
    void Grow();
    void FreeTail(int32_t* head);
    void Sized(const Entry& e);  // the reaches kept, for an entry given its size
    void Link(int32_t id);
    void Unlink(int32_t id);
    uint16_t SizeIndex(const glm::vec3& h);
    uint16_t RotationIndex(const glm::quat& q);

    float cell_, invCell_;
    std::vector<Entry> entries_;
    int32_t free_ = -1;
    size_t live_ = 0;
    std::vector<Slot> slots_;
    size_t usedSlots_ = 0;
    std::vector<glm::vec3> sizes_;
    std::vector<glm::quat> rotations_;
    std::vector<float> reaches_;  // the half-extent palette's bounding radii
    float maxReach_ = 0.0f;       // largest bounding radius of any entry
    float smallReach_ = 0.0f;     // and of any not big
    size_t bigLive_ = 0;
    glm::vec3 lo_{1e30f}, hi_{-1e30f};  // bounds of every centre ever inserted
    uint32_t layerCounts_[32] = {};
    size_t lastRotation_ = 0;  // the palette entry the last insert used
    static constexpr uint64_t kRecent = 256;
    uint64_t inserts_ = 0;
    std::array<glm::vec4, kRecent> recent_{};  // the last inserts' centres and reaches
    void Inserted(const glm::vec3& center, const glm::vec3& halfExtents) {
        recent_[inserts_ % kRecent] = glm::vec4(center, glm::length(halfExtents));
        ++inserts_;
    }
};

inline bool CubeIndex::InsertedInto(uint64_t since, const glm::vec3& lo, const glm::vec3& hi) const {
    if (inserts_ - since > kRecent) return true;
    for (uint64_t k = since; k < inserts_; ++k) {
        const glm::vec4& r = recent_[k % kRecent];
        const glm::vec3 c(r);
        if (glm::all(glm::greaterThanEqual(c + r.w, lo)) && glm::all(glm::lessThanEqual(c - r.w, hi))) return true;
    }
    return false;
}

inline bool CubeIndex::SphereTouches(const Entry& e, const glm::vec3& c, float r) const {
    const glm::vec3& h = sizes_[e.size];
    glm::vec3 d = c - e.center;
    if (e.rotation != 0) d = glm::inverse(rotations_[e.rotation]) * d;
    const glm::vec3 q = glm::clamp(d, -h, h);
    const glm::vec3 diff = d - q;
    return glm::dot(diff, diff) <= r * r;
}

template <class F>
void CubeIndex::OverlapSphere(const glm::vec3& c, float r, uint32_t mask, F&& visit, size_t limit) const {
    if (live_ == 0 || limit == 0) return;
    size_t found = 0;
    ForClasses([&](bool big, float entryReach) {
        if (found >= limit) return;
        const float reach = r + entryReach;
        // Entries sit in the cell of their centre: cells beyond every centre hold nothing.
        const glm::ivec3 a = glm::max(Cell(c - glm::vec3(reach)), Cell(lo_));
        const glm::ivec3 b = glm::min(Cell(c + glm::vec3(reach)), Cell(hi_));
        const float reach2 = reach * reach;
        for (int x = a.x; x <= b.x; ++x) {
            const float cx = glm::clamp(c.x, x * cell_, (x + 1) * cell_) - c.x;
            for (int y = a.y; y <= b.y; ++y) {
                const float cy = glm::clamp(c.y, y * cell_, (y + 1) * cell_) - c.y;
                if (cx * cx + cy * cy > reach2) continue;
                for (int z = a.z; z <= b.z; ++z) {
                    const float cz = glm::clamp(c.z, z * cell_, (z + 1) * cell_) - c.z;
                    if (cx * cx + cy * cy + cz * cz > reach2) continue;
                    const int32_t* head = FindHead(Key(x, y, z, big));
                    if (!head) continue;
                    for (int32_t id = *head; id >= 0; id = entries_[id].next) {
                        const Entry& e = entries_[id];
                        if (!(mask & (1u << e.layer))) continue;
                        if (!SphereTouches(e, c, r)) continue;
                        visit(id);
                        if (++found >= limit) return;
                    }
                }
            }
        }
    });
}

template <class F>
void CubeIndex::QueryAabb(const glm::vec3& lo, const glm::vec3& hi, F&& visit) const {
    if (live_ == 0) return;
    ForClasses([&](bool big, float entryReach) {
        const glm::ivec3 a = Cell(lo - glm::vec3(entryReach)), b = Cell(hi + glm::vec3(entryReach));
        // A huge box would walk empty cells: clamp it to where entries exist.
        const glm::ivec3 la = Cell(lo_), lb = Cell(hi_);
        const glm::ivec3 ca = glm::max(a, la), cb = glm::min(b, lb);
        for (int x = ca.x; x <= cb.x; ++x)
            for (int y = ca.y; y <= cb.y; ++y)
                for (int z = ca.z; z <= cb.z; ++z) {
                    const int32_t* head = FindHead(Key(x, y, z, big));
                    if (!head) continue;
                    for (int32_t id = *head; id >= 0; id = entries_[id].next) {
                        const Entry& e = entries_[id];
                        const float reach = reaches_[e.size];
                        if (glm::any(glm::lessThan(e.center + reach, lo)) || glm::any(glm::greaterThan(e.center - reach, hi)))
                            continue;
                        visit(id);
                    }
                }
    });
}

}  // namespace br
