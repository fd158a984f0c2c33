#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <vector>

#include "game/levels/DailyLevel.h"
#include "support/BotRun.h"
#include "support/GameRun.h"

namespace br::test {
namespace {

std::string FastGame() {
#ifdef BR_FAST_GAME
    if (std::filesystem::exists(BR_FAST_GAME)) return BR_FAST_GAME;
#endif
    return {};
}

// The bot wins the daily level of 30 dates in a row, each within its time.
TEST(DailyLevelTest, BotWinsThirtyDatesInARow) {
    constexpr int kDates = 30, kAtOnce = 4;
    struct Outcome {
        std::string date;
        GameRun run;
    };
    std::vector<Outcome> outcomes;
    for (int first = 0; first < kDates; first += kAtOnce) {
        std::vector<std::future<Outcome>> batch;
        for (int d = first; d < std::min(first + kAtOnce, kDates); ++d) {
            const std::string date = DailyLevel::AddDays("2026-12-24", d);
            const auto data = TempDir("daily-" + date);
            batch.push_back(std::async(std::launch::async, [date, data] {
                auto run = RunGameProcess({"--headless", "--no-render", "--daily", date, "--autoplay", "--until-end",
                                           "--seed", "7", "--frames", "12000", "--data-dir", data.string()},
                                          FastGame());
                std::filesystem::remove_all(data);
                return Outcome{date, std::move(run)};
            }));
        }
        for (auto& f : batch) outcomes.push_back(f.get());
    }
    for (const auto& [date, run] : outcomes) {
        ASSERT_EQ(run.exitCode, 0) << date << "\n" << run.err;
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
}

}  // namespace
}  // namespace br::test
