#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Texture.h"
#include "support/Process.h"

namespace br::test {
namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // Pixel at (x, y) from the top left, as the PNG stores it.
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
    int CountInRow(int y0, int y1, bool (*match)(const uint8_t*)) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x)
                if (match(At(x, y))) ++n;
        return n;
    }
};

// The main menu as a player first sees it, kept under build/screenshots/ for people to look at.
TEST(ScreenshotTest, MainMenuShowsTitleAndPlayButton) {
    const auto dir = std::filesystem::path(BR_SCREENSHOT_DIR);
    std::filesystem::create_directories(dir);
    const auto png = dir / "main_menu.png";
    const auto data = std::filesystem::temp_directory_path() / ("br-shot-" + std::to_string(::getpid()));
    std::filesystem::remove(png);
    auto r = RunProcess(GameBinary(), {"--headless", "--frames", "130", "--data-dir", data.string(), "--screenshot",
                                       png.string()});
    std::filesystem::remove_all(data);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (r.err.find("without drawing") != std::string::npos) GTEST_SKIP() << "no GL on this machine";
    Picture p;
    ASSERT_TRUE(LoadImageFile(png.string(), p.w, p.h, p.rgba)) << png;
    ASSERT_EQ(p.w, 540);
    ASSERT_EQ(p.h, 960);
    // The PLAY button: a green pill low in the middle of the screen.
    const uint8_t* play = p.At(p.w / 2 - 120, 760);
    EXPECT_GT(play[1], 150);
    EXPECT_LT(play[0], 120);
    EXPECT_LT(play[2], 140);
    // Its white caption and the white title are drawn.
    auto white = [](const uint8_t* c) { return c[0] > 235 && c[1] > 235 && c[2] > 235; };
    EXPECT_GT(p.CountInRow(730, 790, white), 500) << "the PLAY caption";
    EXPECT_GT(p.CountInRow(120, 200, white), 2000) << "the title";
    // Sky behind everything.
    const uint8_t* sky = p.At(10, 450);
    EXPECT_GT(sky[2], 200);
}

}  // namespace
}  // namespace br::test
