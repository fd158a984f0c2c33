#include "engine/physics/DebrisSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

#include "engine/physics/Bullet.h"
#include "engine/physics/CubeIndex.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"

namespace br {

namespace {
constexpr int kMaxContacts = 24;
constexpr int kSolveContacts = 24;
constexpr float kFormation = 0.04f;  // speeds this close keep cubes where they are to each other
constexpr float kSlop = 0.002f;
constexpr int kStillSteps = 6;
constexpr float kSleepSpeed = 0.1f;  // the fastest any point of a still cube moves, its corners' spin counted
// A cube that stays within kWander of one place and kTurn of one turn for kHeldSteps sleeps,
// still or not.
constexpr int kHeldSteps = 12;
constexpr float kWander = 0.01f;
constexpr float kTurn = 0.1f;  // radians
// A cube falling this fast has left what it stood on, and what stood on it goes with it. Slower
// than this is a cube trembling in a heap: waking what lies on it for that kept whole heaps awake.
constexpr float kFallWake = 0.5f;
constexpr float kSettled = 1e-4f;  // a velocity change per sweep too small to see

// The face a point inside a box leaves by: the one that looks at `hint` (the other body's
// centre, in the box's frame), so a cube sitting on a cube is never shoved sideways. One per
// pair of bodies, shared by all the corners.
struct ExitFace {
    int axis;
    float sign;
};
inline ExitFace FaceToward(const glm::vec3& hint, const glm::vec3& h) {
    const glm::vec3 r = glm::abs(hint) / h;
    const int axis = r.x > r.y ? (r.x > r.z ? 0 : 2) : (r.y > r.z ? 1 : 2);
    return {axis, hint[axis] >= 0 ? 1.0f : -1.0f};
}

// A point against a box (in the box's frame): the face it is nearest to, if it is inside or just
// outside one face. Points on an edge count as over the face: stacked cubes meet edge to edge.
[[gnu::always_inline]] inline bool BoxPoint(const glm::vec3& q, const glm::vec3& h, float spec, float& s, glm::vec3& nl, const ExitFace& exit) {
    const glm::vec3 a = glm::abs(q) - h;
    int outside = 0, axis = 0;
    const float edge = 2e-3f;
    for (int i = 0; i < 3; ++i)
        if (a[i] > edge) {
            ++outside;
            axis = i;
        }
    if (outside == 0) {
        axis = exit.axis;
        s = glm::abs(q[axis]) - h[axis];
        nl = glm::vec3(0.0f);
        nl[axis] = exit.sign;
        if (q[axis] * nl[axis] < 0) s = -(glm::abs(q[axis]) + h[axis]);  // beyond the middle: deep
        return true;
    }
    if (outside > 1 || a[axis] >= spec) return false;
    s = a[axis];
    nl = glm::vec3(0.0f);
    nl[axis] = q[axis] >= 0 ? 1.0f : -1.0f;
    return true;
}

struct CornerTriangles : btTriangleCallback {
    const glm::vec3* corners;  // in the mesh's local space
    glm::vec3 centre;
    float spec, depth;
    const btTransform* pose;
    DebrisContact* out;
    int* n;
    void processTriangle(btVector3* t, int, int) override {
        const glm::vec3 a = ToGlm(t[0]), b = ToGlm(t[1]), c = ToGlm(t[2]);
        glm::vec3 nt = glm::cross(b - a, c - a);
        const float len = glm::length(nt);
        if (len < 1e-12f) return;
        nt /= len;
        // Two-sided: the cube is on the side its centre is on.
        if (glm::dot(centre - a, nt) < 0) nt = -nt;
        for (int k = 0; k < 8 && *n < kMaxContacts; ++k) {
            const glm::vec3& p = corners[k];
            const float s = glm::dot(p - a, nt);
            if (s >= spec || s < -depth) continue;
            const glm::vec3 q = p - nt * s;
            // Inside the triangle (barycentric, a little tolerance at the edges).
            const glm::vec3 v0 = b - a, v1 = c - a, v2 = q - a;
            const float d00 = glm::dot(v0, v0), d01 = glm::dot(v0, v1), d11 = glm::dot(v1, v1);
            const float d20 = glm::dot(v2, v0), d21 = glm::dot(v2, v1);
            const float den = d00 * d11 - d01 * d01;
            if (std::abs(den) < 1e-20f) continue;
            const float v = (d11 * d20 - d01 * d21) / den, w = (d00 * d21 - d01 * d20) / den;
            if (v < -1e-3f || w < -1e-3f || v + w > 1.001f) continue;
            out[(*n)++] = {ToGlm((*pose) * ToBt(p)), ToGlm(pose->getBasis() * ToBt(nt)), s};
        }
    }
};
}  // namespace

int32_t DebrisSolver::Add(Body body) {
    body.R = glm::mat3_cast(body.rot);
    bodies_.push_back(std::move(body));
    corners_.resize(bodies_.size());
    UpdateCorners(bodies_.size() - 1);
    return static_cast<int32_t>(bodies_.size()) - 1;
}

void DebrisSolver::Refit(int32_t slot) {
    bodies_[slot].R = glm::mat3_cast(bodies_[slot].rot);
    UpdateCorners(static_cast<size_t>(slot));
}

int32_t DebrisSolver::Remove(int32_t slot, bool wake) {
    // Whatever sleeps on it must notice it is gone.
    if (wake) WakeAround(bodies_[slot].pos, WakeReach(bodies_[slot]));
    const int32_t last = static_cast<int32_t>(bodies_.size()) - 1;
    int32_t moved = -1;
    if (slot != last) {
        bodies_[slot] = std::move(bodies_[last]);
        corners_[slot] = corners_[last];
        moved = last;
    }
    bodies_.pop_back();
    corners_.pop_back();
    return moved;
}

void DebrisSolver::WakeAround(const glm::vec3& center, float radius) {
    if (bodies_.empty() || wakeAround_.size() >= 256) return;
    wakeAround_.emplace_back(center, radius);
}

size_t DebrisSolver::AwakeCount() const {
    size_t n = 0;
    for (const Body& d : bodies_) n += d.asleep ? 0 : 1;
    return n;
}

void DebrisSolver::FindContacts(Body& d, float dt, const DebrisStatics& statics, DebrisContact* out, int& n) {
    n = 0;
    const float reach = glm::length(d.half);
    const float spec = 0.01f + glm::length(d.vel) * dt + glm::length(d.angVel) * reach * dt;
    const int layer = d.params.layer;
    const glm::vec3 lo = d.pos - glm::vec3(reach + spec), hi = d.pos + glm::vec3(reach + spec);
    if (d.candVersion != statics.version || glm::any(glm::lessThan(lo, d.candLo)) || glm::any(glm::greaterThan(hi, d.candHi))) {
        d.cand.clear();
        d.candLo = lo - glm::vec3(0.3f);
        d.candHi = hi + glm::vec3(0.3f);
        d.candVersion = statics.version;
        struct Cb : btBroadphaseAabbCallback {
            std::vector<const btCollisionObject*>* out;
            int layer;
            bool process(const btBroadphaseProxy* proxy) override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                auto* info = static_cast<const ObjInfo*>(o->getUserPointer());
                if (info && info->kind == ObjKind::Static && Layers::Collide(layer, info->go->layer())) out->push_back(o);
                return true;
            }
        } cb;
        cb.out = &d.cand;
        cb.layer = layer;
        statics.broadphase->aabbTest(ToBt(d.candLo), ToBt(d.candHi), cb);
    }
    const int32_t self = static_cast<int32_t>(&d - bodies_.data());
    const glm::vec3* corners = corners_[self].data();
    for (const btCollisionObject* o : d.cand) {
        const btTransform& T = o->getWorldTransform();
        const btCollisionShape* shape = o->getCollisionShape();
        switch (shape->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE: {
                const glm::vec3 h = ToGlm(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
                const ExitFace exit = FaceToward(ToGlm(T.invXform(ToBt(d.pos))), h);
                for (int k = 0; k < 8 && n < kMaxContacts; ++k) {
                    float s;
                    glm::vec3 nl;
                    if (BoxPoint(ToGlm(T.invXform(ToBt(corners[k]))), h, spec, s, nl, exit))
                        out[n++] = {corners[k], ToGlm(T.getBasis() * ToBt(nl)), s};
                }
                break;
            }
            case SPHERE_SHAPE_PROXYTYPE:
            case CAPSULE_SHAPE_PROXYTYPE: {
                glm::vec3 a(0.0f), b(0.0f);
                float R;
                if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
                    R = static_cast<const btSphereShape*>(shape)->getRadius();
                } else {
                    auto* cap = static_cast<const btCapsuleShape*>(shape);
                    R = cap->getRadius();
                    a[cap->getUpAxis()] = -cap->getHalfHeight();
                    b[cap->getUpAxis()] = cap->getHalfHeight();
                }
                for (int k = 0; k < 8 && n < kMaxContacts; ++k) {
                    const glm::vec3 q = ToGlm(T.invXform(ToBt(corners[k])));
                    const glm::vec3 ab = b - a;
                    const float l2 = glm::dot(ab, ab);
                    const float t = l2 > 0 ? std::clamp(glm::dot(q - a, ab) / l2, 0.0f, 1.0f) : 0.0f;
                    const glm::vec3 dv = q - (a + ab * t);
                    const float len = glm::length(dv);
                    if (len < 1e-6f || len - R >= spec) continue;
                    out[n++] = {corners[k], ToGlm(T.getBasis() * ToBt(dv / len)), len - R};
                }
                break;
            }
            case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
                glm::vec3 local[8];
                glm::vec3 llo(1e30f), lhi(-1e30f);
                for (int k = 0; k < 8; ++k) {
                    local[k] = ToGlm(T.invXform(ToBt(corners[k])));
                    llo = glm::min(llo, local[k]);
                    lhi = glm::max(lhi, local[k]);
                }
                CornerTriangles cb;
                cb.corners = local;
                cb.centre = ToGlm(T.invXform(ToBt(d.pos)));
                cb.spec = spec;
                cb.depth = 2 * reach;
                cb.pose = &T;
                cb.out = out;
                cb.n = &n;
                static_cast<const btConcaveShape*>(shape)->processAllTriangles(&cb, ToBt(llo - glm::vec3(spec)),
                                                                              ToBt(lhi + glm::vec3(spec)));
                break;
            }
            case CONVEX_HULL_SHAPE_PROXYTYPE: {
                const btConvexPolyhedron* poly = static_cast<const btConvexHullShape*>(shape)->getConvexPolyhedron();
                if (!poly) break;
                for (int k = 0; k < 8 && n < kMaxContacts; ++k) {
                    const btVector3 q = T.invXform(ToBt(corners[k]));
                    float best = -1e30f;
                    int face = -1;
                    for (int f = 0; f < poly->m_faces.size(); ++f) {
                        const btScalar* pl = poly->m_faces[f].m_plane;
                        const float s = pl[0] * q.x() + pl[1] * q.y() + pl[2] * q.z() + pl[3];
                        if (s > best) {
                            best = s;
                            face = f;
                        }
                    }
                    if (face < 0 || best >= spec) continue;
                    const btScalar* pl = poly->m_faces[face].m_plane;
                    out[n++] = {corners[k], ToGlm(T.getBasis() * btVector3(pl[0], pl[1], pl[2])), best};
                }
                break;
            }
            default:
                break;
        }
    }
    // Resting cubes are static ground too. The grid's cubes near it are listed once and kept while it stays in their box: a level's
    // objects pack hundreds of cubes into each cell of the grid, and walking them at every step was
    // most of what a loose cube cost. The list gives what the query would, in its order.
    const CubeIndex& cubes = *statics.cubes;
    if (d.gridOf != &cubes || glm::any(glm::lessThan(lo, d.gridLo)) || glm::any(glm::greaterThan(hi, d.gridHi)) ||
        cubes.InsertedInto(d.gridSince, d.gridLo, d.gridHi)) {
        d.grid.clear();
        d.gridOf = &cubes;
        d.gridLo = lo - glm::vec3(0.15f);
        d.gridHi = hi + glm::vec3(0.15f);
        cubes.QueryAabb(d.gridLo, d.gridHi, [&](int32_t id) {
            const CubeIndex::Entry& e = cubes.entry(id);
            d.grid.push_back({e.center, glm::length(cubes.halfExtents(e)), id});
        });
    }
    d.gridSince = cubes.inserts();  // the inserts until now were looked at
    for (const Body::Near& g : d.grid) {
        if (glm::any(glm::lessThan(g.center + g.reach, lo)) || glm::any(glm::greaterThan(g.center - g.reach, hi))) continue;
        const CubeIndex::Entry& e = cubes.entry(g.id);
        // Removed, or moved (what it moved to is listed anew if it came near); a size changes by a move.
        if (!e.live || e.center != g.center) continue;
        if (!Layers::Collide(layer, e.layer)) continue;
        BoxAgainstBox(d, corners, e.center, glm::mat3_cast(cubes.rotation(e)), cubes.halfExtents(e), nullptr, spec, out, n);
    }
    // Other loose cubes, held still for this cube's solve, nearest first: when the contacts run
    // out, the face neighbours (what carries the cube) have been heard before the diagonal ones.
    if (!nbStart_.empty()) {
        const uint32_t collides = layerMasks_[layer];
        constexpr int kMaxNear = 64;
        std::pair<float, int32_t> near[kMaxNear];
        int count = 0;
        for (int32_t q = nbStart_[self], end = nbStart_[self + 1]; q < end && count < kMaxNear; ++q) {
            const int32_t j = nb_[q];
            // It moves with this cube: nothing can close. (A new cube asks what holds it, moving
            // or not.)
            if (!probing_ && !mixed_[j] && spin_[j] + d.spinReach <= kFormation) {
                const glm::vec3 dv = glm::abs(pred_[j] - d.vel);
                if (dv.x <= kFormation && dv.y <= kFormation && dv.z <= kFormation) continue;
            }
            const glm::vec4& sph = spheres_[j];
            const glm::vec3 delta = glm::vec3(sph) - d.pos;
            const float r = reach + sph.w + spec;
            const float d2 = glm::dot(delta, delta);
            if (d2 > r * r) continue;
            if (!(collides & (1u << bodies_[j].params.layer))) continue;
            // Insertion by distance: the lists are short.
            int at = count++;
            for (; at > 0 && near[at - 1].first > d2; --at) near[at] = near[at - 1];
            near[at] = {d2, j};
        }
        for (int k = 0; k < count && n < kMaxContacts; ++k) {
            const int32_t j = near[k].second;
            const Body& o = bodies_[j];
            if (Separated(d, o, dt)) continue;
            // The lower of two cubes does not feel the upper one pressing on it: it is held by
            // what is below, and the upper one rests on it as on the ground.
            const int before = n;
            BoxAgainstBox(d, corners, o.pos, o.R, o.half, corners_[j].data(), spec, out, n);
            for (int c = before; c < n;)
                if (out[c].n.y < -0.3f) out[c] = out[--n];
                else ++c;
            // The other cube is held still for this solve, but not at rest: a cube beside one that
            // falls with it is not held up by rubbing it, and one lying on a cube that sinks goes
            // down with it. A cube coming closer pushes by its place only (handing on its speed
            // would send both away at the faster one's), and its spin is left out: in a tumbling
            // heap that only stirs its neighbours.
            if (o.asleep) continue;
            for (int c = before; c < n; ++c) {
                const float vn = glm::dot(o.vel, out[c].n);
                out[c].v = o.vel - out[c].n * std::max(vn, 0.0f);
            }
        }
    }
}

