// The pop-ups as a player meets them, in whole headless runs: PLAY, the level pop-up, pause,
// the end pop-ups, lives running out and coming back, state kept across launches, the shop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/WallClock.h"
#include "engine/storage/Settings.h"
#include "support/EventLines.h"
#include "support/Process.h"

namespace br::test {
namespace {

struct FlowRun {
    std::vector<nlohmann::json> lines;
    std::string err;
    const nlohmann::json* Find(const nlohmann::json& match, int nth = 1) const { return FindLine(lines, match, nth); }
    int64_t FrameOf(const nlohmann::json& match, int nth = 1) const { return test::FrameOf(lines, match, nth); }
    int Count(const nlohmann::json& match) const { return CountLines(lines, match); }
};

class MenusFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("br-menus-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "data");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    FlowRun Play(const std::string& script, int frames, std::vector<std::string> extra = {}) {
        const auto file = dir_ / "script.txt";
        std::ofstream(file) << script;
        std::vector<std::string> args = {"--headless", "--scene", "Game", "--events", "--frames", std::to_string(frames),
                                         "--data-dir", (dir_ / "data").string(), "--script", file.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = RunProcess(GameBinary(), args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        FlowRun run;
        run.err = r.err;
        for (auto& l : r.Lines()) run.lines.push_back(nlohmann::json::parse(l));
        return run;
    }
    template <class F>
    void Store(F&& write) {
        ASSERT_TRUE(Settings::Open(dir_ / "data" / "settings.db"));
        write();
        Settings::Close();
    }
    int Stored(const std::string& key) {
        int v = -999;
        Store([&] { v = Settings::GetInt(key, -999); });
        return v;
    }
    std::filesystem::path dir_;
};

int StarsFor(double left) { return left > 10.0 ? 3 : left > 5.0 ? 2 : 1; }

// PLAY → the level pop-up with the level's target → the bot starts it → pause (the countdown
// stands still) → resume → the bot wins → the success pop-up a second later with the stars the
// time left gives. The bot's finger is on the screen all the while, so the script pauses and
// resumes through the controls' own handlers (a tap would fight the bot's drag); the HUD's button
// and the pop-up's resume button are tapped in the runs without the bot.
TEST_F(MenusFlowTest, PlayPauseResumeWinWithStars) {
    const FlowRun run = Play("at 2.5 action pause\nat 4.5 action resume\n", 700,
                         {"--level", "1", "--autoplay", "--seed", "7", "--until-end"});
    const int64_t levelOpen = run.FrameOf({{"popup", "LevelPanel"}, {"open", true}});
    const int64_t levelClosed = run.FrameOf({{"popup", "LevelPanel"}, {"open", false}});
    const int64_t play = run.FrameOf({{"state", "PLAY"}});
    ASSERT_GT(levelOpen, 0) << run.err;
    EXPECT_GE(levelClosed, levelOpen) << "the bot presses PLAY, the pop-up opens, then start closes it";
    EXPECT_GT(play, levelClosed);

    const nlohmann::json* paused = run.Find({{"popup", "PausePanel"}, {"open", true}});
    const nlohmann::json* resumed = run.Find({{"popup", "PausePanel"}, {"open", false}});
    ASSERT_TRUE(paused && resumed) << run.err;
    const double realSeconds = static_cast<double>((*resumed)["frame"].get<int64_t>() - (*paused)["frame"].get<int64_t>()) / 60.0;
    EXPECT_NEAR(realSeconds, 2.0, 0.05);
    const double moved = (*paused)["timeLeft"].get<double>() - (*resumed)["timeLeft"].get<double>();
    EXPECT_GE(moved, 0.0);
    EXPECT_LE(moved, 0.001 * realSeconds + 1e-4) << "at most a thousandth of real time";

    const int64_t won = run.FrameOf({{"event", "level completed"}});
    ASSERT_GT(won, (*resumed)["frame"].get<int64_t>()) << "won after the pause";
    const nlohmann::json* success = run.Find({{"popup", "SuccessPanel"}, {"open", true}});
    ASSERT_TRUE(success);
    EXPECT_NEAR(static_cast<double>((*success)["frame"].get<int64_t>() - won), 60.0, 1.0);
    EXPECT_EQ((*success)["stars"], StarsFor((*success)["timeLeft"].get<double>()));
}

// The HUD's pause button and the pop-up's resume button, tapped as a finger would.
TEST_F(MenusFlowTest, TheHudButtonPausesAndResumeGoesOn) {
    const FlowRun run = Play("at 0.5 click PlayButton\nat 1.8 click LevelStartButton\nat 3.5 click PauseButton\n"
                             "at 5.5 click ResumeButton\n",
                             420);
    const nlohmann::json* paused = run.Find({{"popup", "PausePanel"}, {"open", true}});
    const nlohmann::json* resumed = run.Find({{"popup", "PausePanel"}, {"open", false}});
    ASSERT_TRUE(paused && resumed) << run.err;
    EXPECT_NEAR((*paused)["timeLeft"].get<double>(), (*resumed)["timeLeft"].get<double>(), 0.003);
}

TEST_F(MenusFlowTest, TheFailPopUpComesASecondAfterTheFailure) {
    const FlowRun run = Play("at 0.5 action start\nat 1.5 action fail\n", 200);
    const int64_t failed = run.FrameOf({{"event", "level failed"}});
    ASSERT_GT(failed, 0) << run.err;
    EXPECT_NEAR(static_cast<double>(run.FrameOf({{"popup", "FailPanel"}, {"open", true}}) - failed), 60.0, 1.0);
}

// Five failures in a row leave no life: PLAY brings the no-more-lives pop-up instead of the level
// pop-up. Launched again with the next life due in a few seconds, the pop-up closes by itself
// when it comes, and the level pop-up stays shut.
TEST_F(MenusFlowTest, FiveFailuresEmptyTheLivesAndALifeComingBackClosesTheNotice) {
    std::string script;
    for (int i = 0; i < 5; ++i) {
        const int t = 1 + i * 3;
        script += "at " + std::to_string(t) + " action start\nat " + std::to_string(t) + ".5 action fail\nat " +
                  std::to_string(t + 2) + " click RetryButton\n";
    }
    script += "at 17 click PlayButton\n";
    const FlowRun first = Play(script, 1140);
    EXPECT_EQ(first.Count({{"event", "level failed"}}), 5) << first.err;
    EXPECT_EQ(Stored("PlayerLives"), 0);
    const int64_t notice = first.FrameOf({{"popup", "NoMoreLivesPanel"}, {"open", true}});
    EXPECT_GT(notice, 17 * 60 - 2);
    EXPECT_EQ(first.FrameOf({{"popup", "LevelPanel"}, {"open", true}}, 6), -1) << "five openings, none after the last PLAY";

    // The store as a quit leaves it, with the next life 8 s away.
    Store([] {
        Settings::SetString("LastClosedTime", std::to_string(WallClock::ToBinary(WallClock::Now())));
        Settings::SetFloat("RemainingTimeForNextLife", 8.0f);
    });
    const FlowRun second = Play("at 0.5 click PlayButton\n", 720);
    const int64_t opened = second.FrameOf({{"popup", "NoMoreLivesPanel"}, {"open", true}});
    const int64_t closed = second.FrameOf({{"popup", "NoMoreLivesPanel"}, {"open", false}});
    ASSERT_GT(opened, 0) << second.err;
    EXPECT_GT(closed, opened + 60) << "closed by the life coming back, seconds later";
    EXPECT_EQ(second.Count({{"popup", "LevelPanel"}}), 0) << "the level pop-up does not open by itself";
}

// Lives, money, boosters owned and the level reached are read back by the next launch.
TEST_F(MenusFlowTest, TheStateSurvivesARestart) {
    const FlowRun first = Play("at 1.0 click BoosterTimeButton\nat 1.5 action start\nat 3.0 action fail\nat 5.0 click RetryButton\n",
                           330, {"--level", "3"});
    ASSERT_GT(first.FrameOf({{"event", "level failed"}}), 0) << first.err;
    const FlowRun second = Play("at 1.0 action start\nat 2.0 action success\nat 4.0 click NextButton\n", 300);
    const nlohmann::json* started = second.Find({{"event", "level started"}});
    ASSERT_TRUE(started) << second.err;
    EXPECT_EQ((*started)["args"]["level"], 3) << "the second launch plays the stored level";
    EXPECT_EQ(Stored("PlayerLives"), 4);
    EXPECT_EQ(Stored("Booster_TIME"), 2);
    EXPECT_EQ(Stored("Money"), 10);
    EXPECT_EQ(Stored("LevelIndex"), 3);
}

// With 60 money and no time booster: the booster button opens the shop, the buy control buys
// one (armed at once), the shop closes, and the level starts with 15 more seconds; money and the
// stored count go down by the price and the one booster used.
TEST_F(MenusFlowTest, BuyArmAndPlayATimeBooster) {
    Store([] {
        Settings::SetInt("Money", 60);
        Settings::SetInt("Booster_TIME", 0);
        Settings::SetInt("LevelIndex", 2);
    });
    const FlowRun run = Play(
        "at 1.0 click BoosterTimeButton\nat 1.8 click BuyButton\nat 2.6 click ShopCloseButton\nat 3.4 click PlayButton\n"
        "at 4.8 click LevelStartButton\nat 8.0 click PauseButton\n",
        520);
    ASSERT_GT(run.FrameOf({{"popup", "BoosterBuyPopUp"}, {"open", true}}), 0) << run.err;
    ASSERT_GT(run.FrameOf({{"popup", "BoosterBuyPopUp"}, {"open", false}}), 0);
    ASSERT_GT(run.FrameOf({{"state", "PLAY"}}), 0);
    const nlohmann::json* paused = run.Find({{"popup", "PausePanel"}, {"open", true}});
    ASSERT_TRUE(paused);
    // Level 3 gives 60 s; three seconds into play the clock reads more than the limit.
    EXPECT_GT((*paused)["timeLeft"].get<double>(), 60.0 + 10.0);
    EXPECT_EQ(Stored("Money"), 10);
    EXPECT_EQ(Stored("Booster_TIME"), 0);
}

}  // namespace
}  // namespace br::test
