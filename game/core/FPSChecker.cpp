/*
 * Counts frames over quarter-second periods of real time, keeps a sliding window of the latest
 * samples and turns their average into the physics step. Start either waits for OnGameStart or
 * begins at once; until StartMeasuring has run, Update does nothing.
 */
#include "game/core/FPSChecker.h"

#include "engine/core/Time.h"
#include "engine/scene/Reflection.h"
#include "game/core/GameManager.h"

BR_REGISTER_COMPONENT(FPSChecker) {
    t.Field("fixedTimeStepCurve", &FPSChecker::fixedTimeStepCurve);
}

void FPSChecker::Start() {
    if (GameManager* gm = GameManager::Existing()) gm->OnGameStart.Subscribe(this, [this] { StartMeasuring(); });
    else StartMeasuring();
}

void FPSChecker::StartMeasuring() {
    measuring_ = true;
    m_FpsAccumulator = 0;
    m_LastFPSValues.clear();
    m_FpsNextPeriod = br::Time::realtimeSinceStartup + fpsMeasurePeriod;
}

float FPSChecker::GetAverageFPS() const {
    float sum = 0.0f;
    for (float v : m_LastFPSValues) sum += v;
    return sum / static_cast<float>(m_LastFPSValues.size());
}

void FPSChecker::Update() {
    if (!measuring_) return;
    m_FpsAccumulator += 1;
    if (!(br::Time::realtimeSinceStartup > m_FpsNextPeriod)) return;
    // Frames in a quarter second times four is frames per second: 15 frames give 60.
    const float sample = static_cast<float>(m_FpsAccumulator) * 4.0f;
    m_FpsAccumulator = 0;
    // The periods stay on a fixed grid of real time, even when a frame is late.
    m_FpsNextPeriod += fpsMeasurePeriod;
    m_LastFPSValues.push_back(sample);
    // The step is first set at the 13th sample, from the average of the 12 before it.
    if (static_cast<int>(m_LastFPSValues.size()) > maxSamples) {
        m_LastFPSValues.erase(m_LastFPSValues.begin());
        fixedDeltaTime = fixedTimeStepCurve.Evaluate(fpsAvg);
        br::Time::fixedDeltaTime = fixedDeltaTime;
    }
    fpsAvg = GetAverageFPS();
}