// Whether two loose cubes can skip their contacts this step: apart along one of their face axes
// by more than they can close in one step. In a heap most neighbours are diagonal ones, and
// cubes falling side by side never close on each other.
bool DebrisSolver::Separated(const Body& a, const Body& b, float dt) {
    const glm::vec3 t = b.pos - a.pos;
    const float dist = glm::length(t);
    const glm::vec3 dir = dist > 1e-6f ? t / dist : glm::vec3(0, 1, 0);
    const float closing = glm::dot(a.vel - b.vel, dir) + a.spinReach + b.spinReach;
    const float need = closing * dt - 1e-3f;  // a gap wider than this stays open this step
    const glm::mat3& A = a.R;
    const glm::mat3& B = b.R;
    // |A[i] . B[j]|, found along a's axes and used again along b's.
    float c[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) c[i][j] = std::abs(glm::dot(A[i], B[j]));
        const float rb = b.half.x * c[i][0] + b.half.y * c[i][1] + b.half.z * c[i][2];
        if (std::abs(glm::dot(t, A[i])) - a.half[i] - rb > need) return true;
    }
    for (int i = 0; i < 3; ++i) {
        const float ra = a.half.x * c[0][i] + a.half.y * c[1][i] + a.half.z * c[2][i];
        if (std::abs(glm::dot(t, B[i])) - b.half[i] - ra > need) return true;
    }
    return false;
}

