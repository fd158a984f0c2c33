/*
 * Plays the game in a child process from a timed script, then checks what it printed and what it
 * kept. Play writes the script, runs the binary on the test's own data folder and parses each
 * output line as JSON; FrameOf turns events into frame numbers that can be compared. Stored reads
 * the settings database the child leaves behind, so it belongs after Play.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/storage/Settings.h"
#include "support/EventLines.h"
#include "support/Process.h"

namespace br::test {
namespace {

struct EventRun {
    std::vector<nlohmann::json> lines;
    // Frame of the nth line that has key == value, or -1.
    int64_t FrameOf(const std::string& key, const std::string& value, int nth = 1) const {
        // The test:: is needed: a plain FrameOf would find this member and not the free function.
        return test::FrameOf(lines, {{key, value}}, nth);
    }
};

class GameFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run side by side out of each other's
        // folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("br-flow-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    EventRun Play(const std::string& script, int frames) {
        const auto file = dir_ / "script.txt";
        // The unnamed stream closes at the end of this statement, so the script is complete on
        // disk before the game starts.
        std::ofstream(file) << script;
        auto r = RunProcess(GameBinary(), {"--headless", "--scene", "Game", "--events", "--frames",
                                           std::to_string(frames), "--data-dir", (dir_ / "data").string(),
                                           "--script", file.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EventRun run;
        for (auto& l : r.Lines()) run.lines.push_back(nlohmann::json::parse(l));
        return run;
    }
    int Stored(const std::string& key) {
        EXPECT_TRUE(Settings::Open(dir_ / "data" / "settings.db"));
        // -999 comes back for a missing key, so an expected 0 shows that the key was really
        // stored.
        int v = Settings::GetInt(key, -999);
        Settings::Close();
        return v;
    }
    std::filesystem::path dir_;
};

TEST_F(GameFlowTest, StartWinNextLevel) {
    EventRun run = Play("at 0.5 action start\nat 1.0 action success\nat 2.0 action next level\n", 180);
    const int64_t started = run.FrameOf("event", "gameplay started");
    ASSERT_GT(started, 0);
    EXPECT_EQ(run.FrameOf("state", "PLAY") - started, 3) << "0.05 s later, at 60 frames a second";
    const int64_t won = run.FrameOf("event", "level completed");
    ASSERT_GT(won, started);
    EXPECT_EQ(run.FrameOf("panel", "success") - won, 30) << "the success panel 0.5 s after the end";
    EXPECT_GT(run.FrameOf("scene", "reload"), won);
    // The launch gives the first menu line, so the second is the one that must follow the reload.
    EXPECT_GT(run.FrameOf("event", "main menu loaded", 2), run.FrameOf("scene", "reload"))
        << "the reloaded scene starts from its menu";
    EXPECT_EQ(run.lines.back(), (nlohmann::json{{"frames", 180}}));
    EXPECT_EQ(Stored("Money"), 10);
    EXPECT_EQ(Stored("LevelIndex"), 1);
}

TEST_F(GameFlowTest, StartFailRestartKeepsMoneyAndIndex) {
    EventRun run = Play("at 0.5 action start\nat 1.0 action fail\nat 2.0 action restart\n", 150);
    EXPECT_GT(run.FrameOf("event", "level failed"), 0);
    EXPECT_GT(run.FrameOf("panel", "fail"), run.FrameOf("event", "level failed"));
    EXPECT_GT(run.FrameOf("scene", "reload"), 0);
    EXPECT_EQ(Stored("Money"), 0);
    EXPECT_EQ(Stored("LevelIndex"), 0);
    EXPECT_EQ(Stored("PlayerLives"), 4);
}

}  // namespace
}  // namespace br::test
