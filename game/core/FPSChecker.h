#pragma once
// Measures the frame rate in real time and sets the physics step length from it through a curve
// set in the scene, so slow devices run fewer physics steps per second.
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
};