uint64_t DebrisSolver::CellKey(const glm::ivec3& c) {
    return (uint64_t(uint32_t(c.x) & 0x1FFFFF) << 42) | (uint64_t(uint32_t(c.y) & 0x1FFFFF) << 21) |
           uint64_t(uint32_t(c.z) & 0x1FFFFF);
}

void DebrisSolver::BoxAgainstBox(const Body& d, const glm::vec3* corners, const glm::vec3& center,
                                     const glm::mat3& rot, const glm::vec3& h, const glm::vec3* otherCorners, float spec,
                                     DebrisContact* out, int& n) const {
    // Each box's corners in the other's frame: its centre there plus or minus its three half
    // axes there (rotation matrices: their transposes are their inverses).
    const glm::mat3 inv = glm::transpose(rot);
    const glm::mat3 dinv = glm::transpose(d.R);
    const glm::vec3 hint = inv * (d.pos - center);
    const glm::vec3 back = dinv * (center - d.pos);
    const glm::mat3 rel = inv * d.R;  // d's axes in the other box's frame; its transpose goes back
    const glm::mat3 relBack = glm::transpose(rel);
    const glm::vec3 ax = rel[0] * d.half.x, ay = rel[1] * d.half.y, az = rel[2] * d.half.z;
    const glm::vec3 bx = relBack[0] * h.x, by = relBack[1] * h.y, bz = relBack[2] * h.z;
    // The corners of a box that lies past a face of the other by the look-ahead or more give no
    // point (a point counts only over one face, closer than that), and a box that far from the
    // other is out of reach of its corners too, with the edge allowance added: most boxes near a
    // cube in a heap are its diagonal neighbours. The 1e-5 covers the rounding of the corners,
    // added up below in another order.
    const float far = std::max(spec, 2e-3f) + 1e-5f, farCross = spec + 4e-3f;
    const glm::vec3 gap = glm::abs(hint) - (glm::abs(ax) + glm::abs(ay) + glm::abs(az)) - h;
    const glm::vec3 gapBack = glm::abs(back) - (glm::abs(bx) + glm::abs(by) + glm::abs(bz)) - d.half;
    const float apart = std::max({gap.x, gap.y, gap.z}), apartBack = std::max({gapBack.x, gapBack.y, gapBack.z});
    if (apart <= far && apartBack <= farCross) {
        const ExitFace exit = FaceToward(hint, h);
        for (int k = 0; k < 8 && n < kMaxContacts; ++k) {
            const glm::vec3 q = hint + ((k & 1) ? ax : -ax) + ((k & 2) ? ay : -ay) + ((k & 4) ? az : -az);
            float s;
            glm::vec3 nl;
            if (BoxPoint(q, h, spec, s, nl, exit)) out[n++] = {corners[k], rot * nl, s};
        }
    }
    if (apartBack > far || apart > farCross) return;
    // And the other box's corners against this one: the support of a cube lying across an edge.
    const ExitFace exitBack = FaceToward(back, d.half);
    for (int k = 0; k < 8 && n < kMaxContacts; ++k) {
        const glm::vec3 q = back + ((k & 1) ? bx : -bx) + ((k & 2) ? by : -by) + ((k & 4) ? bz : -bz);
        float s;
        glm::vec3 nl;
        if (!BoxPoint(q, d.half, spec, s, nl, exitBack)) continue;
        // Boxes face to face meet corner on corner, and both corners are kept: the pair of
        // them holds a cube in a heap still sooner than one does.
        out[n++] = {otherCorners ? otherCorners[k] : d.pos + d.R * q, -(d.R * nl), s};
    }
}

