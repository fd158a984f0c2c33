// CollectableController: taking cubes onto the hull. Each frame up to eight cubes in reach fly to
// the ball's surface and hang on the best-fitting segment node; the hull's far side is hidden.
#include <algorithm>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "game/audio/SoundManager.h"
#include "game/collection/BallCollectColorController.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableController.h"

namespace {
constexpr float kFlightTime = 0.2f;
// Compared with a squared length, so two unit directions count as the same when they differ by
// less than about 0.00001.
constexpr float kSameDirection = 9.9999994e-11f;
}  // namespace

// The node is found through the group's first segment, so a group's segments are expected to share
// one parent. SegmentDirectionCalulcate switches this same node off and on.
br::GameObject* SegmentAndDirection::directionNode() const {
    if (segmentAndCubes.empty()) return nullptr;
    br::Transform* first = segmentAndCubes.front().segment();
    return first && first->parent() ? first->parent()->gameObject() : nullptr;
}

void CollectableController::ActivateAllDirections() {
    for (const SegmentAndDirection& g : segmentAndDirections)
        if (br::GameObject* node = g.directionNode()) node->SetActive(true);
}

void CollectableController::CalculatePhysics() {
    // An empty hull has nowhere to put a cube: nothing is taken until the shell registers.
    if (segmentAndDirections.empty()) return;
    if (!collectableMask_) collectableMask_ = br::LayerMask::Of(br::Layers::Add("Collectable"));
    const glm::vec3 ballPos = transform()->position();
    found_.clear();
    // The reach is the ball's radius plus both offsets: diameter 2 with offsets 0.1 and 0.4
    // searches 1.5 around the centre. The result limit is also the size of `kept`, so the copy
    // below relies on the two staying equal.
    br::PhysicsWorld::Get().OverlapSphere(ballPos, diameter * 0.5f + radiusOffset + magnetRadiusOffset, found_,
                                          collectableMask_, br::QueryTriggers::Collide, kMaxTakesPerFrame);
    const float s = CubeScale(currentLevel);
    // Copied: a take may change what the query's colliders point at.
    br::Collider* kept[kMaxTakesPerFrame];
    const size_t n = found_.size();
    std::copy(found_.begin(), found_.end(), kept);

    for (size_t i = 0; i < n; ++i) {
        Collectable* cube = kept[i]->gameObject()->GetComponent<Collectable>();
        // Take is more than a test: a cube that accepts is taken from its object, so it must be
        // called once per cube and only when the cube is to be attached.
        if (!cube || !cube->Take(static_cast<int>(currentLevel))) continue;
        // A loose cube can carry a body, which would go on moving it against the flight tween.
        if (br::Rigidbody* rb = cube->GetComponent<br::Rigidbody>()) scene()->Destroy(rb);

        br::Transform* node = cube->transform();
        const glm::vec3 cubePos = node->position();
        const glm::vec3 d1 = UnitFromTo(cubePos, ballPos);
        // The lookup point is pulled towards the centre by the magnet's extra reach, so a cube 1.4
        // away with an offset of 0.4 is matched as if it were 1.0 away.
        SegmentAndCubes* seg = GetCubeSegments(cubePos + d1 * magnetRadiusOffset);
        if (!seg || !seg->segment()) continue;
        br::Transform* segNode = seg->segment();
        node->SetParent(segNode, true);
        // Listed at take-off, not on landing; the render sweep thins and caps the hull from this
        // list.
        seg->cubes.emplace_back(cube->gameObject());
        const glm::vec3 d2 = UnitFromTo(ballPos, cubePos);

        // The cube or the segment may be destroyed during the flight, so the completion handlers
        // hold references and test them before use.
        br::Ref<Collectable> ref(cube);
        br::Ref<br::GameObject> segRef = seg->segmentTransform;
        if (calculatePhysicsLock) {
            // The ball is changing size: the cube goes to the centre and stays there.
            node->SetParent(transform(), true);
            br::Tween::LocalMove(node, glm::vec3(0.0f), kFlightTime).SetLink(this).OnComplete([this, ref, segRef, s] {
                if (!ref) return;
                Arrive(*ref, s);
                if (segRef) ref->transform()->SetParent(segRef->transform(), true);
            });
        } else {
            // The surface point is turned into the segment's own space, the space LocalMove works
            // in here. The target thus rolls along with the ball during the flight. With diameter
            // 2 it lies 1 from the centre, on the side the cube came from.
            const glm::vec3 target = segNode->InverseTransformPoint(ballPos + d2 * diameter * 0.5f);
            br::Tween::LocalMove(node, target, kFlightTime).SetLink(this).OnComplete([this, ref, s] {
                if (ref) Arrive(*ref, s);
            });
        }
    }
}

