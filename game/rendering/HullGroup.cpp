#include "game/rendering/HullGroup.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/collection/CollectableController.h"
#include "game/collection/SphereObjectGenerator.h"

namespace {
// From this many cubes on, the outer shells cover the ball without gaps (a carried cube is then
// a third of the ball's radius across), and the sphere this far out of the ball's radius hides
// what lies within and behind it.
constexpr int kPackedCubes = 8000;
constexpr float kPackedRadius = 0.85f;
}  // namespace

float HullOpaqueRadius(int cubes, float diameter, float coreRadius) {
    const float packed = cubes >= kPackedCubes ? kPackedRadius * diameter * 0.5f : 0.0f;
    return std::max(coreRadius, packed);
}

void KeepHullGroup(br::Ref<br::RenderGroup>& group) {
    // Never makes a ball where there is none.
    CollectableController* cc = CollectableController::Existing();
    SphereObjectGenerator* generator = cc ? cc->sphereObjectGenerator.Get() : nullptr;
    if (!generator) return;
    br::GameObject* hull = generator->rotateParent ? generator->rotateParent.Get() : generator->gameObject();
    if (!group || group->gameObject() != hull) {
        group = hull->GetComponent<br::RenderGroup>();
        if (!group) group = hull->AddComponent<br::RenderGroup>();
    }
    // The core is a unit-diameter sphere scaled by its node.
    float core = 0.0f;
    if (cc->ballMeshTransform) core = 0.5f * cc->ballMeshTransform->transform()->lossyScale().x;
    const float scale = std::max(hull->transform()->lossyScale().x, 1e-6f);
    group->opaqueRadius = HullOpaqueRadius(cc->InsideCubeCount(), cc->diameter, core) / scale;
}