// Every pair of loose cubes whose reaches may touch this step, each pair tested once: cubes are
// sorted by cell (cells as wide as two common reaches), and each cell meets itself and the half
// of its neighbours ahead of it. Pairs of sleeping cubes are skipped.
void DebrisSolver::FindPairs() {
    const size_t count = bodies_.size();
    constexpr float kMargin = 0.01f;  // the speculative distance every cube looks ahead
    // Cells fit the common reach, not the fastest cube's: the few cubes that reach further look
    // for their own pairs over as many cells as they need.
    float maxReach = 0.0f, maxSize = 0.0f, sum = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        maxReach = std::max(maxReach, spheres_[i].w);
        maxSize = std::max(maxSize, glm::length(bodies_[i].half));
        sum += spheres_[i].w;
    }
    const float cellReach = std::max(maxSize, std::min(maxReach, 1.25f * sum / static_cast<float>(count)));
    const float invCell = 1.0f / std::max(2.0f * cellReach + kMargin, 1e-3f);
    size_t size = 64;
    while (size < count * 2) size *= 2;
    const size_t mask = size - 1;
    cellTable_.assign(size, -1);
    cellKeys_.clear();
    cellCoord_.clear();
    cellStart_.clear();
    cellAwake_.clear();
    cellOf_.resize(count);
    const auto hash = [mask](const glm::ivec3& c) {
        const uint64_t h = (uint64_t(uint32_t(c.x)) * 73856093u) ^ (uint64_t(uint32_t(c.y)) * 19349663u) ^
                           (uint64_t(uint32_t(c.z)) * 83492791u);
        return static_cast<size_t>(h) & mask;
    };
    const auto find = [&](const glm::ivec3& c) {
        const uint64_t key = CellKey(c);
        for (size_t h = hash(c);; h = (h + 1) & mask) {
            const int32_t id = cellTable_[h];
            if (id < 0 || cellKeys_[id] == key) return std::pair<size_t, int32_t>(h, id);
        }
    };
    for (size_t i = 0; i < count; ++i) {
        const glm::ivec3 c = glm::ivec3(glm::floor(glm::vec3(spheres_[i]) * invCell));
        auto [slot, id] = find(c);
        if (id < 0) {
            id = static_cast<int32_t>(cellKeys_.size());
            cellTable_[slot] = id;
            cellKeys_.push_back(CellKey(c));
            cellCoord_.push_back(c);
            cellStart_.push_back(0);
            cellAwake_.push_back(0);
        }
        cellOf_[i] = id;
        ++cellStart_[id];
        if (!bodies_[i].asleep) ++cellAwake_[id];
    }
    // Counts to starts; the cubes of a cell end up side by side, in index order.
    const size_t cells = cellKeys_.size();
    int32_t total = 0;
    for (size_t c = 0; c < cells; ++c) {
        const int32_t k = cellStart_[c];
        cellStart_[c] = total;
        total += k;
    }
    cellStart_.push_back(total);
    order_.resize(count);
    sorted_.resize(count);
    sortedAsleep_.resize(count);
    {
        std::vector<int32_t>& fill = nb_;  // borrowed as a cursor per cell
        fill.assign(cellStart_.begin(), cellStart_.end() - 1);
        for (size_t i = 0; i < count; ++i) {
            const int32_t at = fill[cellOf_[i]]++;
            order_[at] = static_cast<int32_t>(i);
            sorted_[at] = spheres_[i];
            sortedAsleep_[at] = bodies_[i].asleep ? 1 : 0;
        }
    }
    static constexpr int kAhead[14][3] = {{0, 0, 0},  {1, -1, -1}, {1, -1, 0}, {1, -1, 1}, {1, 0, -1},
                                          {1, 0, 0},  {1, 0, 1},   {1, 1, -1}, {1, 1, 0},  {1, 1, 1},
                                          {0, 1, -1}, {0, 1, 0},   {0, 1, 1},  {0, 0, 1}};
    // Only cell pairs with an awake cube in either are walked: a heap that is mostly asleep costs
    // its awake cells, not all of its cells. They are found from the awake cells and walked in
    // the order a walk over every cell takes, so the pairs come out in the same order.
    constexpr uint32_t kOffsets = 14;
    cellPairs_.clear();
    size_t awakeCells = 0;
    for (size_t c = 0; c < cells; ++c) awakeCells += cellAwake_[c] ? 1 : 0;
    if (2 * awakeCells >= cells) {
        // Most cells awake (a fresh break): walking every cell ahead costs less than looking both ways.
        for (size_t c = 0; c < cells; ++c) {
            const uint32_t self = static_cast<uint32_t>(c) * kOffsets;
            for (uint32_t o = 0; o < kOffsets; ++o) {
                const int32_t b = o == 0 ? static_cast<int32_t>(c)
                                         : find(cellCoord_[c] + glm::ivec3(kAhead[o][0], kAhead[o][1], kAhead[o][2])).second;
                if (b >= 0 && (cellAwake_[c] || cellAwake_[b])) cellPairs_.emplace_back(self + o, b);
            }
        }
    } else {
        for (size_t c = 0; c < cells; ++c) {
            if (cellAwake_[c] == 0) continue;
            const glm::ivec3 cc = cellCoord_[c];
            const uint32_t self = static_cast<uint32_t>(c) * kOffsets;
            cellPairs_.emplace_back(self, static_cast<int32_t>(c));
            for (uint32_t o = 1; o < kOffsets; ++o) {
                const glm::ivec3 off(kAhead[o][0], kAhead[o][1], kAhead[o][2]);
                const int32_t ahead = find(cc + off).second;
                if (ahead >= 0) cellPairs_.emplace_back(self + o, ahead);
                // The cell behind, if asleep, would have met this one going ahead.
                const int32_t behind = find(cc - off).second;
                if (behind >= 0 && cellAwake_[behind] == 0)
                    cellPairs_.emplace_back(static_cast<uint32_t>(behind) * kOffsets + o, static_cast<int32_t>(c));
            }
        }
        std::sort(cellPairs_.begin(), cellPairs_.end());
    }
    // The awake cubes of each cell, where they are in the sorted order: a sleeper meets only
    // those, so it walks them alone (in the same order).
    awakeStart_.resize(cells + 1);
    awakeStart_[0] = 0;
    for (size_t c = 0; c < cells; ++c) awakeStart_[c + 1] = awakeStart_[c] + cellAwake_[c];
    awakeAt_.resize(awakeStart_[cells]);
    for (int32_t k = 0, w = 0; k < total; ++k)
        if (!sortedAsleep_[k]) awakeAt_[w++] = k;
    pairs_.clear();
    for (const auto& [code, b] : cellPairs_) {
        const size_t a = code / kOffsets;
        const bool same = b == static_cast<int32_t>(a);
        const int32_t aEnd = cellStart_[a + 1], bEnd = cellStart_[b + 1];
        for (int32_t ka = cellStart_[a]; ka < aEnd; ++ka) {
            const glm::vec4 p = sorted_[ka];
            if (p.w > cellReach) continue;
            const int32_t i = order_[ka];
            if (sortedAsleep_[ka]) {
                for (int32_t w = awakeStart_[b], wEnd = awakeStart_[b + 1]; w < wEnd; ++w) {
                    const int32_t kb = awakeAt_[w];
                    if (same && kb <= ka) continue;
                    const glm::vec4 q = sorted_[kb];
                    const float r = p.w + q.w + kMargin;
                    const glm::vec3 t = glm::vec3(q) - glm::vec3(p);
                    if (glm::dot(t, t) > r * r || q.w > cellReach) continue;
                    pairs_.emplace_back(i, order_[kb]);
                }
                continue;
            }
            for (int32_t kb = same ? ka + 1 : cellStart_[b]; kb < bEnd; ++kb) {
                const glm::vec4 q = sorted_[kb];
                const float r = p.w + q.w + kMargin;
                const glm::vec3 t = glm::vec3(q) - glm::vec3(p);
                if (glm::dot(t, t) > r * r || q.w > cellReach) continue;
                pairs_.emplace_back(i, order_[kb]);
            }
        }
    }
    // The far-reaching cubes (never asleep: a sleeper reaches no further than its size).
    for (size_t i = 0; i < count; ++i) {
        const glm::vec4 p = spheres_[i];
        if (p.w <= cellReach) continue;
        const float R = p.w + maxReach + kMargin;
        const glm::ivec3 lo = glm::ivec3(glm::floor((glm::vec3(p) - glm::vec3(R)) * invCell));
        const glm::ivec3 hi = glm::ivec3(glm::floor((glm::vec3(p) + glm::vec3(R)) * invCell));
        for (int x = lo.x; x <= hi.x; ++x)
            for (int y = lo.y; y <= hi.y; ++y)
                for (int z = lo.z; z <= hi.z; ++z) {
                    const int32_t b = find(glm::ivec3(x, y, z)).second;
                    if (b < 0) continue;
                    for (int32_t kb = cellStart_[b], bEnd = cellStart_[b + 1]; kb < bEnd; ++kb) {
                        const glm::vec4 q = sorted_[kb];
                        const int32_t j = order_[kb];
                        // Two far-reaching cubes: the pair is the lower index's.
                        if (j == static_cast<int32_t>(i) || (q.w > cellReach && j < static_cast<int32_t>(i))) continue;
                        const float r = p.w + q.w + kMargin;
                        const glm::vec3 t = glm::vec3(q) - glm::vec3(p);
                        if (glm::dot(t, t) > r * r) continue;
                        pairs_.emplace_back(static_cast<int32_t>(i), j);
                    }
                }
    }
    // A falling cube wakes the sleepers resting on it: a stack whose bottom is
    // taken away falls as a whole, one layer a step, instead of hanging in the air.
    for (const auto& [i, j] : pairs_) {
        Body& a = bodies_[i];
        Body& b = bodies_[j];
        if (a.asleep == b.asleep) continue;
        Body& sleeper = a.asleep ? a : b;
        const Body& mover = a.asleep ? b : a;
        // Resting on it: higher, and the footprints overlap.
        const glm::vec3 off = sleeper.pos - mover.pos;
        const float across = glm::length(mover.half) + glm::length(sleeper.half);
        if (mover.vel.y < -kFallWake && off.y > mover.half.y && off.x * off.x + off.z * off.z < across * across * 0.5f) {
            sleeper.Wake();
            if (readParams) readParams(sleeper);
        }
    }
    // Pairs to each awake cube's list of neighbours.
    nbStart_.assign(count + 1, 0);
    for (const auto& [i, j] : pairs_) {
        if (!bodies_[i].asleep) ++nbStart_[i + 1];
        if (!bodies_[j].asleep) ++nbStart_[j + 1];
    }
    for (size_t i = 0; i < count; ++i) nbStart_[i + 1] += nbStart_[i];
    nb_.resize(nbStart_[count]);
    cellOf_.assign(nbStart_.begin(), nbStart_.end() - 1);  // borrowed as a cursor per cube
    for (const auto& [i, j] : pairs_) {
        if (!bodies_[i].asleep) nb_[cellOf_[i]++] = j;
        if (!bodies_[j].asleep) nb_[cellOf_[j]++] = i;
    }
}