// The count rises on landing, not on take, so a level change can start from here. The scale was
// fixed at take-off and does not follow a level gained during the flight.
void CollectableController::Arrive(Collectable& cube, float scale) {
    cube.onBall = true;
    cube.transform()->SetLocalScale(glm::vec3(scale));
    if (ballCollectColorController) ballCollectColorController->AddCube(cube);
    SetInsideCubeCount(InsideCubeCount() + 1);
    if (soundManager) soundManager->PlaySound(SoundType::Collect);
}

// Chooses in two steps: the group whose direction makes the smallest angle with the cube's, then
// the nearest segment in that group by squared distance. Ties keep the earlier entry. Null when no
// group has segments or the chosen group's nodes are all gone. The pointer leads into the vectors
// SetSegments grows, so it must not be kept across a call to that.
SegmentAndCubes* CollectableController::GetCubeSegments(const glm::vec3& cubePos) {
    const glm::vec3 d = UnitFromTo(transform()->position(), cubePos);
    SegmentAndDirection* best = nullptr;
    float bestAngle = 0.0f;
    for (SegmentAndDirection& g : segmentAndDirections) {
        if (g.segmentAndCubes.empty()) continue;
        const float a = Angle(g.localDirection, d);
        if (!best || a < bestAngle) {
            best = &g;
            bestAngle = a;
        }
    }
    if (!best) return nullptr;
    SegmentAndCubes* nearest = nullptr;
    float bestDist = 0.0f;
    for (SegmentAndCubes& s : best->segmentAndCubes) {
        br::Transform* t = s.segment();
        if (!t) continue;
        const glm::vec3 diff = t->position() - cubePos;
        const float dist = glm::dot(diff, diff);
        if (!nearest || dist < bestDist) {
            nearest = &s;
            bestDist = dist;
        }
    }
    return nearest;
}

void CollectableController::SetSegments(const std::vector<br::Ref<br::GameObject>>& segments) {
    const glm::vec3 centre = transform()->position();
    for (const auto& node : segments) {
        if (!node) continue;
        // Only the direction counts, not the distance: nodes 1 and 2 straight above the centre
        // both give (0, 1, 0) and join one group as separate shells. Further calls add to the
        // existing groups.
        const glm::vec3 d = UnitFromTo(centre, node->transform()->position());
        SegmentAndCubes entry;
        entry.segmentTransform = node;
        auto same = std::find_if(segmentAndDirections.begin(), segmentAndDirections.end(), [&](const SegmentAndDirection& g) {
            const glm::vec3 diff = g.localDirection - d;
            return glm::dot(diff, diff) < kSameDirection;
        });
        if (same != segmentAndDirections.end()) {
            same->segmentAndCubes.push_back(std::move(entry));
        } else {
            SegmentAndDirection g;
            g.localDirection = d;
            g.segmentAndCubes.push_back(std::move(entry));
            segmentAndDirections.push_back(std::move(g));
        }
    }
}

// Besides hiding the far side, this keeps the group directions current. They are measured in world
// space, so they go stale as the ball turns, and GetCubeSegments would then pick groups by where
// they used to be. Without a camera neither part runs.
void CollectableController::SegmentDirectionCalulcate() {
    if (!cameraTransform) return;
    const glm::vec3 camForward = cameraTransform->transform()->forward();
    const glm::vec3 centre = transform()->position();
    for (SegmentAndDirection& g : segmentAndDirections) {
        if (g.segmentAndCubes.empty()) continue;
        br::Transform* first = g.segmentAndCubes.front().segment();
        if (!first || !first->parent()) continue;
        g.localDirection = UnitFromTo(centre, first->position());
        // Groups whose outward side points along the view are on the far side of the ball.
        first->parent()->gameObject()->SetActive(Angle(camForward, first->forward()) >= maxAngle);
    }
}
