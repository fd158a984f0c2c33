/*
 * Compares the library's ease functions with separate closed forms in double precision, then runs
 * two tweens to see that eases are applied to real motion. The table pairs an ease with its
 * formula, and one loop checks the samples, the exact ends and the clamping for each entry. An
 * ease added to the library is covered only once it has a row in the table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/Curve.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "support/EngineFixture.h"

namespace br::test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kS = 1.70158;

// The textbook forms, written independently of the library's factoring.
struct EaseCase {
    Ease ease;
    std::function<double(double)> f;
};

// The in-out forms join two halves at t = 0.5. InOutQuad gives 2 * 0.0625 = 0.125 at 0.25 and 1 -
// 0.25 / 2 = 0.875 at 0.75, mirrored around the middle.
const EaseCase kCases[] = {
    {Ease::Linear, [](double t) { return t; }},
    {Ease::InSine, [](double t) { return 1 - std::cos(t * kPi / 2); }},
    {Ease::OutSine, [](double t) { return std::sin(t * kPi / 2); }},
    {Ease::InOutSine, [](double t) { return (1 - std::cos(kPi * t)) / 2; }},
    {Ease::InQuad, [](double t) { return t * t; }},
    {Ease::OutQuad, [](double t) { return 1 - (1 - t) * (1 - t); }},
    {Ease::InOutQuad, [](double t) { return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2; }},
    {Ease::InCubic, [](double t) { return std::pow(t, 3); }},
    {Ease::OutCubic, [](double t) { return 1 - std::pow(1 - t, 3); }},
    {Ease::InQuart, [](double t) { return std::pow(t, 4); }},
    {Ease::OutQuart, [](double t) { return 1 - std::pow(1 - t, 4); }},
    {Ease::InCirc, [](double t) { return 1 - std::sqrt(1 - t * t); }},
    {Ease::OutCirc, [](double t) { return std::sqrt(1 - std::pow(t - 1, 2)); }},
    {Ease::InOutCirc,
     [](double t) {
         return t < 0.5 ? (1 - std::sqrt(1 - std::pow(2 * t, 2))) / 2
                        : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
     }},
    {Ease::InBack, [](double t) { return (kS + 1) * t * t * t - kS * t * t; }},
    {Ease::OutBack, [](double t) { return 1 + (kS + 1) * std::pow(t - 1, 3) + kS * std::pow(t - 1, 2); }},
};

TEST(EaseTest, EveryEaseMatchesItsClosedFormAtTheSamplePoints) {
    for (const EaseCase& c : kCases) {
        for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            EXPECT_NEAR(EvaluateEase(c.ease, static_cast<float>(t)), c.f(t), 1e-5)
                << EaseName(c.ease) << " at " << t;
        }
        // Ends land exactly, and progress outside [0, 1] is clamped.
        EXPECT_EQ(EvaluateEase(c.ease, 0.0f), 0.0f) << EaseName(c.ease);
        // Exact equality, unlike the 1e-5 allowed above: a finished ease must give 1 itself, not a
        // value close to it.
        EXPECT_EQ(EvaluateEase(c.ease, 1.0f), 1.0f) << EaseName(c.ease);
        EXPECT_EQ(EvaluateEase(c.ease, 1.5f), 1.0f) << EaseName(c.ease);
        EXPECT_EQ(EvaluateEase(c.ease, -0.5f), 0.0f) << EaseName(c.ease);
    }
    // The Back eases do leave the range: that is their point.
    EXPECT_LT(EvaluateEase(Ease::InBack, 0.25f), 0.0f);
    // At 0.75 the formula gives about 1.064, the mirror of InBack's -0.064 at 0.25. Clamping
    // therefore has to apply to the progress, not to the result.
    EXPECT_GT(EvaluateEase(Ease::OutBack, 0.75f), 1.0f);
}

using EaseTweenTest = EngineFixture;

TEST_F(EaseTweenTest, DefaultEaseIsOutQuadAndCurveEasesFollowTheCurve) {
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    float a = 0, b = 0;
    Tween::To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 1.0f);  // default ease
    // A curve that rises to 2 at the middle and comes back to 1.
    AnimationCurve curve({{0, 0, 0, 0}, {0.5f, 2, 0, 0}, {1, 1, 0, 0}});
    Tween::To([&] { return b; }, [&](float v) { b = v; }, 10.0f, 1.0f).SetEase(curve);
    // 15 steps make a quarter of the one-second tween, so a step is 1/60 s.
    step(15);  // t = 0.25
    // OutQuad at 0.25 is 1 - 0.5625 = 0.4375.
    EXPECT_NEAR(a, 1 - 0.75 * 0.75, 1e-5);
    EXPECT_NEAR(b, 10 * curve.Evaluate(0.25f), 1e-4);
    step(15);  // t = 0.5
    // The curve's value scales the way from 0 to 10, so its peak of 2 carries b past the target to
    // 20.
    EXPECT_NEAR(b, 20.0f, 1e-4);
    // 15 + 15 + 30 steps complete the second, and the curve's last key of 1 brings b back to 10.
    step(30);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_NEAR(b, 10.0f, 1e-4);
}

}  // namespace
}  // namespace br::test
