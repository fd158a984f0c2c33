#pragma once
// A speed strip: a ball standing on it is pushed along the strip's backward direction at
// `speed` (the ball's ground pass reads it), and its texture scrolls at `velocityOffset`. The
// texture repeats every four units of the strip's length.
#include <glm/glm.hpp>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"

class SpeedArea : public br::Component {
public:
    float speed = 3.0f;           // units per second
    float velocityOffset = 1.0f;  // texture units per second
    br::Ref<br::MeshRenderer> meshRenderer;
    glm::vec2 textureOffset{0.0f};

    void Start() override;
    void Update() override;
};
