#pragma once
// A jump ramp: a ball rolling onto it is thrown on an arc to `targetPoint` (the ball's ground
// pass starts the jump). Its two arrow surfaces scroll their base map.
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class JumpRamp : public br::Component {
public:
    br::Ref<br::GameObject> targetPoint;  // its own renderer marks it in the editor; hidden in play
    br::Ref<br::MeshRenderer> renderer_1;  // material 0 scrolls
    br::Ref<br::MeshRenderer> renderer_2;  // material 1 scrolls
    float speed = 1.0f;                    // texture units per second
    float currentOffset = 0.0f;

    void Start() override;
    void Update() override;
};
