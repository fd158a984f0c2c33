#pragma once
// A headless run of the whole game, in this process (app::Run) or in a child process, with what
// it printed under --events read back: the lines, the run's hash and its hash second by second.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace br::test {

struct GameRun {
    int exitCode = -1;
    std::string err;
    std::vector<nlohmann::json> lines;  // every --events line
    std::string runHash;
    std::vector<std::string> perSecond;
    // The lines of game and analytics events alone, up to and including `lastFrame`.
    std::vector<nlohmann::json> EventsUpTo(int64_t lastFrame) const;
};

GameRun ReadGameRun(int exitCode, const std::string& out, const std::string& err);
// Runs the game in this process with these options (--events is added).
GameRun RunGameHere(std::vector<std::string> args);
// Runs the game's executable (empty: this build's) with these options (--events is added).
GameRun RunGameProcess(std::vector<std::string> args, const std::string& binary = {});
// The bot on level K for N frames at seed 7, headless and undrawn, its data kept in `data`.
std::vector<std::string> BotArgs(int level, int frames, const std::filesystem::path& data);
// The replays a run saved in a data folder (not the bests), oldest first.
std::vector<std::filesystem::path> SavedReplays(const std::filesystem::path& data);

}  // namespace br::test
