#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>

#include "support/BotRun.h"
#include "support/ShippedLevels.h"

// Every level the game ships, played by the bot to the end: the fixed levels in their order and
// every template of the random pool. They run undrawn on the optimised game when the build has
// one (the largest levels take minutes even so), on this build's game otherwise.
namespace br::test {
namespace {

std::string FastGame() {
#ifdef BR_FAST_GAME
    if (std::filesystem::exists(BR_FAST_GAME)) return BR_FAST_GAME;
#endif
    return {};
}

// A copy of the assets whose level list runs on through the random pool's templates.
std::filesystem::path ExtendedAssets(const std::vector<Shipped>& all) {
    const auto dir = TempDir("assets");
    std::filesystem::copy(BR_ASSET_DIR, dir, std::filesystem::copy_options::recursive);
    const auto file = dir / "Resources" / "Levels" / "LevelList.json";
    nlohmann::json list;
    {
        std::ifstream in(file);
        list = nlohmann::json::parse(in);
    }
    for (const Shipped& s : all)
        if (s.pool) list["levelLists"].push_back({{"fakeIndex", s.level - 1}, {"levelIndex", s.templateIndex}});
    std::ofstream(file) << list.dump(2);
    return dir;
}

class EveryLevel : public ::testing::TestWithParam<Shipped> {};

TEST(EveryLevelList, CoversTheListAndThePool) {
    const LevelLists lists = ReadLevelLists(BR_ASSET_DIR);
    const auto all = ShippedLevels(BR_ASSET_DIR);
    ASSERT_FALSE(lists.order.empty());
    ASSERT_FALSE(lists.randomLevels.empty());
    std::set<std::string> names;
    for (const Shipped& s : all) names.insert(s.name);
    for (const std::string& r : lists.randomLevels) EXPECT_TRUE(names.count(r)) << r << " is never played here";
}

TEST_P(EveryLevel, WonByTheBotWithinItsTime) {
    const Shipped s = GetParam();
    const auto all = ShippedLevels(BR_ASSET_DIR);
    const std::filesystem::path assets = s.pool ? ExtendedAssets(all) : std::filesystem::path(BR_ASSET_DIR);
    const float limit = LevelTime(LevelFile(assets, s.level));
    ASSERT_GT(limit, 0.0f);
    const int frames = static_cast<int>((limit + 5.0f) * kHeadlessFps);
    const std::string fast = FastGame();
    BotOptions options{.binary = fast, .assets = assets, .extraArgs = {"--no-render", "--until-end"}};
    const BotRun run = PlayWithBot(s.level, frames, options);
    if (s.pool) std::filesystem::remove_all(assets);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const int64_t started = run.FrameOf("event", "level started");
    const int64_t won = run.FrameOf("event", "level completed");
    ASSERT_GT(started, 0) << run.err;
    ASSERT_GT(won, started) << s.name << " not won; the ball reached " << run.MaxBallCubes() << " cubes";
    EXPECT_EQ(run.FrameOf("event", "level failed"), -1);
    const double used = static_cast<double>(won - started) / kHeadlessFps;
    EXPECT_LT(used, limit);
    std::printf("%s (level %d%s): won after %.1f s, %.1f s of %.0f s left, %d cubes on the ball%s\n", s.name.c_str(),
                s.level, s.pool ? ", random pool" : "", used, limit - used, limit, run.MaxBallCubes(),
                fast.empty() ? " (sanitised game)" : "");
    RecordProperty("seconds_left", std::to_string(limit - used));
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevel, ::testing::ValuesIn(ShippedLevels(BR_ASSET_DIR)),
                         [](const auto& info) { return ShippedName(info.param); });

}  // namespace
}  // namespace br::test
