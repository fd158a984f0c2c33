#include "engine/camera/NoiseChannel.h"

#include <cmath>

namespace br {

float NoiseChannel::Axis(int axis, float amplitude, float frequency) const {
    if (amplitudeGain == 0.0f || amplitude == 0.0f) return 0.0f;
    // Each axis samples its own row of the noise field; the rows sit off the lattice so no axis
    // is stuck at zero, and the seed moves the whole set to another part of the field.
    const float row = 0.37f + 3.71f * static_cast<float>(axis);
    const float layer = 0.53f + static_cast<float>(seed % 4096u) * 1.618f;
    // Wrapped so the float argument keeps its precision over a long session.
    const double x = std::fmod(time_ * frequency, 256.0);
    return amplitudeGain * amplitude * Perlin::Default().Noise(static_cast<float>(x), row, layer);
}

glm::vec3 NoiseChannel::PositionOffset() const {
    return {Axis(0, positionAmplitude.x, positionFrequency.x), Axis(1, positionAmplitude.y, positionFrequency.y),
            Axis(2, positionAmplitude.z, positionFrequency.z)};
}

glm::vec3 NoiseChannel::RotationOffset() const {
    return {Axis(3, rotationAmplitude.x, rotationFrequency.x), Axis(4, rotationAmplitude.y, rotationFrequency.y),
            Axis(5, rotationAmplitude.z, rotationFrequency.z)};
}

void NoiseChannel::Describe(TypeBuilder<NoiseChannel>& t) {
    t.Field("amplitudeGain", &NoiseChannel::amplitudeGain);
    t.Field("frequencyGain", &NoiseChannel::frequencyGain);
    t.Field("positionAmplitude", &NoiseChannel::positionAmplitude);
    t.Field("positionFrequency", &NoiseChannel::positionFrequency);
    t.Field("rotationAmplitude", &NoiseChannel::rotationAmplitude);
    t.Field("rotationFrequency", &NoiseChannel::rotationFrequency);
    t.Field("seed", &NoiseChannel::seed);
}

BR_REGISTER_COMPONENT(NoiseChannel) { NoiseChannel::Describe(t); }

}  // namespace br
