#pragma once
// The ball's ten size levels: the cube count where each begins and each one's diameter. The
// growth controller, the level report, the content generator and the tests all read this table.
//
//   static_assert(SizeLevelForCount(1750) == 5 && SizeLevelStart(5) == 1750 && SizeLevelDiameter(5) == 1.65f);
#include <array>

inline constexpr int kSizeLevels = 10;
// Size level k begins at kSizeLevelStart[k - 1] cubes; the last one ends before kSizeLevelEnd.
inline constexpr std::array<int, kSizeLevels> kSizeLevelStart = {0, 50, 200, 500, 1750, 4000, 7000, 12500, 25000, 50000};
inline constexpr int kSizeLevelEnd = 100000;
inline constexpr std::array<float, kSizeLevels> kSizeLevelDiameter = {0.75f, 0.95f, 1.15f, 1.35f, 1.65f,
                                                                      2.0f,  2.25f, 3.0f,  3.5f,  4.0f};

// The first cube count of a size level (1 to 10).
constexpr int SizeLevelStart(int level) { return kSizeLevelStart[static_cast<size_t>(level - 1)]; }
constexpr float SizeLevelDiameter(int level) { return kSizeLevelDiameter[static_cast<size_t>(level - 1)]; }

// The size level a count reaches: the highest level it has begun (1 for any count below 50,
// 10 from 50 000 on, the table's end included).
constexpr int SizeLevelForCount(long long cubes) {
    for (int level = kSizeLevels; level > 1; --level)
        if (cubes >= SizeLevelStart(level)) return level;
    return 1;
}
