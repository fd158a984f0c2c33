/*
 * Draws random floats and ints from one shared generator, so an extra draw anywhere shifts the
 * results that follow.
 */
#include "engine/core/Random.h"

namespace br {
namespace {
uint64_t g_seed = 12345;
std::mt19937_64& Gen() {
    static std::mt19937_64 gen(g_seed);
    return gen;
}
}  // namespace

void Random::Seed(uint64_t seed) {
    g_seed = seed;
    Gen().seed(seed);
}
uint64_t Random::CurrentSeed() { return g_seed; }
std::mt19937_64& Random::Engine() { return Gen(); }

float Random::Value() {
    // 24 random bits give every float in [0,1] an equal step.
    return static_cast<float>(Gen()() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Taken in 64 bits because the difference can exceed an int: from -2000000000 to 2000000000
    // the span is 4000000000.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(Gen()() % span));
}

}  // namespace br
