// Each pop-up as a player sees it, kept under build/screenshots/ (popup_*.png) to look at: the
// run reports the pop-up open, and its white window fills the middle of the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/render/Texture.h"
#include "engine/storage/Settings.h"
#include "support/Process.h"

namespace br::test {
namespace {

// The name goes into the test's name, the PNG's name and the temporary directory, so it must be
// unique in the table and hold just letters, digits and underscores, as GoogleTest demands.
struct Shot {
    const char* name;
    const char* popUp;
    const char* script;
    // Has to reach well past the script's last action: 230 frames at 60 a second are about 3.8 s,
    // which leaves an action at 1.5 s over two seconds to bring up its pop-up.
    int frames;
    std::vector<std::pair<std::string, int>> stored;  // written before the run
    std::vector<std::string> args;
    // GoogleTest finds this by argument-dependent lookup and prints the name instead of the
    // struct's raw bytes.
    friend void PrintTo(const Shot& s, std::ostream* os) { *os << s.name; }
};

class PopUpScreenshot : public ::testing::TestWithParam<Shot> {};

TEST_P(PopUpScreenshot, OpensAndFillsTheMiddle) {
    const Shot& shot = GetParam();
    const auto dir = std::filesystem::path(BR_SCREENSHOT_DIR);
    std::filesystem::create_directories(dir);
    const auto png = dir / (std::string("popup_") + shot.name + ".png");
    const auto work = std::filesystem::temp_directory_path() / ("br-popup-" + std::to_string(::getpid()) + "-" + shot.name);
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "data");
    if (!shot.stored.empty()) {
        ASSERT_TRUE(Settings::Open(work / "data" / "settings.db"));
        for (const auto& [key, value] : shot.stored) Settings::SetInt(key, value);
        // Closed before the game starts, because the child process opens the same database file.
        Settings::Close();
    }
    std::ofstream(work / "script.txt") << shot.script;
    std::vector<std::string> args = {"--headless", "--scene", "Game", "--events", "--frames", std::to_string(shot.frames),
                                     "--data-dir", (work / "data").string(), "--script", (work / "script.txt").string(),
                                     "--screenshot", png.string()};
    args.insert(args.end(), shot.args.begin(), shot.args.end());
    auto r = RunProcess(GameBinary(), args);
    // Removed before the first check on the run, so a failure leaves no directory behind; the PNG
    // lies elsewhere and stays.
    std::filesystem::remove_all(work);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    bool opened = false;
    for (auto& l : r.Lines()) {
        // parse throws on text that is not JSON, so the game's standard output must hold nothing
        // but JSON lines here.
        auto j = nlohmann::json::parse(l);
        if (j.value("popup", "") == shot.popUp && j.value("open", false)) opened = true;
    }
    EXPECT_TRUE(opened) << r.out;
    // Comes after the pop-up check, so a machine that cannot draw still tests the opening and
    // skips just the pixels.
    if (r.err.find("without drawing") != std::string::npos) GTEST_SKIP() << "no GL on this machine";
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(LoadImageFile(png.string(), w, h, rgba)) << png;
    // Left and right of the middle, inside the window: its white face.
    for (int x : {w / 2 - 190, w / 2 + 190}) {
        // In a 540 by 960 picture the points are x = 80 and 460 at y = 680, and the first starts
        // at byte (680 * 540 + 80) * 4 = 1469120.
        const uint8_t* c = &rgba[(static_cast<size_t>(h / 2 + 200) * w + x) * 4];
        EXPECT_GT(c[0], 235) << x;
        EXPECT_GT(c[1], 235) << x;
        EXPECT_GT(c[2], 235) << x;
    }
}

// The stored values steer which pop-up a click brings: with PlayerLives at 0 the same PlayButton
// leads to NoMoreLivesPanel instead of LevelPanel.
INSTANTIATE_TEST_SUITE_P(
    PopUps, PopUpScreenshot,
    ::testing::Values(Shot{"level", "LevelPanel", "at 1.0 click PlayButton\n", 130, {}, {"--level", "15"}},
                      Shot{"success", "SuccessPanel", "at 0.5 action start\nat 1.5 action success\n", 230, {}, {}},
                      Shot{"fail", "FailPanel", "at 0.5 action start\nat 1.5 action fail\n", 200, {}, {}},
                      Shot{"pause", "PausePanel", "at 0.5 action start\nat 2.0 click PauseButton\n", 170, {}, {}},
                      Shot{"settings", "SettingsPanel", "at 1.0 click SettingsButton\n", 100, {}, {}},
                      Shot{"no_more_lives", "NoMoreLivesPanel", "at 1.0 click PlayButton\n", 100, {{"PlayerLives", 0}}, {}},
                      Shot{"shop", "BoosterBuyPopUp", "at 1.0 click BoosterTimeButton\n", 100,
                           {{"Money", 60}, {"Booster_TIME", 0}, {"LevelIndex", 2}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace br::test
