#pragma once
// A fan: spins its blades about their forward axis. Its wind is a child trigger volume tagged
// "Fan"; the ball's contacts push the ball along the fan node's forward direction while inside.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class Fan : public br::Component {
public:
    float rotateSpeed = 360.0f;  // degrees per second
    br::Ref<br::GameObject> fanTransform;

    void Update() override;
};
