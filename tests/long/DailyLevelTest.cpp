/*
 * Plays the daily level of one date per test case in a game process and reads the outcome from its
 * event lines. The case's parameter is a day offset, turned into a date that goes to the game on
 * its command line. A case passes when the level starts, is completed later and no failure is
 * reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/levels/DailyLevel.h"
#include "support/BotRun.h"
#include "support/FastGame.h"
#include "support/GameRun.h"

namespace br::test {
namespace {

// The bot wins the daily level of 30 dates in a row, each within its time. One case a date, so
// that the dates play side by side.
constexpr int kDates = 30;

class DailyLevelTest : public ::testing::TestWithParam<int> {};

TEST_P(DailyLevelTest, BotWinsTheDate) {
    // Offsets 0 to 7 stay in December and 8 is New Year's Day, so the row of dates crosses the end
    // of a year.
    const std::string date = DailyLevel::AddDays("2026-12-24", GetParam());
    const auto data = TempDir("daily-" + date);
    const auto run = RunGameProcess({"--headless", "--no-render", "--daily", date, "--autoplay", "--until-end",
                                     "--seed", "7", "--frames", "12000", "--data-dir", data.string()},
                                    FastGame());
    // Removed before the first ASSERT, which would leave the test early on failure.
    std::filesystem::remove_all(data);
    ASSERT_EQ(run.exitCode, 0) << date << "\n" << run.err;
    // -1 means not seen yet, so the first line of each kind sets the frame and later ones are
    // ignored.
    int64_t started = -1, won = -1;
    for (const auto& l : run.lines) {
        if (l.value("event", "") == "level started" && started < 0) started = l["frame"];
        if (l.value("event", "") == "level completed" && won < 0) won = l["frame"];
        EXPECT_NE(l.value("event", ""), "level failed") << date;
    }
    ASSERT_GT(started, 0) << date;
    ASSERT_GT(won, started) << "the daily level of " << date << " was not won";
    std::printf("daily %s won after %.1f s\n", date.c_str(), static_cast<double>(won - started) / kHeadlessFps);
}

INSTANTIATE_TEST_SUITE_P(ThirtyDatesInARow, DailyLevelTest, ::testing::Range(0, kDates),
                         [](const auto& info) { return "Day_" + std::to_string(info.param); });

}  // namespace
}  // namespace br::test
