/*
 * Scrolls the strip's texture each frame on a private material whose tiling Start fits to the
 * strip's length.
 */
#include "game/level_objects/SpeedArea.h"

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"

BR_REGISTER_COMPONENT(SpeedArea) {
    t.Field("speed", &SpeedArea::speed);
    t.Field("velocityOffset", &SpeedArea::velocityOffset);
}

void SpeedArea::Start() {
    meshRenderer = GetComponent<br::MeshRenderer>();
    if (!meshRenderer || meshRenderer->materials.empty() || !meshRenderer->materials[0]) return;
    // Cloned before it is changed, since tiling and offset would otherwise show on everything
    // sharing the material.
    meshRenderer->materials[0] = meshRenderer->materials[0]->Clone();
    // A z scale of 8 gives two repeats, so arrows keep their size on longer strips.
    meshRenderer->materials[0]->SetTextureScale("_BaseMap", {1.0f, transform()->localScale().z * 0.25f});
}

void SpeedArea::Update() {
    textureOffset += glm::vec2(0.0f, 1.0f) * br::Time::deltaTime * velocityOffset;
    if (meshRenderer && !meshRenderer->materials.empty() && meshRenderer->materials[0])
        meshRenderer->materials[0]->SetTextureOffset("_BaseMap", textureOffset);
}
