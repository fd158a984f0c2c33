/*
 * Runs the game either inside the test process or as a separate one, and turns what it printed
 * into a GameRun through one shared reader. Both ways add --events themselves, so callers leave it
 * out. Helpers build the bot's arguments and list the replays a run saved.
 */
#include "support/GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/CommandLine.h"
#include "app/Runner.h"
#include "engine/input/Input.h"
#include "game/core/Singleton.h"
#include "support/Process.h"

namespace br::test {

std::vector<nlohmann::json> GameRun::EventsUpTo(int64_t lastFrame) const {
    std::vector<nlohmann::json> out;
    // Lines without a frame are dropped, and so are those that also carry "frames".
    for (const auto& l : lines)
        if (l.contains("frame") && !l.contains("frames") && l["frame"].get<int64_t>() <= lastFrame) out.push_back(l);
    return out;
}

GameRun ReadGameRun(int exitCode, const std::string& out, const std::string& err) {
    GameRun run;
    run.exitCode = exitCode;
    run.err = err;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // Text that is not JSON is skipped, so other output may stand between the event lines.
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded()) continue;
        if (j.contains("runHash")) {
            run.runHash = j["runHash"];
            run.perSecond = j["perSecond"].get<std::vector<std::string>>();
        }
        // Moved last, since the hash fields above are still read from j.
        run.lines.push_back(std::move(j));
    }
    return run;
}

GameRun RunGameHere(std::vector<std::string> args) {
    args.push_back("--events");
    std::string error;
    auto options = app::ParseCommandLine(args, error);
    EXPECT_TRUE(options) << error;
    if (!options) return {};
    // A fresh process's statics: the managers' caches and the input devices.
    SingletonRegistry::ResetAll();
    // Both resets have to come before the run, or state from an earlier game in this process would
    // carry over.
    Input::Reset();
    ::testing::internal::CaptureStdout();
    const int code = app::Run(*options);
    // Only standard output is captured, so err stays empty for runs made here.
    return ReadGameRun(code, ::testing::internal::GetCapturedStdout(), {});
}

GameRun RunGameProcess(std::vector<std::string> args, const std::string& binary) {
    args.push_back("--events");
    auto r = RunProcess(binary.empty() ? GameBinary() : binary, args);
    return ReadGameRun(r.exitCode, r.out, r.err);
}

std::vector<std::string> BotArgs(int level, int frames, const std::filesystem::path& data) {
    return {"--headless", "--no-render", "--level", std::to_string(level), "--autoplay", "--seed", "7",
            "--frames", std::to_string(frames), "--data-dir", data.string()};
}

std::vector<std::filesystem::path> SavedReplays(const std::filesystem::path& data) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // With the error code, a missing replays folder gives an empty list and no exception. Files
    // whose names start with "best-" are left out.
    for (const auto& e : std::filesystem::directory_iterator(data / "replays", ec))
        if (e.path().extension() == ".replay" && e.path().filename().string().rfind("best-", 0) != 0)
            out.push_back(e.path());
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace br::test
