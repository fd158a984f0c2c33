#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <nlohmann/json.hpp>

#include "support/BotRun.h"

namespace br::test {
namespace {

// The early levels, each won by the bot within its time. The frame budgets sit a few seconds
// past the win and its panel, so a weaker bot shows here rather than as a slow test.
struct LevelCase {
    int level;
    int frames;
    friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << "level " << c.level << ", " << c.frames << " frames"; }
};
class BotWinsLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(BotWinsLevel, WonWithinItsTime) {
    const auto [level, frames] = GetParam();
    const float limit = LevelTime(LevelFile(BR_ASSET_DIR, level));
    ASSERT_GT(limit, 0.0f);
    // Level 1 is played drawn, the others undrawn: the picture adds nothing to what they check.
    std::vector<std::string> args = {"--until-end"};
    if (level != 1) args.push_back("--no-render");
    const BotRun run = PlayWithBot(level, frames, {.extraArgs = args});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const int64_t started = run.FrameOf("event", "level started");
    const int64_t won = run.FrameOf("event", "level completed");
    ASSERT_GT(started, 0) << run.err;
    ASSERT_GT(won, started) << "level " << level << " not won in " << frames << " frames";
    EXPECT_EQ(run.FrameOf("event", "level failed"), -1);
    EXPECT_GT(run.FrameOf("panel", "success"), won) << "the success panel follows the win";
    ASSERT_FALSE(run.lines.empty());
    const int64_t ran = run.lines.back().value("frames", int64_t{-1});
    EXPECT_EQ(ran, won + static_cast<int64_t>(2 * kHeadlessFps)) << "--until-end stops two seconds after the win";
    const double used = static_cast<double>(won - started) / kHeadlessFps;
    EXPECT_LT(used, limit);
    const double left = limit - used;
    std::printf("level %d won after %.1f s, %.1f s of %.0f s left\n", level, used, left, limit);
    RecordProperty("seconds_left", std::to_string(left));
}

INSTANTIATE_TEST_SUITE_P(EarlyLevels, BotWinsLevel,
                         ::testing::Values(LevelCase{1, 450}, LevelCase{2, 550}, LevelCase{3, 550}, LevelCase{4, 700},
                                           LevelCase{5, 650}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// Level 1 with a target larger than all its cubes and a short clock: the bot collects what
// there is and the level is lost when the time runs out, not before.
TEST(BotLevelsTest, ImpossibleTargetFailsOnTime) {
    const auto assets = TempDir("assets");
    std::filesystem::copy(BR_ASSET_DIR, assets, std::filesystem::copy_options::recursive);
    nlohmann::json file = LevelFile(assets, 1);
    constexpr float kTime = 5.0f;
    for (auto& c : file["components"])
        if (c.value("type", "") == "Level") {
            c["targetItems"] = nlohmann::json::array({{{"colorType", "ORANGE"}, {"count", 100000}}});
            c["levelTime"] = kTime;
        }
    std::ofstream(assets / "Resources" / "Levels" / "Level_0.json") << file.dump(2);

    const BotRun run = PlayWithBot(1, 600, {.assets = assets, .extraArgs = {"--no-render"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::filesystem::remove_all(assets);
    const int64_t started = run.FrameOf("event", "level started");
    const int64_t failed = run.FrameOf("event", "level failed");
    ASSERT_GT(started, 0) << run.err;
    ASSERT_GT(failed, started) << "the level is lost";
    EXPECT_GE(failed - started, static_cast<int64_t>(kTime * kHeadlessFps)) << "not before the clock ran out";
    EXPECT_EQ(run.FrameOf("event", "level completed"), -1);
    EXPECT_GT(run.FrameOf("panel", "fail"), failed);
    EXPECT_GT(run.MaxBallCubes(), 0) << "the bot played meanwhile";
}

}  // namespace
}  // namespace br::test
