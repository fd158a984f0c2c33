#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/Process.h"

namespace br::test {
namespace {

// The bot plays level 1 as a finger would: the ball takes cubes and grows.
TEST(BallLevel1Test, TheBotCollectsAndTheBallGrows) {
    const auto data = std::filesystem::temp_directory_path() / ("br-ball1-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    auto r = RunProcess(GameBinary(), {"--headless", "--level", "1", "--autoplay", "--events", "--seed", "3",
                                       "--frames", "900", "--data-dir", data.string(), "--no-render"});
    std::filesystem::remove_all(data);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int maxLevel = 0;
    int64_t level2Frame = -1;
    std::vector<int> counts;
    for (const auto& line : r.Lines()) {
        auto j = nlohmann::json::parse(line);
        if (j.contains("sizeLevel")) {
            maxLevel = std::max(maxLevel, j["sizeLevel"].get<int>());
            if (level2Frame < 0 && j["sizeLevel"].get<int>() >= 2) level2Frame = j["frame"].get<int64_t>();
        }
        if (j.contains("ballCubes")) counts.push_back(j["ballCubes"].get<int>());
    }
    ASSERT_GE(maxLevel, 2) << "size level 2 or more";
    EXPECT_LE(level2Frame, 60 * 60) << "within 60 s of game time";
    ASSERT_GE(counts.size(), 3u);
    EXPECT_GT(counts.back(), counts.front()) << "the cube count rises";
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_GE(counts[i], counts[i - 1]) << "no cube is lost on level 1 (nothing there knocks cubes off)";
}

// Start, mid-level and a grown ball, kept under the build folder for people to look at. The grown
// ball is shot just before the bot wins the level (frame 232 with this seed), before the success
// panel covers the play.
TEST(BallLevel1Test, ScreenshotSeries) {
    const auto dir = std::filesystem::path(BR_SCREENSHOT_DIR);
    std::filesystem::create_directories(dir);
    for (auto [frame, name] : std::vector<std::pair<int, const char*>>{{20, "level1_start"}, {150, "level1_mid"}, {228, "level1_grown"}}) {
        const auto data = std::filesystem::temp_directory_path() / ("br-ball1s-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
        const auto png = dir / (std::string(name) + ".png");
        auto r = RunProcess(GameBinary(), {"--headless", "--level", "1", "--autoplay", "--seed", "3", "--frames",
                                           std::to_string(frame), "--data-dir", data.string(), "--screenshot", png.string()});
        std::filesystem::remove_all(data);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        if (r.err.find("without drawing") == std::string::npos) {
            EXPECT_TRUE(std::filesystem::exists(png)) << png;
        }
    }
}

}  // namespace
}  // namespace br::test
