#pragma once
// A platform that slides sideways between two local x positions once the level starts, at
// `speed` units per second (eased at the ends), forever. It carries nothing: it sweeps, and the
// ball has to keep clear or go with it.
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

class HorizontalElevator : public br::Component {
public:
    bool startOn = false;
    float elevatorOnPosX = 1.0f;
    float elevatorOffPosX = 0.0f;
    float currentElevatorPosX = 0.0f;
    float speed = 1.0f;  // units per second, above 0

    void Start() override;
    void OnGameStart();

private:
    void Step();
    br::Tweener stroke_;
};
