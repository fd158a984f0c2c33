#include <gtest/gtest.h>

#include "engine/runtime/Engine.h"
#include "game/core/FPSChecker.h"
#include "support/EngineFixture.h"

namespace br::test {
namespace {

class FPSCheckerTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Time::fixedDeltaTime = 0.02f;
        checker = scene().CreateGameObject("FPS")->AddComponent<FPSChecker>();
        // 30 fps or less: long steps; 60 and up: 1/60 s.
        checker->fixedTimeStepCurve = AnimationCurve::Linear(30, 1.0f / 30, 60, 1.0f / 60);
    }
    FPSChecker* checker = nullptr;
};

TEST_F(FPSCheckerTest, SteadySixtySettlesOnTheCurveAtSixty) {
    simulate(3.2f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.02f) << "the step keeps its first value for the first 3.25 s";
    simulate(0.2f);
    EXPECT_NEAR(Time::fixedDeltaTime, 1.0f / 60, 1e-6);
    EXPECT_FLOAT_EQ(checker->fpsAvg, 60.0f);
    for (float s : checker->m_LastFPSValues) EXPECT_FLOAT_EQ(s, 60.0f);
    simulate(5.0f);
    EXPECT_EQ(checker->m_LastFPSValues.size(), 12u);
}

TEST_F(FPSCheckerTest, AHitchPullsSeveralLowSamplesIntoTheMean) {
    simulate(4.0f);
    Engine::Get().RunFrame(1.0f);  // one frame of a whole second
    // The grid lags 4 periods behind: each following frame closes a period with a sample of 4.
    step(4);
    int lows = 0;
    for (float s : checker->m_LastFPSValues)
        if (s == 4.0f) ++lows;
    EXPECT_GE(lows, 4);
    EXPECT_LT(checker->fpsAvg, 45.0f);
    simulate(0.3f);
    EXPECT_GT(Time::fixedDeltaTime, 1.0f / 60 + 1e-4f) << "the low mean lengthens the physics step";
}

}  // namespace
}  // namespace br::test
