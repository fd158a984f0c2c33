#include <gtest/gtest.h>

#include "engine/core/WallClock.h"
#include "engine/scene/Template.h"
#include "game/economy/LivesManager.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

TEST(LivesMathTest, CatchUpAndCountdownText) {
    struct Case {
        int lives;
        float elapsed, missing;
        int wantLives;
        float wantMissing;
    };
    const Case cases[] = {
        {3, 500, 120, 5, 300 - 80},  // progress 680: two lives, capped at 5
        {3, 200, 120, 4, 220},       // progress 380: one life, 80 s into the next
        {0, 1e7f, 300, 5, 0},        // closed for months: never above 5
        {2, 0, 300, 2, 300},
    };
    for (const auto& c : cases) {
        auto r = LivesManager::ApplyCatchUp(c.lives, c.elapsed, c.missing, 300);
        EXPECT_EQ(r.lives, c.wantLives) << c.elapsed << " " << c.missing;
        if (c.wantLives < 5) {
            EXPECT_NEAR(r.missing, c.wantMissing, 1e-3);
        }
    }
    EXPECT_EQ(LivesManager::FormatTime(61.2f), "1 m 1 s");
    EXPECT_EQ(LivesManager::FormatTime(59.9f), "0 m 59 s");
    EXPECT_EQ(LivesManager::FormatTime(299.5f), "4 m 59 s");
    EXPECT_EQ(LivesManager::FormatTime(-0.01f), "0 m 0 s");
}

TEST(LivesMathTest, CloseTimeEncodingRoundTrips) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1766480000));
    const int64_t b = WallClock::ToBinary(now);
    EXPECT_LT(b, 0) << "a local time has bit 63 set: the text starts with a minus sign";
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(WallClock::FromBinary(b) - now).count(), 0);
}

class LivesTest : public GameFixture {};

TEST_F(LivesTest, ClosedTimeTurnsIntoLivesOnCreation) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1766480000));
    WallClock::SetFake([&] { return now; });
    struct Case {
        int stored;
        int closedSecondsAgo;
        int wantLives;
        float wantMissing;
        bool displayShown;
    };
    // Saved with 120 s missing to the next life.
    const Case cases[] = {{3, 200, 4, 220, true}, {3, 500, 5, 300, false}, {5, 10, 5, 300, false}};
    for (const auto& c : cases) {
        Engine::Get().NewEmptyScene("Lives");
        SingletonRegistry::ResetAll();
        Settings::SetInt("PlayerLives", c.stored);
        Settings::SetFloat("RemainingTimeForNextLife", 120);
        Settings::SetString("LastClosedTime",
                            std::to_string(WallClock::ToBinary(now - std::chrono::seconds(c.closedSecondsAgo))));
        std::string err;
        auto tpl = Template::Parse(R"({"name": "Root", "children": [
            {"name": "Countdown", "children": [{"name": "Time", "id": "cd", "components": [{"type": "Text"}]}]},
            {"name": "Lives", "components": [{"type": "LivesManager", "timeToRegainLife": 300, "reamingTimeText": "@cd"}]}]})",
                                   "lives.json", err);
        ASSERT_TRUE(tpl) << err;
        GameObject* root = Instantiate(*tpl, scene());
        auto* lives = root->GetComponentInChildren<LivesManager>();
        ASSERT_TRUE(lives);
        step();
        EXPECT_EQ(lives->playerLives, c.wantLives) << c.closedSecondsAgo;
        EXPECT_NEAR(lives->remainingTimeForNextLife, c.wantMissing, 0.05f) << c.closedSecondsAgo;
        EXPECT_EQ(root->transform()->Find("Countdown")->gameObject()->activeSelf(), c.displayShown) << c.closedSecondsAgo;
    }
    WallClock::SetFake(nullptr);
}

TEST_F(LivesTest, ALifeComesBackAfterTheRegainTime) {
    Settings::SetInt("PlayerLives", 4);
    std::string err;
    auto tpl = Template::Parse(R"({"name": "Lives", "components": [{"type": "LivesManager", "timeToRegainLife": 2}]})",
                               "lives.json", err);
    ASSERT_TRUE(tpl) << err;
    auto* lives = Instantiate(*tpl, scene())->GetComponent<LivesManager>();
    EXPECT_EQ(lives->playerLives, 4) << "no close time stored: nothing to catch up";
    simulate(1.9f);
    EXPECT_EQ(lives->playerLives, 4);
    simulate(0.2f);
    EXPECT_EQ(lives->playerLives, 5);
    EXPECT_EQ(Settings::GetInt("PlayerLives"), 4) << "stored only by the next save";
    lives->Save();
    EXPECT_EQ(Settings::GetInt("PlayerLives"), 5);
}

TEST_F(LivesTest, FailingCostsALifeAndNeverGoesBelowZero) {
    LoadGame();
    LivesManager* lives = LivesManager::Instance();
    lives->playerLives = 1;
    lives->PlayerFailed();
    EXPECT_EQ(lives->playerLives, 0);
    lives->PlayerFailed();
    EXPECT_EQ(lives->playerLives, 0);
    EXPECT_EQ(Settings::GetInt("PlayerLives"), 0);
}

}  // namespace
}  // namespace br::test
