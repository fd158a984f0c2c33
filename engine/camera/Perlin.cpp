/*
 * Shuffles the 256 byte values with a seeded generator, then hashes the eight corners of a lattice
 * cell through that table and blends their gradients into one value. The constructor fills the
 * table and Noise only reads it, so equal seeds and inputs give equal results.
 */
#include "engine/camera/Perlin.h"

#include <cmath>
#include <numeric>

namespace br {

namespace {
// SplitMix32-style step: a small, well-mixed generator that owes nothing to the process-wide
// Random, so camera noise never shifts other seeded sequences.
uint32_t Mix(uint32_t& state) {
    uint32_t z = (state += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

// The slope is zero at 0 and 1, so neighbouring cells join without a visible crease.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
float Lerp(float a, float b, float t) { return a + t * (b - a); }

// One of the 12 cube-edge gradients, dotted with the offset.
float Grad(uint8_t hash, float x, float y, float z) {
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}
}  // namespace

Perlin::Perlin(uint32_t seed) {
    std::array<uint8_t, 256> p;
    std::iota(p.begin(), p.end(), uint8_t{0});
    uint32_t state = seed;
    // Fisher-Yates shuffle: each step swaps within 0..i, so p stays a permutation.
    for (int i = 255; i > 0; --i) {
        const int j = static_cast<int>(Mix(state) % static_cast<uint32_t>(i + 1));
        std::swap(p[i], p[j]);
    }
    // Stored twice so that sums need no wrapping: perm_[X] + Y is at most 510, and the + 1 lookups
    // reach 511.
    for (int i = 0; i < 512; ++i) perm_[i] = p[i & 255];
}

float Perlin::Noise(float x, float y, float z) const {
    const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    // The mask also wraps negative cells (-1 becomes 255), so the pattern repeats every 256 units
    // per axis.
    const int X = static_cast<int>(fx) & 255, Y = static_cast<int>(fy) & 255, Z = static_cast<int>(fz) & 255;
    x -= fx;
    y -= fy;
    z -= fz;
    const float u = Fade(x), v = Fade(y), w = Fade(z);
    const int A = perm_[X] + Y, AA = perm_[A] + Z, AB = perm_[A + 1] + Z;
    const int B = perm_[X + 1] + Y, BA = perm_[B] + Z, BB = perm_[B + 1] + Z;
    return Lerp(Lerp(Lerp(Grad(perm_[AA], x, y, z), Grad(perm_[BA], x - 1, y, z), u),
                     Lerp(Grad(perm_[AB], x, y - 1, z), Grad(perm_[BB], x - 1, y - 1, z), u), v),
                Lerp(Lerp(Grad(perm_[AA + 1], x, y, z - 1), Grad(perm_[BA + 1], x - 1, y, z - 1), u),
                     Lerp(Grad(perm_[AB + 1], x, y - 1, z - 1), Grad(perm_[BB + 1], x - 1, y - 1, z - 1), u), v),
                w);
}

const Perlin& Perlin::Default() {
    static const Perlin p(0x5EEDu);
    return p;
}

}  // namespace br
