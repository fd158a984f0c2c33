/*
 * Exercises star ratings and the stored best of a level through Bests, with Settings as the store
 * behind it. One test closes and reopens that store between writing and reading, another writes
 * bad values straight into it.
 */
#include <gtest/gtest.h>

#include "engine/storage/Settings.h"
#include "game/replay/Bests.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

class BestsTest : public GameFixture {};

TEST_F(BestsTest, StarsFollowTheTimeLeft) {
    // Both limits belong to the lower rating: 5.0 s still earns one star and 10.0 s two.
    const std::pair<float, int> cases[] = {{0.0f, 1}, {5.0f, 1}, {5.1f, 2}, {10.0f, 2}, {10.1f, 3}, {59.0f, 3}};
    for (auto [left, stars] : cases) EXPECT_EQ(Bests::StarsFor(left), stars) << left << " s left";
}

TEST_F(BestsTest, OnlyABetterWinReplacesTheBestAndItOutlivesAKill) {
    const std::string key = Bests::LevelKey(3);
    EXPECT_FALSE(Bests::Get(key).won);
    EXPECT_TRUE(Bests::Record(key, 4.0f)) << "the first win is a best";
    EXPECT_FALSE(Bests::Record(key, 3.0f)) << "a slower win is not";
    EXPECT_FALSE(Bests::Record(key, 4.0f)) << "nor is an equal one";
    EXPECT_TRUE(Bests::Record(key, 12.5f));
    EXPECT_FALSE(Bests::Record(key, 7.0f));
    // Written as they happen: a store opened again (as after the app was killed) has them.
    Settings::Close();
    ASSERT_TRUE(Settings::Open(dbFile_));
    const LevelBest b = Bests::Get(key);
    EXPECT_TRUE(b.won);
    EXPECT_FLOAT_EQ(b.timeLeft, 12.5f);
    EXPECT_EQ(b.stars, 3);
    EXPECT_EQ(Bests::Describe(b), "Best: 00:12 left, 3 stars");
    EXPECT_EQ(Bests::Describe({}), "");
    EXPECT_FALSE(Bests::Get(Bests::LevelKey(4)).won) << "each level keeps its own";
    EXPECT_FALSE(Bests::Get(Bests::DailyKey("2026-12-24")).won);
}

TEST_F(BestsTest, DamagedStoredValuesReadAsSane) {
    // Written past Bests, under the keys that LevelKey(0) reads, so the limits have to hold on
    // reading: 99 stars come back as 3, and -5 s as 0.
    Settings::SetInt("BestStars_L0", 99);
    Settings::SetFloat("BestTime_L0", -5.0f);
    const LevelBest b = Bests::Get(Bests::LevelKey(0));
    EXPECT_EQ(b.stars, 3);
    EXPECT_EQ(b.timeLeft, 0.0f);
}

}  // namespace
}  // namespace br::test
