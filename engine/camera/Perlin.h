#pragma once
// Gradient (Perlin) noise with a permutation built from a seed, so the same seed gives the same
// shake on every run and platform. Values lie in about -1..1 and are exactly 0 on the integer
// lattice.
//
//   // given: float t
//   br::Perlin noise(7);
//   float wobble = noise.Noise(t * 8.0f, 0.37f, 0.0f);
#include <array>
#include <cstdint>

namespace br {

class Perlin {
public:
    explicit Perlin(uint32_t seed = 0);
    float Noise(float x, float y, float z) const;
    // One shared table for callers that only need "some fixed noise".
    static const Perlin& Default();

private:
    std::array<uint8_t, 512> perm_{};
};

}  // namespace br
