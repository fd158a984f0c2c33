#pragma once
// One small cube of a collectable object. The object template sets its colour (colorType for
// the targets and tallies, color in 0..255 for the instanced cube renderer) and its own collider
// and renderer; the object (CollectableParent) re-colours it at level load. The ball's take rule
// and the loose-cube physics are added by the play code on top of these fields.
//
//   auto* cube = go->GetComponent<Collectable>();
//   if (cube->colorType == ColorType::RED) ...
#include <glm/glm.hpp>

#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "game/core/Types.h"

class CollectableParent;

class Collectable : public br::Component {
public:
    ColorType colorType = ColorType::BLACK;
    glm::vec3 color{255.0f, 255.0f, 255.0f};
    bool isTake = false;
    br::Ref<br::Collider> col;
    br::Ref<CollectableParent> collectableParent;
    br::Ref<br::MeshRenderer> meshRenderer;
    bool lockMoveInsideOfBall = false;
    float minY = 0.0f;
    bool inBlackHole = false;

    void Start() override;

    // The cube's own renderer, looked up on first use (the object re-colours cubes before they start).
    br::MeshRenderer* renderer();
    void EnableMeshRenderer(bool enable);
};
