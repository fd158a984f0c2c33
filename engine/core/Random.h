#pragma once
// The one source of randomness. Seeded once per run (--seed), so runs repeat exactly.
#include <cstdint>
#include <random>

namespace br {

class Random {
public:
    static void Seed(uint64_t seed);
    static uint64_t CurrentSeed();
    // Uniform in [0, 1].
    static float Value();
    // Uniform float in [min, max].
    static float Range(float min, float max);
    // Uniform int in [min, max) — max exclusive, as designers expect from list picks.
    static int Range(int min, int max);
    static std::mt19937_64& Engine();
};

}  // namespace br
