// CollectableController: knocking cubes off the ball. Bombs and black holes throw the outermost
// cubes loose; a bridge is handed cubes one at a time.
#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "game/collection/BallCollectColorController.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableController.h"
#include "game/collection/InstantiateCopy.h"
#include "game/collection/SphereObjectGenerator.h"

namespace {
constexpr float kKnockOffSettle = 0.45f;  // the settling window of a knocked-off cube
constexpr float kKnockOffFloor = 0.0f;    // its lowest resting height
}  // namespace

std::vector<Collectable*> CollectableController::CubesOnBall() const {
    // Cubes on hidden direction groups and cubes hidden by the sweep are not among them, nor
    // cubes still flying to the ball (they are counted when they land).
    std::vector<Collectable*> cubes = gameObject()->GetComponentsInChildren<Collectable>(false);
    std::erase_if(cubes, [](const Collectable* c) { return !c->onBall; });
    return cubes;
}

void CollectableController::BreakCubes() { KnockOff(3.0f, 6.0f); }

void CollectableController::BreakCubesBlackHole(bool /*applyScale*/) { KnockOff(10.0f, 14.0f); }

void CollectableController::KnockOff(float minSpeed, float maxSpeed) {
    const glm::vec3 centre = transform()->position();
    std::vector<Collectable*> cubes = CubesOnBall();
    // Farthest first; equal distances keep their hierarchy order.
    std::vector<std::pair<float, Collectable*>> byDistance;
    byDistance.reserve(cubes.size());
    for (Collectable* c : cubes) byDistance.emplace_back(glm::distance(centre, c->transform()->position()), c);
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    const size_t n = std::min(byDistance.size(), static_cast<size_t>(kMaxBreakCubes));

    for (size_t i = 0; i < n; ++i) {
        Collectable* cube = byDistance[i].second;
        br::Transform* node = cube->transform();
        const glm::vec3 scale = node->localScale();
        const glm::vec3 d = UnitFromTo(centre, node->position());
        // A thrown cube flies free: the anchor shell's move of the latest size change (if it is
        // still running) would drag it by its old local target, now read in world space.
        if (sphereObjectGenerator) sphereObjectGenerator->KillSequence(node);
        cube->onBall = false;
        node->SetParent(nullptr, true);
        // The world scale of a shrunken ball (the black hole's) does not stay with the cube.
        node->SetLocalScale(scale);
        cube->gameObject()->SetActive(true);
        // The collider comes back before the body, so a small loose cube goes on the physics
        // debris path as any loose cube does (a body made without a collider stays on the general
        // solver). A cube on the ball has no body (its take removed it); one found is used.
        if (!cube->col) cube->col = cube->GetComponent<br::Collider>();
        if (cube->col) cube->col->SetEnabled(true);
        br::Rigidbody* rb = cube->body();
        if (!rb) rb = cube->gameObject()->AddComponent<br::Rigidbody>();
        const float f = br::Random::Range(minSpeed, maxSpeed);
        // Outward, never downward.
        rb->AddForce({d.x * f, std::abs(d.y) * f, d.z * f}, br::ForceMode::VelocityChange);
        rb->interpolation = br::RigidbodyInterpolation::Interpolate;
        cube->isTake = false;
        cube->Activate(kKnockOffSettle, kKnockOffFloor);
        if (ballCollectColorController) ballCollectColorController->RemoveCube(*cube);
    }
    // Through the property: the level may drop and the ball shrink.
    SetInsideCubeCount(InsideCubeCount() - static_cast<int>(n));
}

br::Transform* CollectableController::GetCubeTransform() {
    if (insideCubeCount == 0) return nullptr;
    ActivateAllDirections();
    std::vector<Collectable*> cubes = CubesOnBall();
    if (cubes.empty()) return nullptr;
    const float r = br::Random::Value();
    const int n = static_cast<int>(cubes.size());
    const int c = insideCubeCount;
    br::Transform* result = nullptr;
    if ((r >= 0.5f && n < c) || (n < 100 && c < n)) {
        // A copy: the picked cube stays on the ball, which keeps its look.
        Collectable* picked = cubes[static_cast<size_t>(br::Random::Range(0, n))];
        br::Transform* t = picked->transform();
        if (br::GameObject* copy = InstantiateCopy(*picked->gameObject(), t->position(), t->rotation()))
            result = copy->transform();
    } else {
        const glm::vec3 centre = transform()->position();
        Collectable* farthest = nullptr;
        float best = 0.0f;
        for (Collectable* cube : cubes) {
            const float dist = glm::distance(centre, cube->transform()->position());
            if (!farthest || dist > best) {
                farthest = cube;
                best = dist;
            }
        }
        result = farthest->transform();
        farthest->onBall = false;
        if (sphereObjectGenerator) sphereObjectGenerator->KillSequence(result);
        result->SetParent(nullptr, true);
    }
    // No tally changes: the level's targets keep counting cubes given to a bridge.
    SetInsideCubeCount(InsideCubeCount() - 1);
    return result;
}
