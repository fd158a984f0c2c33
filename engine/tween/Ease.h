#pragma once
// Easing functions: map a tween's linear progress t in [0, 1] to the eased progress.
//
//   float e = EvaluateEase(Ease::OutBack, 0.5f);   // past halfway, overshoots near the end
#include <cstdint>

namespace br {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InQuart,
    OutQuart,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
};

// The ease every tween starts with unless told otherwise.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
// How far the Back eases pull past their ends (about 10%).
inline constexpr float kBackOvershoot = 1.70158f;

// t is clamped to [0, 1]; the result is exactly 0 at 0 and exactly 1 at 1 for every ease, so a
// finished tween lands on its end value without rounding drift.
float EvaluateEase(Ease ease, float t, float overshoot = kBackOvershoot);

const char* EaseName(Ease ease);

}  // namespace br
