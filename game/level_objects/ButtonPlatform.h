#pragma once
// A platform that waits at `elevatorDisableTransform` until its button fires, then slides to
// `elevatorActiveTransform` in 1 s with a small overshoot (a bridge rising out of a pit, a
// ramp coming down).
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class InteractiveButton;

class ButtonPlatform : public br::Component {
public:
    br::Ref<br::GameObject> elevatorTransform;
    br::Ref<br::GameObject> elevatorActiveTransform;
    br::Ref<br::GameObject> elevatorDisableTransform;
    br::Ref<InteractiveButton> interactiveButton;

    void Start() override;
    // True once the platform has started for its active place.
    bool raised() const { return raised_; }

private:
    bool raised_ = false;
};
