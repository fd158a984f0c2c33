#pragma once
// The size ring under the ball: disc shapes that lie just above the ball's bottom, widen with its
// diameter (from `minDiskRadius` at 0.75 to `maskDiskRadius` at 2.75) and show, on the disc at
// index 2, how far the ball is toward its next size (the arc's end from 3.455 rad when empty to
// 5.969 rad when full). Shown only while a level is played.
//
// The ring is not a child of the ball (whose node spins); it follows the ball after every update.
#include <vector>

#include "engine/render/Disc.h"
#include "engine/scene/Component.h"

class ProgressBarController : public br::Component {
public:
    static constexpr int kProgressDisc = 2;
    static constexpr float kArcEmpty = 3.455f;
    static constexpr float kArcSpan = 2.514f;
    static constexpr float kAboveBottom = 0.05f;

    // Scene-set.
    br::Ref<br::GameObject> ball;          // carries the CollectableController
    std::vector<br::Ref<br::Disc>> discs;  // at least three; index 2 is the progress arc
    float minDiskRadius = 0.5f;
    float maskDiskRadius = 1.6f;

    float diameter = 0.0f;  // as last announced

    void Start() override;
    void LateUpdate() override;

    void OnChangeDiameter(float d);
    void OnChangeNextLevelRatio(float ratio);
    void ShowDiscs(bool on);
};
