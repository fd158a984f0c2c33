#include "engine/physics/CubeIndex.h"

#include <cstddef>

#include <algorithm>
#include <array>
#include <cmath>

namespace br {

namespace {
uint64_t Mix(int64_t k) {
    uint64_t x = static_cast<uint64_t>(k);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
}
}  // namespace

CubeIndex::CubeIndex(float cellSize) : cell_(cellSize), invCell_(1.0f / cellSize) {
    rotations_.push_back(glm::quat(1, 0, 0, 0));
    slots_.resize(64, Slot{0, -1, 0});
}

void CubeIndex::Clear() {
    entries_.clear();
    free_ = -1;
    live_ = 0;
    slots_.assign(64, Slot{0, -1, 0});
    usedSlots_ = 0;
    sizes_.clear();
    reaches_.clear();
    smallReach_ = 0;
    bigLive_ = 0;
    rotations_.assign(1, glm::quat(1, 0, 0, 0));
    maxReach_ = 0;
    lo_ = glm::vec3(1e30f);
    hi_ = glm::vec3(-1e30f);
    std::fill(std::begin(layerCounts_), std::end(layerCounts_), 0u);
    inserts_ += kRecent + 1;  // every list kept of the old entries is stale
}

size_t CubeIndex::bytes() const {
    return entries_.capacity() * sizeof(Entry) + slots_.capacity() * sizeof(Slot) + sizes_.capacity() * sizeof(glm::vec3) +
           reaches_.capacity() * sizeof(float) +
           rotations_.capacity() * sizeof(glm::quat);
}

uint32_t CubeIndex::layersPresent() const {
    uint32_t m = 0;
    for (int i = 0; i < 32; ++i)
        if (layerCounts_[i]) m |= 1u << i;
    return m;
}

int32_t* CubeIndex::FindHead(int64_t key) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = Mix(key) & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.used) return nullptr;
        if (s.key == key) return const_cast<int32_t*>(&s.head);
    }
}

