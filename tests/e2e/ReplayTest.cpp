#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/WallClock.h"
#include "game/replay/ReplayFile.h"
#include "support/BotRun.h"
#include "support/GameRun.h"
#include "support/Process.h"

namespace br::test {
namespace {

// The bot plays in a first process; its saved replay, played in a second, ends the same way in
// the same frame with the same hash, and prints the same events up to the end.
void ExpectReplayedAsRecorded(const GameRun& original, const std::filesystem::path& data, ReplayResult expected,
                              const std::vector<std::string>& extra = {}) {
    const auto saved = SavedReplays(data);
    ASSERT_EQ(saved.size(), 1u) << "one level played, one replay saved";
    std::string error;
    auto replay = ReadReplayFile(saved[0], error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->result, expected);
    std::vector<std::string> args = {"--headless", "--no-render", "--replay", saved[0].string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto played = RunGameProcess(args);
    ASSERT_EQ(played.exitCode, 0) << played.err;
    nlohmann::json outcome;
    for (const auto& l : played.lines)
        if (l.contains("replay")) outcome = l;
    ASSERT_FALSE(outcome.is_null()) << played.err;
    EXPECT_EQ(outcome["replay"], expected == ReplayResult::Won ? "won" : "lost");
    EXPECT_EQ(outcome["asRecorded"], true) << played.err;
    EXPECT_EQ(outcome["endFrame"], replay->endFrame);
    // Frames count on from the recorded clock: the level's frame k is frame frameCount + k + 1.
    const int64_t end = replay->frameCount + replay->endFrame + 1;
    const auto before = original.EventsUpTo(end), after = played.EventsUpTo(end);
    EXPECT_GT(before.size(), 5u);
    EXPECT_EQ(after, before);
    // A few KB a minute of play.
    const double minutes = static_cast<double>(replay->frames.size()) / 3600.0;
    const auto bytes = std::filesystem::file_size(saved[0]);
    std::printf("replay: %zu frames, %ju bytes (%.1f KB a minute)\n", replay->frames.size(), static_cast<uintmax_t>(bytes),
                static_cast<double>(bytes) / 1024.0 / minutes);
}

TEST(ReplayTest, WonLevelOneReplaysInAnotherProcess) {
    const auto data = TempDir("data");
    auto args = BotArgs(1, 600, data);
    args.push_back("--until-end");
    const auto original = RunGameProcess(args);
    ASSERT_EQ(original.exitCode, 0) << original.err;
    ExpectReplayedAsRecorded(original, data, ReplayResult::Won);
    std::filesystem::remove_all(data);
}

// A level reached through the next-level control (after a scene reload, the clock well on) is
// replayed on its own in a fresh process.
TEST(ReplayTest, LevelAfterAReloadReplaysOnItsOwn) {
    const auto data = TempDir("data");
    const auto script = data / "next.txt";
    std::filesystem::create_directories(data);
    std::ofstream(script) << "at 7 action next level\n";
    auto args = BotArgs(1, 1400, data);
    args.insert(args.end(), {"--script", script.string()});
    ASSERT_EQ(RunGameProcess(args).exitCode, 0);
    std::filesystem::path second;
    for (const auto& f : SavedReplays(data))
        if (f.filename().string().rfind("level-2-", 0) == 0) second = f;
    ASSERT_FALSE(second.empty()) << "level 2 was played to its end";
    const auto played = RunGameProcess({"--headless", "--no-render", "--replay", second.string()});
    EXPECT_EQ(played.exitCode, 0) << played.err;
    bool asRecorded = false;
    for (const auto& l : played.lines)
        if (l.contains("replay")) asRecorded = l["asRecorded"] == true;
    EXPECT_TRUE(asRecorded) << played.err;
    std::filesystem::remove_all(data);
}

// Level 1 with a target larger than its cubes and a short clock: lost on time, and so is its replay,
// in the same frame.
TEST(ReplayTest, LostLevelEndsInTheSameFailure) {
    const auto assets = TempDir("assets");
    std::filesystem::copy(BR_ASSET_DIR, assets, std::filesystem::copy_options::recursive);
    nlohmann::json file = LevelFile(assets, 1);
    for (auto& c : file["components"])
        if (c.value("type", "") == "Level") {
            c["targetItems"] = nlohmann::json::array({{{"colorType", "ORANGE"}, {"count", 100000}}});
            c["levelTime"] = 4.0f;
        }
    std::ofstream(assets / "Resources" / "Levels" / "Level_0.json") << file.dump(2);
    const auto data = TempDir("data");
    auto args = BotArgs(1, 600, data);
    args.insert(args.end(), {"--until-end", "--assets", assets.string()});
    const auto original = RunGameProcess(args);
    ASSERT_EQ(original.exitCode, 0) << original.err;
    ASSERT_NE(std::find_if(original.lines.begin(), original.lines.end(),
                           [](const auto& l) { return l.value("event", "") == "level failed"; }),
              original.lines.end());
    ExpectReplayedAsRecorded(original, data, ReplayResult::Lost, {"--assets", assets.string()});
    std::filesystem::remove_all(data);
    std::filesystem::remove_all(assets);
}

// Damaged, foreign and missing replays: one line that names the file and says why, exit code 2.
TEST(ReplayTest, BadReplaysAreRefusedWithOneLine) {
    const auto data = TempDir("data");
    // A short replay of level 1, made by hand, then damaged in each way.
    Replay r;
    r.version = "0.9.0";
    r.levelIndex = 0;
    r.levelTemplate = "Levels/Level_0";
    r.wallClock = WallClock::ToBinary(WallClock::Now());
    r.frames.assign(30, ReplayFrame{1.0f / 60.0f, {}});
    r.endFrame = 29;
    const std::string good = EncodeReplay(r);
    auto write = [&](const std::string& name, const std::string& bytes) {
        const auto p = data / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    };
    Replay foreign = r;
    foreign.version = "0.0.1";
    Replay elsewhere = r;
    elsewhere.levelTemplate = "Levels/Level_99";
    const std::pair<std::string, std::string> cases[] = {
        {write("truncated.replay", good.substr(0, good.size() / 2)), "truncated"},
        {write("foreign.replay", EncodeReplay(foreign)), "version 0.0.1"},
        {write("elsewhere.replay", EncodeReplay(elsewhere)), "level 1 (Levels/Level_99)"},
        {write("garbage.replay", "\x01\x02garbage\xff\xfe"), "not a replay file"},
        {(data / "missing.replay").string(), "cannot read"},
    };
    for (const auto& [file, why] : cases) {
        const auto run = RunProcess(GameBinary(), {"--headless", "--no-render", "--replay", file});
        EXPECT_EQ(run.exitCode, 2) << file << "\n" << run.err;
        int refusals = 0;
        std::istringstream err(run.err);
        for (std::string line; std::getline(err, line);)
            if (line.rfind("blockroll: replay " + file + ": ", 0) == 0) {
                ++refusals;
                EXPECT_NE(line.find(why), std::string::npos) << line;
            }
        EXPECT_EQ(refusals, 1) << run.err;
    }
    std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace br::test