void DebrisSolver::UpdateCorners(size_t i) {
    const Body& d = bodies_[i];
    for (int k = 0; k < 8; ++k) {
        const glm::vec3 sgn((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f);
        corners_[i][k] = d.pos + d.R * (d.half * sgn);
    }
}

void DebrisSolver::Step(float dt, const DebrisStatics& statics) {
    Wake();
    stepped_.clear();
    // A heap at rest costs a look at each cube, no more.
    if (std::none_of(bodies_.begin(), bodies_.end(), [](const Body& d) { return !d.asleep; })) return;
    if (readParams)
        for (Body& d : bodies_)
            if (!d.asleep) readParams(d);
    Predict(dt);
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Body& d = bodies_[i];
        if (d.asleep) continue;
        if (d.fresh) {
            d.fresh = false;
            if (HeldAtRest(d, dt, statics)) {
                d.asleep = true;
                d.still = kStillSteps;
                continue;
            }
        }
        Integrate(d, dt);
        Contacts(d, dt, statics);
        Sleep(d);
        stepped_.push_back(static_cast<int32_t>(i));
    }
}

// Cubes that lost what they rested on wake up.
void DebrisSolver::Wake() {
    if (wakeAround_.empty()) return;
    // A box around all the spheres turns most sleepers away with one test (a heap far from the
    // cubes the ball takes is asked nothing more); it is a little wider than they are.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const glm::vec4& w : wakeAround_) {
        lo = glm::min(lo, glm::vec3(w) - (w.w + 0.01f));
        hi = glm::max(hi, glm::vec3(w) + (w.w + 0.01f));
    }
    for (Body& d : bodies_) {
        if (!d.asleep) continue;
        if (glm::any(glm::lessThan(d.pos, lo)) || glm::any(glm::greaterThan(d.pos, hi))) continue;
        for (const glm::vec4& w : wakeAround_) {
            const glm::vec3 off = d.pos - glm::vec3(w);
            if (off.y > -0.25f * w.w && glm::dot(off, off) < w.w * w.w) {
                d.Wake();
                break;
            }
        }
    }
    wakeAround_.clear();
}

