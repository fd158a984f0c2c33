#pragma once
// The optimised game that the long bot runs use: the build's BR_FAST_GAME (given to the long and
// web groups) when it exists, else empty, which the runners read as this build's game.
#include <filesystem>
#include <string>

namespace br::test {

// Internal linkage: the macro is defined for some test binaries only.
static inline std::string FastGame() {
#ifdef BR_FAST_GAME
    if (std::filesystem::exists(BR_FAST_GAME)) return BR_FAST_GAME;
#endif
    return {};
}

}  // namespace br::test
