/*
 * Maps linear progress to eased progress with one closed formula per Ease value, and gives each
 * value a printable name. Both functions are stateless switches over the enum, so a new ease needs
 * a case in each.
 */
#include "engine/tween/Ease.h"

#include <cmath>

namespace br {
namespace {
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kPi = 3.14159265358979323846f;
}  // namespace

float EvaluateEase(Ease ease, float t, float s) {
    // Answering the ends here keeps them exact, since a float cosine of kHalfPi is not quite 0. It
    // also keeps the square roots below away from negative arguments.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * kHalfPi);
        case Ease::OutSine: return std::sin(t * kHalfPi);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1.0f);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2.0f - t);
        case Ease::InOutQuad: {
            if (t < 0.5f) return 2.0f * t * t;
            // Mirrors the first half: t = 0.75 gives u = 0.5 and a result of 0.875, and the halves
            // meet at 0.5.
            const float u = -2.0f * t + 2.0f;
            return 1.0f - u * u * 0.5f;
        }
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: {
            const float u = t - 1.0f;
            // An even power loses the sign of u, so it is subtracted from 1, where OutCubic adds.
            return 1.0f - u * u * u * u;
        }
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: {
            const float u = t - 1.0f;
            return std::sqrt(1.0f - u * u);
        }
        case Ease::InOutCirc: {
            if (t < 0.5f) {
                const float u = 2.0f * t;
                return 0.5f * (1.0f - std::sqrt(1.0f - u * u));
            }
            const float u = -2.0f * t + 2.0f;
            return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
        }
        // With s = 1.70158 the result is negative until t passes s / (s + 1), about 0.63.
        case Ease::InBack: return t * t * ((s + 1.0f) * t - s);
        case Ease::OutBack: {
            const float u = t - 1.0f;
            // At t = 0.5 and s = 1.70158, u is -0.5 and the result about 1.088, already past the
            // end.
            return u * u * ((s + 1.0f) * u + s) + 1.0f;
        }
    }
    return t;
}

const char* EaseName(Ease ease) {
    switch (ease) {
        case Ease::Linear: return "Linear";
        case Ease::InSine: return "InSine";
        case Ease::OutSine: return "OutSine";
        case Ease::InOutSine: return "InOutSine";
        case Ease::InQuad: return "InQuad";
        case Ease::OutQuad: return "OutQuad";
        case Ease::InOutQuad: return "InOutQuad";
        case Ease::InCubic: return "InCubic";
        case Ease::OutCubic: return "OutCubic";
        case Ease::InQuart: return "InQuart";
        case Ease::OutQuart: return "OutQuart";
        case Ease::InCirc: return "InCirc";
        case Ease::OutCirc: return "OutCirc";
        case Ease::InOutCirc: return "InOutCirc";
        case Ease::InBack: return "InBack";
        case Ease::OutBack: return "OutBack";
    }
    return "?";
}

}  // namespace br