// Where every cube is at the start of the step and how far it can get, then the pairs.
void DebrisSolver::Predict(float dt) {
    const size_t count = bodies_.size();
    nbStart_.clear();
    // A sleeper's corners are where it fell asleep (a cube put in place is woken or refitted).
    for (size_t i = 0; i < count; ++i) {
        if (bodies_[i].asleep) continue;
        bodies_[i].R = glm::mat3_cast(bodies_[i].rot);
        UpdateCorners(i);
    }
    if (count <= 1) return;
    // Each cube's reach grows by how far it can move this step, so a pair is found even when
    // both close on each other.
    const float fall = glm::length(gravity) * dt;
    spheres_.resize(count);
    pred_.resize(count);
    spin_.resize(count);
    mixed_.assign(count, 0);
    for (int i = 0; i < 32; ++i) layerMasks_[i] = Layers::CollisionMask(i);
    for (size_t i = 0; i < count; ++i) {
        Body& d = bodies_[i];
        const Params& p = d.params;
        const float r = glm::length(d.half);
        d.spinReach = glm::length(d.angVel) * r;
        float move = 0.0f;
        glm::vec3 pred(0.0f);
        if (!d.asleep) {
            const float push = glm::length(d.force) * dt / std::max(p.mass, 1e-4f);
            move = (glm::length(d.vel) + fall + push + d.spinReach) * dt;
            pred = d.vel + (p.useGravity ? gravity * dt : glm::vec3(0.0f));
            pred *= 1.0f / (1.0f + dt * std::max(p.drag, 0.0f));
        }
        spheres_[i] = glm::vec4(d.pos, r + move);
        pred_[i] = pred;
        spin_[i] = d.spinReach;
    }
    FindPairs();
}

