/*
 * Builds the nested anchor nodes of the ball's hull and shifts the attached cubes between them as
 * the ball grows. Start takes over the controller's maps and GenerateObjects fills `objects`
 * direction by direction. Move then walks that list with the cursor moveNext_, one slice within
 * the call and the rest from a routine, a slice a frame. Each slice reparents or holds its cubes
 * and gives one tween a shared ShellMoves, whose Apply writes the transforms. The same lists stay
 * in moves_, where KillSequence can find a single cube.
 */
#include "game/collection/SphereObjectGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/collection/Collectable.h"
#include "game/core/Maths.h"

BR_REGISTER_COMPONENT(SphereObjectGenerator) {
    t.Field("vectors", &SphereObjectGenerator::vectors);
    t.Field("rotateParent", &SphereObjectGenerator::rotateParent);
}

// Two decimals are kept, so directions closer than that share a name: (0.001, 1, 0) and (0.004, 1,
// 0) both give "(0.00, 1.00, 0.00)".
std::string SphereObjectGenerator::VectorText(const glm::vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return buf;
}

std::vector<glm::vec3> SphereObjectGenerator::FibonacciDirections(int n) {
    std::vector<glm::vec3> out;
    // A negative n must not reach the cast, where it would become a huge size; it gives an empty
    // result.
    out.reserve(static_cast<size_t>(std::max(n, 0)));
    // The golden angle, about 2.4 radians: turning by it at each step keeps the points from lining
    // up in columns.
    const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
    // For n = 4 the heights are 0.75, 0.25, -0.25 and -0.75, equal steps that cut the sphere into
    // bands of equal area.
    for (int i = 0; i < n; ++i) {
        // Half-step offsets keep the first and last points off the poles.
        const float y = 1.0f - (static_cast<float>(i) + 0.5f) * 2.0f / static_cast<float>(n);
        const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const float a = golden * static_cast<float>(i);
        out.emplace_back(std::cos(a) * r, y, std::sin(a) * r);
    }
    return out;
}

void SphereObjectGenerator::Start() {
    // The maps exist from the controller's construction, whichever start step runs first.
    if (auto* cc = GetComponent<CollectableController>()) {
        levels = cc->levels;
        levelRadius = cc->levelRadius;
    }
    GenerateObjects();
}

void SphereObjectGenerator::GenerateObjects() {
    if (!levels || !levelRadius) return;
    br::Transform* parent = rotateParent ? rotateParent->transform() : transform();
    const glm::vec3 ballPos = transform()->position();
    for (const glm::vec3& v : vectors) {
        const std::string text = VectorText(v);
        br::GameObject* dir = scene()->CreateGameObject(text);
        dir->transform()->SetParent(parent, false);
        dir->transform()->SetLocalPosition(glm::vec3(0.0f));
        const glm::vec3 u = NormalisedOrZero(v);
        const int count = static_cast<int>(levels->size());
        // Level keys are taken to run from 1 to the number of levels; one without a diameter gets
        // radius 0 and its segment sits at the centre.
        for (int key = 1; key <= count; ++key) {
            auto it = levelRadius->find(key);
            const float r = (it != levelRadius->end() ? it->second : 0.0f) * 0.5f;
            br::GameObject* seg = scene()->CreateGameObject("Object_" + text);
            // Placed in world space while still unparented, then attached keeping that place, so
            // the parent's own rotation or scale does not shift the shell.
            seg->transform()->SetPosition(ballPos + u * r);
            seg->transform()->SetParent(dir->transform(), true);
            const glm::vec3 from = dir->transform()->position();
            const glm::vec3 at = seg->transform()->position();
            // Forward points outward; the look from the centre to itself keeps the identity.
            if (glm::length(at - from) > 1e-6f) seg->transform()->LookAt(at + (at - from));
            objects.emplace_back(seg);
        }
    }
    if (auto* cc = GetComponent<CollectableController>()) cc->SetSegments(objects);
}

void ShellMoves::Apply(float e) {
    const bool first = !started;
    started = true;
    for (Entry& m : entries) {
        if (!m.live) continue;
        // Checked before `node` is touched: that is a raw pointer and goes with the object.
        if (!m.object) {
            m.live = false;
            continue;
        }
        if (first) {
            if (m.moves) m.fromPosition = m.node->localPosition();
            m.fromScale = m.node->localScale();
        }
        // The tween library's own blend, so a cube lands on exactly the values it did; one
        // setter, so the node is marked changed once (a grown ball moves tens of thousands).
        const glm::vec3 scale = m.fromScale * (1.0f - e) + m.toScale * e;
        if (m.moves) m.node->SetLocalPositionAndScale(m.fromPosition * (1.0f - e) + m.toPosition * e, scale);
        else m.node->SetLocalScale(scale);
    }
}

// A finished slice adds nothing, because its tween empties `entries` on completion.
int ShellMoves::Running() const {
    int n = 0;
    for (const Entry& m : entries) n += m.live && m.object;
    return n;
}

