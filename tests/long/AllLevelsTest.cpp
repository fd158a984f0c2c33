#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>

#include "support/BotRun.h"
#include "support/FastGame.h"
#include "support/ShippedLevels.h"

// Every level the game ships, played by the bot to the end: the fixed levels in their order and
// every template of the random pool. They run undrawn on the optimised game when the build has
// one (the largest levels take minutes even so), on this build's game otherwise.
namespace br::test {
namespace {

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

// The level objects that stand in a level's way, by their templates' names in its item file.
struct Hazards {
    int bridges = 0, walls = 0, bombs = 0, holes = 0;
};
Hazards HazardsOf(const nlohmann::json& levelFile, const std::filesystem::path& assets) {
    Hazards h;
    const std::string data = levelFile["components"][0]["levelData"];
    std::ifstream in(assets / "Resources" / (data + ".json"));
    const nlohmann::json file = nlohmann::json::parse(in);
    for (const auto& item : file["items"]) {
        const std::string n = item["levelItemName"];
        h.bridges += n.rfind("BridgeGap_", 0) == 0;
        h.walls += n.rfind("BrickWall_", 0) == 0;
        h.bombs += n.rfind("Bomb", 0) == 0;
        h.holes += n.rfind("BlackHole", 0) == 0;
    }
    return h;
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
    const Hazards hazards = HazardsOf(LevelFile(assets, s.level), assets);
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
    // The way lies over every bridge and through every wall. The bot keeps off bombs while one
    // would cost it much, so whether its way meets one at all is chance (one of four or five, on
    // the levels that have them, or none); one that goes off throws cubes, and the level is won.
    int bridges = 0, walls = 0, bombs = 0, thrown = 0;
    for (const auto& l : run.lines) {
        bridges += l.value("bridge", "") == "complete";
        walls += l.value("obstacle", "") == "broken";
        if (l.value("bomb", "") == "exploded") ++bombs, thrown += l.value("thrown", 0);
        EXPECT_FALSE(l.contains("blackHole")) << "the bot keeps out of black holes";
    }
    EXPECT_EQ(bridges, hazards.bridges);
    EXPECT_EQ(walls, hazards.walls);
    if (bombs > 0) {
        EXPECT_GT(thrown, 0) << bombs << " bombs went off and threw nothing";
    }
    std::printf("%s (level %d%s): won after %.1f s, %.1f s of %.0f s left, %d cubes on the ball%s", s.name.c_str(),
                s.level, s.pool ? ", random pool" : "", used, limit - used, limit, run.MaxBallCubes(),
                fast.empty() ? " (sanitised game)" : "");
    if (hazards.bridges + hazards.walls + hazards.bombs + hazards.holes > 0)
        std::printf("; bridges %d/%d, walls %d/%d, bombs %d/%d (%d cubes thrown), black holes %d kept clear of", bridges,
                    hazards.bridges, walls, hazards.walls, bombs, hazards.bombs, thrown, hazards.holes);
    std::printf("\n");
    RecordProperty("seconds_left", std::to_string(limit - used));
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevel, ::testing::ValuesIn(ShippedLevels(BR_ASSET_DIR)),
                         [](const auto& info) { return ShippedName(info.param); });

}  // namespace
}  // namespace br::test