// A new cube that does not move and stands on something over its whole foot (a cube of a broken
// object on the cube below it or on the ground) has nothing to settle: it starts asleep. Most
// of an object's cubes are such; the others fall, and whatever they held wakes as they go.
bool DebrisSolver::HeldAtRest(Body& d, float dt, const DebrisStatics& statics) {
    const Params& p = d.params;
    if (!p.useGravity || d.vel != glm::vec3(0.0f) || d.angVel != glm::vec3(0.0f) || d.force != glm::vec3(0.0f) ||
        d.torque != glm::vec3(0.0f))
        return false;
    // Asked as if it had begun to fall this step.
    d.vel = gravity * dt;
    DebrisContact contacts[kMaxContacts];
    int n = 0;
    probing_ = true;
    FindContacts(d, dt, statics, contacts, n);
    probing_ = false;
    d.vel = glm::vec3(0.0f);
    const glm::vec3 up = -glm::normalize(gravity);
    glm::vec2 lo(1e30f), hi(-1e30f);
    int held = 0;
    for (int c = 0; c < n; ++c) {
        if (glm::dot(contacts[c].n, up) < 0.98f || std::abs(contacts[c].s) > 4 * kSlop) continue;
        ++held;
        lo = glm::min(lo, glm::vec2(contacts[c].p.x, contacts[c].p.z));
        hi = glm::max(hi, glm::vec2(contacts[c].p.x, contacts[c].p.z));
    }
    if (held < 3) return false;
    // The foot's support reaches past the centre on every side.
    const glm::vec2 c(d.pos.x, d.pos.z);
    const float margin = 0.25f * std::min(d.half.x, d.half.z);
    return lo.x < c.x - margin && lo.y < c.y - margin && hi.x > c.x + margin && hi.y > c.y + margin;
}

// Forces, gravity and drag onto the velocities.
void DebrisSolver::Integrate(Body& d, float dt) {
    const Params& p = d.params;
    const float mass = std::max(p.mass, 1e-4f);
    d.invMass = 1.0f / mass;
    const glm::vec3 h2 = d.half * d.half;
    // A box's inertia, taken as one number: the cubes are near enough to cubes.
    d.invInertia = 1.0f / (mass * (2.0f / 3.0f) * (h2.x + h2.y + h2.z));
    d.prevPos = d.pos;
    d.prevRot = d.rot;
    if (p.useGravity) d.vel += gravity * dt;
    d.vel += d.force * d.invMass * dt;
    d.angVel += d.torque * d.invInertia * dt;
    d.force = d.torque = glm::vec3(0.0f);
    d.vel *= 1.0f / (1.0f + dt * std::max(p.drag, 0.0f));
    d.angVel *= 1.0f / (1.0f + dt * std::max(p.angularDrag, 0.0f));
}