void SphereObjectGenerator::Move(float deltaRadius, float level) {
    // A move still being handed out finishes first: every cube moves once per size change.
    while (moveNext_ < objects.size()) MoveSlice();
    auto it = levelRadius ? levelRadius->find(static_cast<int>(level)) : LevelDiameters::iterator{};
    const float levelDiameter = levelRadius && it != levelRadius->end() ? it->second : 0.0f;
    moveDelta_ = deltaRadius;
    // A diameter of 2.25 gives 0.18 * 2 = 0.36. Up to 1.125, or with no entry for the level, the
    // scale is 0.18, and from 3.375 upward it stays at 0.54.
    moveScale_ = 0.18f * std::clamp(levelDiameter / 1.125f, 1.0f, 3.0f);
    moves_.clear();
    moveNext_ = 0;
    MoveSlice();
    if (moveNext_ < objects.size()) StartRoutine(MoveRest());
}

br::Routine SphereObjectGenerator::MoveRest() {
    while (moveNext_ < objects.size()) {
        // The wait comes first because Move has already done a slice this frame. Should the list
        // be finished by the time this wakes, MoveSlice gathers nothing and returns.
        co_await br::NextFrame{};
        MoveSlice();
    }
}

void SphereObjectGenerator::MoveSlice() {
    const float s = moveScale_;
    const glm::vec3 ballPos = transform()->position();

    // Whole directions, so a cube moved outward is never seen again on its new shell, and as
    // many as make up the frame's share of cubes.
    gathered_.clear();
    // The limit is tested between directions only, so a slice can exceed it: with 740 cubes
    // gathered and 30 in the next direction it ends at 770.
    while (moveNext_ < objects.size() && gathered_.size() < static_cast<size_t>(kMoveCubesPerFrame)) {
        const br::Transform* dir = nullptr;
        for (; moveNext_ < objects.size(); ++moveNext_) {
            const br::Ref<br::GameObject>& segRef = objects[moveNext_];
            if (!segRef) continue;
            br::Transform* seg = segRef->transform();
            // The cursor stays on the first segment of the next direction, where the following
            // pass or slice resumes.
            if (dir && seg->parent() != dir) break;
            dir = seg->parent();
            for (br::Transform* c : seg->children()) {
                br::GameObject* go = c->gameObject();
                if (!go->activeInHierarchy()) continue;
                if (Collectable* cube = go->GetComponent<Collectable>()) gathered_.emplace_back(cube, !cube->lockMoveInsideOfBall);
            }
        }
    }
    if (gathered_.empty()) return;
    // Reparenting waits until gathering is over; done in the loop above it would change the child
    // lists being walked and meet a moved cube again on its new shell.
    for (auto& [cube, free] : gathered_) {
        if (!free) continue;
        if (br::Random::Value() < 1.0f - kHoldChance) {
            br::Transform* seg = cube->transform()->parent();
            br::Transform* dir = seg ? seg->parent() : nullptr;
            if (!dir) continue;
            // The outermost segment is the limit: of ten, a cube at index 9 stays at 9.
            const int next = std::min(seg->GetSiblingIndex() + 1, static_cast<int>(dir->childCount()) - 1);
            cube->transform()->SetParent(dir->GetChild(static_cast<size_t>(next)), true);
        } else {
            cube->lockMoveInsideOfBall = true;
        }
    }

    auto moves = std::make_shared<ShellMoves>();
    moves->entries.reserve(gathered_.size());
    const float s2 = s * 1.25f;
    // Cubes of one shell come one after another: its inverse is worked out once for them.
    const br::Transform* lastSeg = nullptr;
    glm::mat4 toSeg(1.0f);
    for (const auto& [cube, free] : gathered_) {
        br::Transform* node = cube->transform();
        ShellMoves::Entry& m = moves->entries.emplace_back();
        m.node = node;
        m.object = cube->gameObject();
        // Reads the flag afresh, not the gathered copy, so a cube held a moment ago is treated as
        // held already.
        if (cube->lockMoveInsideOfBall) {
            m.toScale = glm::vec3(s2);
            continue;
        }
        br::Transform* seg = node->parent();
        if (seg != lastSeg) {
            // Targets are worked out in world space but stored local to the segment, so they turn
            // with the ball while the tween runs.
            toSeg = glm::inverse(seg->localToWorldMatrix());
            lastSeg = seg;
        }
        // The offset from the centre is scaled, not normalised: the cube's distance grows by the
        // factor 1 + deltaRadius / 2.
        const glm::vec3 p = node->position();
        m.moves = true;
        // With a moveDelta_ of 0.5, a cube 1.0 from the centre is sent to 1.25.
        m.toPosition = glm::vec3(toSeg * glm::vec4(p + (moveDelta_ * 0.5f) * (p - ballPos), 1.0f));
        m.toScale = glm::vec3(s);
    }
    gathered_.clear();
    moves_.push_back(moves);
    // The callbacks own the list too, so it outlives the clearing of moves_ by a later Move.
    br::Tween::Value(0.0f, 1.0f, kMoveTime, [moves](float e) { moves->Apply(e); })
        .OnComplete([moves] {
            // moves_ still holds the list after the tween, so its memory is given back here.
            moves->entries.clear();
            moves->entries.shrink_to_fit();
        });
}

int SphereObjectGenerator::ShellMovesRunning() const {
    int n = 0;
    for (const auto& m : moves_) n += m->Running();
    return n;
}

// Clearing the flag takes this cube out of Apply while the slice's tween runs on for the others. A
// cube in no list is left alone.
void SphereObjectGenerator::KillSequence(br::Transform* cubeTransform) {
    for (const auto& moves : moves_)
        for (ShellMoves::Entry& m : moves->entries)
            if (m.node == cubeTransform) {
                m.live = false;
                return;
            }
}
