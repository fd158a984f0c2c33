#pragma once
// A designer's curve: keyframes with in and out tangents, evaluated as cubic Hermite segments,
// clamped to the first and last key outside their range.
#include <vector>

namespace br {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    float Evaluate(float t) const;
    const std::vector<Keyframe>& Keys() const { return keys_; }
    void AddKey(Keyframe k);
    bool Empty() const { return keys_.empty(); }

    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float v);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

private:
    std::vector<Keyframe> keys_;
};

}  // namespace br
