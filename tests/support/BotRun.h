#pragma once
// Runs the game with the bot on one level and reads what it printed with --events.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace br::test {

constexpr double kHeadlessFps = 60.0;  // the headless frame time

struct BotRun {
    int exitCode = -1;
    std::vector<nlohmann::json> lines;
    std::string err;
    // The frame of the first line whose `key` is `value`, or -1.
    int64_t FrameOf(const std::string& key, const std::string& value) const;
    // The largest cube count the ball reported.
    int MaxBallCubes() const;
};

struct BotOptions {
    std::string binary;                 // empty: this build's game
    std::filesystem::path assets;       // empty: the shipped assets
    std::vector<std::string> extraArgs; // e.g. --no-render, --until-end
};

// A fresh folder under the temp directory, named after the running test; removed when the test
// process ends.
std::filesystem::path TempDir(const std::string& tag);
// Plays level K (1-based) with the bot for at most `frames` frames, seed 7.
BotRun PlayWithBot(int level, int frames, const BotOptions& options = {});
// The level file of level K (1-based, through the level list) under an assets folder, and its time
// limit (an empty object and 0 when there is no such level).
nlohmann::json LevelFile(const std::filesystem::path& assets, int level);
float LevelTime(const nlohmann::json& file);

}  // namespace br::test
