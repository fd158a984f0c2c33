#pragma once
// The look of a black hole: its swirl turns about the hole's up axis. What the hole does to the
// ball is the ball's contacts' business: its centre volume is tagged "BlackHole" (the ball is
// swallowed), a wider one around it "BlackHoleEnv" (the ball feels a gentle pull).
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

class BlackHole : public br::Component {
public:
    br::Ref<br::GameObject> swirl;
    float rotateSpeed = -90.0f;  // degrees per second

    void Update() override;
};
