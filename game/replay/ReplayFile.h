#pragma once
// A replay: everything one level's run depends on, so that it can be played again bit for bit.
// That is the game version, the level (index, template, or the date of a daily level), the seed
// and the clock at the level's loading, the stored settings the run started from, and for every
// frame its frame time and its input. The outcome (won or lost, the frame, the run's hash, the
// time left) and the ball's path (for the ghost) ride along.
//
// The file is small: frames that repeat the last one are counted, not written; pointer moves are
// written as small steps on a quarter-pixel grid; the ball's path is one point every few frames.
//
//   // given: const std::filesystem::path& path, const std::filesystem::path& copy
//   std::string error;
//   auto replay = ReadReplayFile(path, error);    // nothing and one clear line on a bad file
//   if (!replay || !WriteReplayFile(copy, *replay, error))   // whole or not at all (written aside, renamed)
//       br::Log::Warning(error);
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/input/Input.h"
#include "engine/storage/Settings.h"

struct ReplayFrame {
    float dt = 0.0f;
    br::InputState input;
    bool operator==(const ReplayFrame&) const = default;
};

// A named game action (the start control, a script's "action") run in the input of a frame.
struct ReplayAction {
    uint32_t frame = 0;
    std::string name, argument;
    bool operator==(const ReplayAction&) const = default;
};

enum class ReplayResult : uint8_t { None = 0, Won = 1, Lost = 2 };

struct Replay {
    std::string version;        // the game's version that recorded it
    int32_t levelIndex = 0;     // 0-based, as stored in "LevelIndex"
    std::string levelTemplate;  // the template the level was built from
    std::string daily;          // the date of a daily level ("2026-12-24"), empty for others
    uint64_t seed = 0;
    // The clock at the level's loading.
    double time = 0, unscaledTime = 0, realtime = 0, fixedTime = 0, fixedAccumulator = 0;
    int64_t frameCount = 0;
    int64_t wallClock = 0;  // br::WallClock::ToBinary
    float fixedDeltaTime = 0.02f, maximumDeltaTime = 1.0f / 3.0f, timeScale = 1.0f;
    int32_t targetFrameRate = -1;
    glm::vec2 screen{540.0f, 960.0f};
    std::vector<br::Settings::Entry> settings;
    std::vector<ReplayFrame> frames;
    std::vector<ReplayAction> actions;  // in the order they ran
    // The outcome.
    ReplayResult result = ReplayResult::None;
    uint32_t endFrame = 0;     // the index into `frames` of the frame the level was decided in
    uint64_t finalHash = 0;    // RunHash at the end of that frame
    float timeLeft = 0.0f;
    // The ball every kGhostStep seconds from the start of play: its centre and its diameter (w).
    std::vector<glm::vec4> ghost;
};

inline constexpr double kGhostStep = 0.1;  // seconds of game time between two points of the ball's path
inline constexpr size_t kMaxReplayBytes = 4u << 20;  // the level files' cap: hours of play fit
inline constexpr uint32_t kReplayFormat = 1;

// The byte form; Parse checks every length and count against what is left and against sane limits.
std::string EncodeReplay(const Replay& replay);
[[nodiscard]] std::optional<Replay> ParseReplay(std::string_view bytes, std::string& error);

[[nodiscard]] std::optional<Replay> ReadReplayFile(const std::filesystem::path& file, std::string& error);
[[nodiscard]] bool WriteReplayFile(const std::filesystem::path& file, const Replay& replay, std::string& error);

// Windowed frame times are kept on a 0.1 ms grid, so they are written as small steps.
float QuantizeFrameTime(float dt);
// Pointer positions are kept on a quarter-pixel grid for the same reason.
glm::vec2 QuantizePointer(glm::vec2 p);
