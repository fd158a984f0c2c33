#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>

#include "support/BotRun.h"
#include "support/FastGame.h"

// The browser build's game (WebAssembly, run under node) plays levels as the desktop game does:
// the bot wins them within their time in both, undrawn. `make test` builds it (make web) and
// names it here; the desktop game is the optimised one when the build has it.
namespace br::test {
namespace {

std::string WebGame() {
#ifdef BR_WEB_GAME
    return BR_WEB_GAME;
#else
    return {};
#endif
}

class WebBot : public ::testing::TestWithParam<int> {};

TEST_P(WebBot, WinsTheLevelWithinItsTimeAsTheDesktopGameDoes) {
    const std::string web = WebGame();
    if (web.empty()) GTEST_SKIP() << "configured without the browser build (make test names it)";
    ASSERT_TRUE(std::filesystem::exists(web)) << web << " is missing: run make web";
    const int level = GetParam();
    const float limit = LevelTime(LevelFile(BR_ASSET_DIR, level));
    ASSERT_GT(limit, 0.0f);
    const int frames = static_cast<int>((limit + 5.0f) * kHeadlessFps);
    const std::vector<std::string> undrawn = {"--no-render", "--until-end", "--assets", BR_ASSET_DIR};

    struct Outcome {
        int64_t started, won, failed;
        int cubes;
    };
    auto play = [&](const std::string& binary, const char* which) {
        const BotRun run = PlayWithBot(level, frames, {.binary = binary, .extraArgs = undrawn});
        EXPECT_EQ(run.exitCode, 0) << which << ": " << run.err;
        return Outcome{run.FrameOf("event", "level started"), run.FrameOf("event", "level completed"),
                       run.FrameOf("event", "level failed"), run.MaxBallCubes()};
    };
    // The two games play side by side.
    auto desktop = std::async(std::launch::async, play, FastGame(), "desktop");
    const Outcome browser = play(web, "browser");
    const Outcome native = desktop.get();
    for (const auto& [o, which] : {std::pair{native, "desktop"}, {browser, "browser"}}) {
        ASSERT_GT(o.started, 0) << which;
        ASSERT_GT(o.won, o.started) << which << " not won; the ball reached " << o.cubes << " cubes";
        EXPECT_EQ(o.failed, -1) << which;
        EXPECT_LT(static_cast<double>(o.won - o.started) / kHeadlessFps, limit) << which;
    }
    std::printf("level %d: won after %.1f s on the desktop, %.1f s in the browser build (of %.0f s)\n", level,
                static_cast<double>(native.won - native.started) / kHeadlessFps,
                static_cast<double>(browser.won - browser.started) / kHeadlessFps, limit);
}

INSTANTIATE_TEST_SUITE_P(Levels, WebBot, ::testing::Values(1, 5));

}  // namespace
}  // namespace br::test
