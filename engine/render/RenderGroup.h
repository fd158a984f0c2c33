#pragma once
// Marks a node whose subtree the renderer draws as a group: each renderer below it keeps its
// record (matrix, inverse, colour) relative to the node, worked out again only when a node between
// them is placed anew or reparented, and the GPU applies the node's own transform, one uniform per
// draw. A node carrying thousands of cubes (a rolling ball's hull) then costs no per-cube matrix
// work in a frame where only the node moves, and its records are not sent again.
//
// `opaqueRadius` (in the node's own units, 0: none) names a sphere around the node's origin that
// the group covers so densely that nothing inside it, or behind it from the eye (or the sun), can
// be seen: a member whose bounding sphere lies there is dropped on the GPU before its triangles
// are set up.
//
//   // given: br::GameObject* hull, float radius
//   auto* group = hull->AddComponent<br::RenderGroup>();
//   group->opaqueRadius = 0.7f * radius;
#include <vector>

#include "engine/scene/Component.h"

namespace br {

class Transform;

class RenderGroup : public Component {
public:
    float opaqueRadius = 0.0f;

    void OnEnable() override;
    void OnDisable() override;

    // The enabled groups (few: a frame checks each drawn renderer's ancestors against them).
    static const std::vector<RenderGroup*>& All() { return all_; }

private:
    static inline std::vector<RenderGroup*> all_;
};

}  // namespace br
