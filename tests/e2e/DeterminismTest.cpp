#include <gtest/gtest.h>

#include <filesystem>

#include "support/BotRun.h"
#include "support/GameRun.h"

namespace br::test {
namespace {

// The bot plays a level twice in this process and once in a child process (drawn there, for the
// small level, so drawing is shown to feed nothing back); the run's hash of every second (ball
// position, cube count, tallies, countdown and every event) must agree throughout.
struct Case {
    int level;
    int frames;
    bool drawInChild;
};

class SameRunEveryTime : public ::testing::TestWithParam<Case> {};

TEST_P(SameRunEveryTime, InThisProcessAndAnother) {
    const auto [level, frames, draw] = GetParam();
    const auto a = RunGameHere(BotArgs(level, frames, TempDir("a")));
    const auto b = RunGameHere(BotArgs(level, frames, TempDir("b")));
    auto childArgs = BotArgs(level, frames, TempDir("c"));
    if (draw) std::erase(childArgs, std::string("--no-render"));
    const auto c = RunGameProcess(childArgs);
    ASSERT_EQ(a.exitCode, 0);
    ASSERT_EQ(c.exitCode, 0) << c.err;
    ASSERT_GE(a.perSecond.size(), static_cast<size_t>(frames / 60 - 1));
    for (const auto* other : {&b, &c}) {
        ASSERT_EQ(other->perSecond.size(), a.perSecond.size());
        for (size_t s = 0; s < a.perSecond.size(); ++s)
            ASSERT_EQ(other->perSecond[s], a.perSecond[s]) << "the runs part in second " << s + 1;
        EXPECT_EQ(other->runHash, a.runHash);
    }
    EXPECT_GT(a.lines.size(), 10u) << "the bot played";
}

INSTANTIATE_TEST_SUITE_P(Levels, SameRunEveryTime,
                         ::testing::Values(Case{1, 600, true}, Case{14, 900, false}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// The hash of one short run, pinned. It changes whenever the game's rules, content or timing
// change, which is expected: then check the comparisons above still pass and pin the new value,
// the one step being to copy "runHash" from
//   build/blockroll --headless --no-render --level 1 --autoplay --seed 7 --frames 300 --events | tail -2
constexpr const char* kPinnedLevel1 = "5678ee749b8d102d";

TEST(DeterminismTest, PinnedHashOfAShortRun) {
    const auto run = RunGameHere(BotArgs(1, 300, TempDir("pin")));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.runHash, kPinnedLevel1) << "the game plays differently now; if that is meant, pin the new hash";
}

}  // namespace
}  // namespace br::test
