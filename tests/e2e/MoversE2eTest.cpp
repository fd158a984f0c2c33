// A floor button met as a player meets it: rolled onto while the ball is too small ("Too
// Small!", nothing opens), then again once the ball has grown, when it raises the ramp to the
// upper floor. Played by the bot on a small course made for it: the first thing it can take lies
// just past the button, so it rolls straight over it at size 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/BotRun.h"

namespace br::test {
namespace {

nlohmann::json Item(const std::string& name, float x, float y, float z, const std::vector<std::string>& materials = {}) {
    return {{"levelItemName", name},
            {"position", {{"x", x}, {"y", y}, {"z", z}}},
            {"rotation", {{"x", 0}, {"y", 0}, {"z", 0}, {"w", 1}}},
            {"materialNames", materials}};
}

// The materials of a voxel object, as the level editor copies them into the level file.
std::vector<std::string> Materials(const std::filesystem::path& assets, const std::string& path) {
    std::ifstream in(assets / "Resources" / (path + ".vox.json"));
    return nlohmann::json::parse(in)["materials"].get<std::vector<std::string>>();
}

TEST(MoversE2e, TooSmallOnTheButtonThenItOpensAfterGrowing) {
    const auto assets = TempDir("assets");
    std::filesystem::copy(BR_ASSET_DIR, assets, std::filesystem::copy_options::recursive);
    // The lower floor from z = -3 to 23, the button's ramp up to the raised floor beyond it (the
    // button itself at z = 15.5), a few things to grow on below and a big one above.
    nlohmann::json items = nlohmann::json::array();
    items.push_back(Item("Ground1_14x26", 0, 0, 10));
    items.push_back(Item("Border_26", -7.15f, 0, 10));
    items.push_back(Item("Border_26 (1)", 7.15f, 0, 10));
    items.push_back(Item("GroundRaised1_14x18_12", 0, 1.2f, 32));
    items.push_back(Item("ButtonRamp", 0, 0, 23));
    struct Thing {
        const char* name;
        const char* path;
        float x, z;
    };
    const Thing below[] = {
        {"Apple", "Items/Base/MiniItems/Apple", 0, 17.8f},  // the only thing a size-1 ball may take
        {"Mailbox", "Items/Base/Theme1/Mailbox", 3, 19.5f},       {"Hydrant", "Items/Base/Theme1/Hydrant", -3, 19.5f},
        {"Apple (1)", "Items/Base/MiniItems/Apple", 5, 21},      {"Rock", "Items/Theme_1/Rock", -5, 21},
        {"Rock (1)", "Items/Theme_1/Rock", 5, 14},               {"Bench", "Items/Base/Theme1/Bench", -5, 14},
        {"TrashBin", "Items/Base/Theme1/TrashBin", 4.5f, 9},     {"Car", "Items/Base/Theme1/Car", -4.5f, 8},
        {"PineTree", "Items/Theme_1/PineTree", 4.5f, 3},         {"Van", "Items/Base/Theme1/Van", -4.5f, 2},
    };
    for (const Thing& t : below) items.push_back(Item(t.name, t.x, 0, t.z, Materials(assets, t.path)));
    items.push_back(Item("BigTree", 0, 1.2f, 35, Materials(assets, "Items/Theme_1/BigTree")));
    std::ofstream(assets / "Resources" / "Levels" / "Items" / "Level_0.json") << nlohmann::json{{"items", items}}.dump(2);
    nlohmann::json level = LevelFile(assets, 1);
    for (auto& c : level["components"])
        if (c.value("type", "") == "Level") {
            // More than the lower floor holds: the ball has to go up.
            c["targetItems"] = {{{"colorType", "MULTI"}, {"count", 2600}}};
            c["levelTime"] = 150.0f;
        }
    std::ofstream(assets / "Resources" / "Levels" / "Level_0.json") << level.dump(2);

    const BotRun run = PlayWithBot(1, 150 * 60, {.assets = assets, .extraArgs = {"--no-render", "--until-end"}});
    std::filesystem::remove_all(assets);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const int64_t tooSmall = run.FrameOf("button", "too small");
    int64_t size5 = -1;
    for (const auto& l : run.lines)
        if (l.contains("sizeLevel") && l["sizeLevel"] == 5 && size5 < 0) size5 = l.value("frame", int64_t{-1});
    const int64_t pressed = run.FrameOf("button", "pressed");
    const int64_t won = run.FrameOf("event", "level completed");
    ASSERT_GT(tooSmall, 0) << "the size-1 ball rolled onto the button";
    ASSERT_GT(size5, tooSmall);
    EXPECT_GT(pressed, size5) << "nothing opened before the ball had grown";
    ASSERT_GT(won, pressed) << "the ramp took the ball up to what it needed; it reached " << run.MaxBallCubes() << " cubes";
}

}  // namespace
}  // namespace br::test