int32_t& CubeIndex::HeadFor(int64_t key) {
    if ((usedSlots_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = Mix(key) & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (!s.used) {
            s = Slot{key, -1, 1};
            ++usedSlots_;
            return s.head;
        }
        if (s.key == key) return s.head;
    }
}

// A cell left empty at the end of its probe run is freed, and so are the empty ones before it: no
// other key's run goes through a slot whose next one is free. (A box placed with one size and
// then given another, as a collider is made and then sized, would otherwise leave a cell of the
// other size class behind for every box, until the table grows.)
void CubeIndex::FreeTail(int32_t* head) {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(reinterpret_cast<Slot*>(reinterpret_cast<char*>(head) - offsetof(Slot, head)) - slots_.data());
    while (slots_[i].used && slots_[i].head < 0 && !slots_[(i + 1) & mask].used) {
        slots_[i] = Slot{0, -1, 0};
        --usedSlots_;
        i = (i - 1) & mask;
    }
}

void CubeIndex::Grow() {
    // Cells that went empty are dropped on the way.
    std::vector<Slot> old;
    old.swap(slots_);
    size_t live = 0;
    for (const Slot& s : old)
        if (s.used && s.head >= 0) ++live;
    size_t n = 64;
    while (n < (live + 1) * 4) n *= 2;
    slots_.assign(n, Slot{0, -1, 0});
    usedSlots_ = 0;
    const size_t mask = n - 1;
    for (const Slot& s : old) {
        if (!s.used || s.head < 0) continue;
        for (size_t i = Mix(s.key) & mask;; i = (i + 1) & mask)
            if (!slots_[i].used) {
                slots_[i] = s;
                ++usedSlots_;
                break;
            }
    }
}

uint16_t CubeIndex::SizeIndex(const glm::vec3& h) {
    for (size_t i = 0; i < sizes_.size(); ++i)
        if (glm::all(glm::lessThan(glm::abs(sizes_[i] - h), glm::vec3(1e-5f)))) return static_cast<uint16_t>(i);
    if (sizes_.size() >= 0xFFFF) return 0;  // palette full: the nearest match would do, the first one must
    sizes_.push_back(h);
    reaches_.push_back(glm::length(h));
    return static_cast<uint16_t>(sizes_.size() - 1);
}

uint16_t CubeIndex::RotationIndex(const glm::quat& q0) {
    glm::quat q = glm::normalize(q0);
    if (q.w < 0) q = -q;
    const auto same = [&q](const glm::quat& r) {
        return std::abs(r.x - q.x) < 1e-5f && std::abs(r.y - q.y) < 1e-5f && std::abs(r.z - q.z) < 1e-5f &&
               std::abs(r.w - q.w) < 1e-5f;
    };
    // The cubes of one object arrive together: the last one's rotation first (settled loose
    // cubes add rotations of their own, so the object's may lie far back in the palette).
    if (lastRotation_ < rotations_.size() && same(rotations_[lastRotation_])) return static_cast<uint16_t>(lastRotation_);
    // Newest first.
    for (size_t i = rotations_.size(); i-- > 0;)
        if (same(rotations_[i])) {
            lastRotation_ = i;
            return static_cast<uint16_t>(i);
        }
    if (rotations_.size() >= 0xFFFF) return 0;
    rotations_.push_back(q);
    lastRotation_ = rotations_.size() - 1;
    return static_cast<uint16_t>(rotations_.size() - 1);
}

void CubeIndex::Link(int32_t id) {
    Entry& e = entries_[id];
    const glm::ivec3 c = Cell(e.center);
    int32_t& head = HeadFor(Key(c.x, c.y, c.z, Big(e)));
    e.next = head;
    head = id;
    lo_ = glm::min(lo_, e.center);
    hi_ = glm::max(hi_, e.center);
}

void CubeIndex::Unlink(int32_t id) {
    Entry& e = entries_[id];
    const glm::ivec3 c = Cell(e.center);
    int32_t* head = FindHead(Key(c.x, c.y, c.z, Big(e)));
    if (!head) return;
    for (int32_t* p = head; *p >= 0; p = &entries_[*p].next)
        if (*p == id) {
            *p = e.next;
            if (*head < 0) FreeTail(head);
            return;
        }
}

int32_t CubeIndex::Insert(Collider* owner, const glm::vec3& center, const glm::quat& rotation,
                          const glm::vec3& halfExtents, int layer) {
    int32_t id;
    if (free_ >= 0) {
        id = free_;
        free_ = entries_[id].next;
    } else {
        id = static_cast<int32_t>(entries_.size());
        entries_.emplace_back();
    }
    Entry& e = entries_[id];
    e.center = center;
    e.owner = owner;
    e.proxy = -1;
    e.size = SizeIndex(halfExtents);
    e.rotation = RotationIndex(rotation);
    e.layer = static_cast<uint8_t>(layer & 31);
    e.live = 1;
    Sized(e);
    ++layerCounts_[e.layer];
    ++live_;
    Link(id);
    Inserted(center, halfExtents);
    return id;
}

void CubeIndex::Sized(const Entry& e) {
    const float r = reaches_[e.size];
    maxReach_ = std::max(maxReach_, r);
    if (r > kSmallReach) ++bigLive_;
    else smallReach_ = std::max(smallReach_, r);
}

void CubeIndex::Remove(int32_t id) {
    Unlink(id);
    Entry& e = entries_[id];
    if (Big(e)) --bigLive_;
    --layerCounts_[e.layer];
    --live_;
    e.owner = nullptr;
    e.live = 0;
    e.next = free_;
    free_ = id;
}

void CubeIndex::Move(int32_t id, const glm::vec3& center, const glm::quat& rotation, const glm::vec3& halfExtents) {
    Unlink(id);
    Entry& e = entries_[id];
    if (Big(e)) --bigLive_;
    e.center = center;
    e.size = SizeIndex(halfExtents);
    e.rotation = RotationIndex(rotation);
    Sized(e);
    Link(id);
    Inserted(center, halfExtents);
}

bool CubeIndex::RayHits(const Entry& e, const glm::vec3& o, const glm::vec3& d, float maxT, float& t,
                        glm::vec3& n) const {
    const glm::vec3& h = sizes_[e.size];
    glm::vec3 lo = o - e.center, ld = d;
    const bool rotated = e.rotation != 0;
    if (rotated) {
        const glm::quat inv = glm::inverse(rotations_[e.rotation]);
        lo = inv * lo;
        ld = inv * ld;
    }
    float t0 = 0.0f, t1 = maxT;
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(ld[i]) < 1e-12f) {
            if (lo[i] < -h[i] || lo[i] > h[i]) return false;
            continue;
        }
        const float inv = 1.0f / ld[i];
        float ta = (-h[i] - lo[i]) * inv, tb = (h[i] - lo[i]) * inv;
        float s = -1.0f;
        if (ta > tb) {
            std::swap(ta, tb);
            s = 1.0f;
        }
        if (ta > t0) {
            t0 = ta;
            axis = i;
            sign = s;
        }
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    if (axis < 0) return false;  // starts inside: a ray from inside a box does not hit it
    t = t0;
    glm::vec3 ln(0.0f);
    ln[axis] = sign;
    n = rotated ? rotations_[e.rotation] * ln : ln;
    return true;
}