// The cube's contacts found and solved, then the cube moved by what is left of its velocity.
void DebrisSolver::Contacts(Body& d, float dt, const DebrisStatics& statics) {
    DebrisContact contacts[kMaxContacts];
    float jn[kMaxContacts];
    glm::vec3 jt[kMaxContacts];
    int n = 0;
    FindContacts(d, dt, statics, contacts, n);
    // A box needs few points to rest: keep the deepest.
    if (n > kSolveContacts) {
        // A partial selection sort: n is at most 24, and GCC's bounds check misreads nth_element here.
        for (int i = 0; i < kSolveContacts; ++i) {
            int best = i;
            for (int j = i + 1; j < n; ++j)
                if (contacts[j].s < contacts[best].s) best = j;
            std::swap(contacts[i], contacts[best]);
        }
        n = kSolveContacts;
    }
    const float mu = d.friction;
    glm::vec3 rs[kMaxContacts], rns[kMaxContacts];
    float invKn[kMaxContacts], bias[kMaxContacts];
    for (int c = 0; c < n; ++c) {
        jn[c] = 0;
        jt[c] = glm::vec3(0.0f);
        rs[c] = contacts[c].p - d.pos;
        rns[c] = glm::cross(rs[c], contacts[c].n);
        invKn[c] = 1.0f / (d.invMass + d.invInertia * glm::dot(rns[c], rns[c]));
        // Speculative: the corner may still close the gap it has this step.
        bias[c] = contacts[c].s > 0 ? -contacts[c].s / dt : 0.0f;
    }
    // Small boxes settle with few iterations; more buys nothing visible.
    // A cube that has been still for a while only holds its place: half the sweeps do.
    const int iterations = std::clamp(d.params.solverIterations, 1, d.still >= 2 ? 2 : 4);
    for (int it = 0; it < iterations; ++it) {
        // Once a sweep moves nothing that matters, further sweeps would not either.
        float moved = 0.0f;
        for (int c = 0; c < n; ++c) {
            const glm::vec3& nrm = contacts[c].n;
            const glm::vec3& r = rs[c];
            glm::vec3 vrel = d.vel + glm::cross(d.angVel, r) - contacts[c].v;
            const float vn = glm::dot(vrel, nrm);
            float dj = (bias[c] - vn) * invKn[c];
            const float acc = std::max(jn[c] + dj, 0.0f);
            dj = acc - jn[c];
            jn[c] = acc;
            moved = std::max(moved, std::abs(dj));
            d.vel += nrm * (dj * d.invMass);
            d.angVel += rns[c] * (dj * d.invInertia);
            if (acc <= 0 || mu <= 0) continue;
            vrel = d.vel + glm::cross(d.angVel, r) - contacts[c].v;
            const glm::vec3 vt = vrel - nrm * glm::dot(vrel, nrm);
            const float vt2 = glm::dot(vt, vt);
            if (vt2 < 1e-14f) continue;
            const float vtl = std::sqrt(vt2);
            const glm::vec3 t = vt / vtl;
            const float rt = glm::dot(r, t);
            const float kt = d.invMass + d.invInertia * (glm::dot(r, r) - rt * rt);
            glm::vec3 next = jt[c] - t * (vtl / kt);
            const float limit = mu * acc;
            const float nl2 = glm::dot(next, next);
            if (nl2 > limit * limit) next *= limit / std::sqrt(nl2);
            const glm::vec3 P = next - jt[c];
            moved = std::max(moved, std::abs(P.x) + std::abs(P.y) + std::abs(P.z));
            jt[c] = next;
            d.vel += P * d.invMass;
            d.angVel += glm::cross(r, P) * d.invInertia;
        }
        if (moved * d.invMass < kSettled) break;
    }
    const uint32_t k = d.params.constraints;
    if (k) {
        if (k & kFreezePositionX) d.vel.x = 0;
        if (k & kFreezePositionY) d.vel.y = 0;
        if (k & kFreezePositionZ) d.vel.z = 0;
        if (k & kFreezeRotationX) d.angVel.x = 0;
        if (k & kFreezeRotationY) d.angVel.y = 0;
        if (k & kFreezeRotationZ) d.angVel.z = 0;
    }
    d.pos += d.vel * dt;
    const glm::quat spin(0.0f, d.angVel.x, d.angVel.y, d.angVel.z);
    d.rot = glm::normalize(d.rot + spin * d.rot * (0.5f * dt));
    d.R = glm::mat3_cast(d.rot);
    d.spinReach = glm::length(d.angVel) * glm::length(d.half);
    // Push out of what the corners are already inside (no velocity: no bounce).
    int deepest = -1;
    for (int c = 0; c < n; ++c)
        if (contacts[c].s < -kSlop && (deepest < 0 || contacts[c].s < contacts[deepest].s)) deepest = c;
    if (deepest >= 0) d.pos += contacts[deepest].n * ((-contacts[deepest].s - kSlop) * 0.3f);
    d.touching = n > 0;
}

// A cube slow for a few steps in a row falls asleep; what its neighbours see of it is updated.
void DebrisSolver::Sleep(Body& d) {
    const bool still = d.touching && glm::length(d.vel) < kSleepSpeed && d.spinReach < kSleepSpeed;
    d.still = still ? static_cast<uint16_t>(d.still + 1) : 0;
    // A cube that rattles where it lies goes nowhere: touching, near where it was a few steps
    // ago and turned hardly at all, it sleeps whatever its speed of the moment.
    const glm::vec3 off = d.pos - d.anchorPos;
    const float cosHalf = std::abs(glm::dot(d.rot, d.anchorRot));
    if (d.held > 0 && d.touching && glm::dot(off, off) < kWander * kWander && cosHalf > std::cos(0.5f * kTurn)) {
        ++d.held;
    } else {
        d.held = 1;
        d.anchorPos = d.pos;
        d.anchorRot = d.rot;
    }
    if (d.still >= kStillSteps || d.held > kHeldSteps) {
        d.still = kStillSteps;
        d.asleep = true;
        d.vel = d.angVel = glm::vec3(0.0f);
    }
    const size_t self = static_cast<size_t>(&d - bodies_.data());
    UpdateCorners(self);
    // A cube that met something no longer moves as predicted: its neighbours look at it again.
    if (!nbStart_.empty()) {
        const glm::vec3 dv = glm::abs(d.vel - pred_[self]);
        if (std::max({dv.x, dv.y, dv.z}) > kFormation) mixed_[self] = 1;
    }
}

}  // namespace br
