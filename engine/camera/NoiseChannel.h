#pragma once
// Procedural shake for a virtual camera: three position axes and three rotation axes, each a
// Perlin wave with its own amplitude and frequency (the profile), scaled by two gains that game
// code drives. The amplitude gain multiplies every amplitude; the frequency gain is how fast the
// channel's own noise clock runs. Both at 0 means no shake: the offsets are exactly zero.
//
// The noise clock advances only while the owning camera is updated (by the camera brain), by
// frame time × frequency gain, so two channels with the same seed and gains give the same
// offsets frame for frame.
//
//   // given: br::VirtualCamera* vcam
//   auto* n = vcam->gameObject()->AddComponent<br::NoiseChannel>();
//   n->positionAmplitude = {0.12f, 0.12f, 0.05f};
//   n->amplitudeGain = 1.75f;   // a bomb's jolt
//   n->frequencyGain = 1.5f;
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/camera/Perlin.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace br {

class NoiseChannel : public Component {
public:
    float amplitudeGain = 1.0f;
    float frequencyGain = 1.0f;
    glm::vec3 positionAmplitude{0.0f};      // units, camera-local x (right), y (up), z (forward)
    glm::vec3 positionFrequency{1.0f};      // noise features per second at frequency gain 1
    glm::vec3 rotationAmplitude{0.0f};      // degrees: pitch, yaw, roll
    glm::vec3 rotationFrequency{1.0f};
    uint32_t seed = 0;                      // decorrelates cameras that share a profile

    void Advance(float dt) { time_ += static_cast<double>(dt) * frequencyGain; }
    double noiseTime() const { return time_; }
    void SetNoiseTime(double t) { time_ = t; }

    // Offsets at the current noise time, already scaled by the amplitude gain.
    glm::vec3 PositionOffset() const;
    glm::vec3 RotationOffset() const;  // degrees

    static void Describe(TypeBuilder<NoiseChannel>& t);

private:
    float Axis(int axis, float amplitude, float frequency) const;
    double time_ = 0.0;
};

}  // namespace br
