/*
 * Keeps keyframes sorted by time and interpolates between neighbours. The constructor and AddKey
 * maintain the order that Evaluate's binary search relies on, and the factories pick tangents for
 * straight, flat or eased shapes.
 */
#include "engine/core/Curve.h"

#include <algorithm>

namespace br {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

void AnimationCurve::AddKey(Keyframe k) {
    // Inserts after existing keys of the same time, matching the stable sort in the constructor.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), k.time,
                               [](float t, const Keyframe& key) { return t < key.time; });
    keys_.insert(it, k);
}

float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // A number that passes both clamps lies strictly between the end keys, so both it and it - 1
    // are valid.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float x, const Keyframe& key) { return x < key.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    const float dt = b.time - a.time;
    if (dt <= 0.0f) return b.value;
    const float s = (t - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time, hence the factor dt. With flat keys (0, 0) and (2,
    // 10), t = 0.5 gives s = 0.25, h01 = 0.15625 and a result of 1.5625.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
    return AnimationCurve({{t0, v, 0, 0}, {t1, v, 0, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

}  // namespace br
