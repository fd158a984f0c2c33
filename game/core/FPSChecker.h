#pragma once
// Measures the frame rate in real time and sets the physics step length from it through a curve
// set in the scene, so slow devices run fewer physics steps per second. It measures play: it
// starts at the level's start of play, not at the scene's first frame, so the step changes at the
// same moment of play however long the level took to load (its frames are no play, and busy on
// purpose) or the player stayed in the menu. In a scene without a game it starts at once.
#include <vector>

#include "engine/core/Curve.h"
#include "engine/scene/Component.h"

class FPSChecker : public br::Component {
public:
    float fpsAvg = 0.0f;
    br::AnimationCurve fixedTimeStepCurve;  // frames per second -> seconds per physics step
    float fixedDeltaTime = 0.0f;
    static constexpr float fpsMeasurePeriod = 0.25f;
    int32_t m_FpsAccumulator = 0;
    double m_FpsNextPeriod = 0.0;  // double: a float grid drifts off the frame clock within minutes
    std::vector<float> m_LastFPSValues;
    static constexpr int maxSamples = 12;

    void Start() override;
    void Update() override;
    float GetAverageFPS() const;
    // Measuring from now, afresh: the samples so far are dropped.
    void StartMeasuring();
    bool measuring() const { return measuring_; }

private:
    bool measuring_ = false;
};