bool CubeIndex::Raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, uint32_t mask, int32_t& hitId,
                        float& distance, glm::vec3& normal) const {
    if (live_ == 0 || !(mask & layersPresent())) return false;
    // Clip the ray to the bounds of the grid, grown by the largest box.
    const glm::vec3 lo = lo_ - glm::vec3(maxReach_ + cell_), hi = hi_ + glm::vec3(maxReach_ + cell_);
    float t0 = 0.0f, t1 = maxDistance;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(dir[i]) < 1e-12f) {
            if (origin[i] < lo[i] || origin[i] > hi[i]) return false;
            continue;
        }
        float ta = (lo[i] - origin[i]) / dir[i], tb = (hi[i] - origin[i]) / dir[i];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (t0 > t1) return false;
    // Walk the cells along the ray; a box can reach into the neighbouring cells, so each step
    // looks at the 3x3x3 block around the current cell and stops once nothing nearer can come.
    const glm::vec3 start = origin + dir * t0;
    glm::ivec3 cell = Cell(start);
    const glm::ivec3 step(dir.x > 0 ? 1 : -1, dir.y > 0 ? 1 : -1, dir.z > 0 ? 1 : -1);
    glm::vec3 tMax, tDelta;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(dir[i]) < 1e-12f) {
            tMax[i] = 1e30f;
            tDelta[i] = 1e30f;
            continue;
        }
        const float boundary = (cell[i] + (step[i] > 0 ? 1 : 0)) * cell_;
        tMax[i] = t0 + (boundary - start[i]) / dir[i];
        tDelta[i] = cell_ / std::abs(dir[i]);
    }
    float best = maxDistance;
    bool found = false;
    float tCell = t0;
    const int reachCells = static_cast<int>(std::ceil(maxReach_ * invCell_));
    // A cell of this block was looked at before when it lies in the block of an earlier cell of
    // the walk. The walk moves one axis a step, never back, so a cell more than 6 * reach steps
    // back is more than twice the reach away: the last few cells tell it, with no list that
    // grows with the ray (and no allocation).
    constexpr int kRecentCells = 64;
    std::array<glm::ivec3, kRecentCells> recent;
    const int keep = std::min(6 * reachCells + 1, kRecentCells);
    int walked = 0;
    auto seenBefore = [&](const glm::ivec3& c) {
        for (int k = 1; k <= std::min(walked, keep); ++k) {
            const glm::ivec3 d = glm::abs(c - recent[static_cast<size_t>((walked - k) % kRecentCells)]);
            if (d.x <= reachCells && d.y <= reachCells && d.z <= reachCells) return true;
        }
        return false;
    };
    while (tCell <= t1 && tCell <= best + (reachCells + 1) * cell_ * 1.8f) {
        for (int x = -reachCells; x <= reachCells; ++x)
            for (int y = -reachCells; y <= reachCells; ++y)
                for (int z = -reachCells; z <= reachCells; ++z) {
                    const int64_t k = Key(cell.x + x, cell.y + y, cell.z + z);
                    if (seenBefore(cell + glm::ivec3(x, y, z))) continue;
                    for (const bool big : {false, true}) {
                        if (big && bigLive_ == 0) break;
                        const int32_t* head = FindHead(big ? Key(cell.x + x, cell.y + y, cell.z + z, true) : k);
                        if (!head) continue;
                        for (int32_t id = *head; id >= 0; id = entries_[id].next) {
                            const Entry& e = entries_[id];
                            if (!(mask & (1u << e.layer))) continue;
                            float t;
                            glm::vec3 n;
                            if (RayHits(e, origin, dir, best, t, n) && t <= best) {
                                best = t;
                                hitId = id;
                                normal = n;
                                found = true;
                            }
                        }
                    }
                }
        recent[static_cast<size_t>(walked % kRecentCells)] = cell;
        ++walked;
        int axis = tMax.x < tMax.y ? (tMax.x < tMax.z ? 0 : 2) : (tMax.y < tMax.z ? 1 : 2);
        tCell = tMax[axis];
        tMax[axis] += tDelta[axis];
        cell[axis] += step[axis];
    }
    if (found) distance = best;
    return found;
}

}  // namespace br
