#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool help = false;
    bool headless = false;
    int frames = -1;           // -1: headless default, or until the window closes
    float fixedDt = 1.0f / 60.0f;
    uint64_t seed = 12345;
    bool seedGiven = false;    // windowed play without --seed draws its seed from the clock
    bool debug = false;        // the developer keyboard shortcuts
    std::string dataDir;
    std::string assetsDir;
    bool events = false;
    std::string scene;         // first scene; default: the first in build order
    std::string script;        // scripted input for headless runs
    int width = 540, height = 960;
    bool fullscreen = false;
    std::string screenshot;    // PNG to write
    int64_t atFrame = -1;      // ... after this frame (-1: after the last)
    int level = 0;             // --level K: play level K (1-based) through the stored index; 0: as stored
    bool describeLevels = false;
    bool colourSymbols = false;  // --colour-symbols: switch the colour-blind symbols on (stored)
    bool autoplay = false;     // the bot plays (headless or windowed), deterministic with --seed
    bool untilEnd = false;     // stop two seconds after the level is won or lost
    bool noRender = false;     // headless without a GL context: the game runs undrawn
    std::string replay;        // a replay file to play back instead of playing
    std::string daily;         // --daily DATE: play the daily level of DATE ("YYYY-MM-DD" or "today")
};

// Parses argv. Returns nothing and fills `error` for an unknown option or a bad value.
[[nodiscard]] std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error);
std::string Usage();

}  // namespace app
