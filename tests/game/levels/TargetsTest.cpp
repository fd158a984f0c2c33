#include <gtest/gtest.h>

#include "game/core/GameManager.h"
#include "game/core/UIManager.h"
#include "game/levels/LevelManager.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

class TargetsTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        LoadGame();
        simulate(0.5f);
        lm = LevelManager::Instance();
        ASSERT_TRUE(lm && lm->currentLevel);
    }
    // Targets and time of the level to play, set before play starts.
    void Targets(std::vector<TargetItem> t, float levelTime = 90) {
        lm->currentLevel->targetItems = std::move(t);
        lm->targetItemCount = static_cast<int32_t>(lm->currentLevel->targetItems.size());
        lm->currentLevel->levelTime = levelTime;
    }
    void Play() {
        UIManager::Instance()->StartGameButton();
        simulate(0.1f);
        ASSERT_EQ(GameManager::Instance()->gameStatus, GameManager::GameStatus::PLAY);
    }
    int Count(size_t i) const { return lm->currentLevel->targetItems[i].count; }
    LevelManager* lm = nullptr;
};

TEST_F(TargetsTest, OwnColourFirstThenMultiAndTheLevelIsWon) {
    Targets({{ColorType::RED, 3}, {ColorType::MULTI, 2}});
    Play();
    int won = 0;
    GameManager::Instance()->OnGameSuccess.Subscribe([&] { won++; });
    lm->AddColor(ColorType::BLUE);  // no blue target: MULTI takes it
    simulate(1.5f);
    EXPECT_EQ(Count(0), 3);
    EXPECT_EQ(Count(1), 1);
    for (int i = 0; i < 3; ++i) {
        lm->AddColor(ColorType::RED);
        simulate(1.5f);  // each icon lands before the next cube
    }
    EXPECT_EQ(Count(0), 0);
    EXPECT_EQ(won, 0);
    lm->AddColor(ColorType::RED);  // RED is met: the cube goes to MULTI
    simulate(1.5f);
    EXPECT_EQ(Count(1), 0);
    EXPECT_EQ(won, 1);
    EXPECT_EQ(lm->doneItemCount, 2);
}

TEST_F(TargetsTest, CubesInFlightCanOvershootAndCountDoneOnce) {
    Targets({{ColorType::RED, 1}, {ColorType::GREEN, 5}});
    Play();
    lm->AddColor(ColorType::RED);
    lm->AddColor(ColorType::RED);  // taken before the first icon lands: both fly to RED
    simulate(2.0f);
    EXPECT_EQ(Count(0), -1);
    EXPECT_EQ(lm->doneItemCount, 1);
    // A lost cube lifts RED back; it is met again only when it reaches zero again.
    lm->RemoveColor(ColorType::RED);
    lm->RemoveColor(ColorType::RED);
    EXPECT_EQ(Count(0), 1);
    EXPECT_EQ(lm->doneItemCount, 0) << "the done count follows a target back above zero";
    lm->AddColor(ColorType::RED);
    simulate(1.5f);
    EXPECT_EQ(lm->doneItemCount, 1);
}

TEST_F(TargetsTest, CountdownShowsTimeAndTheTimeBoosterAddsFifteenOnce) {
    EXPECT_EQ(LevelManager::FormatTime(90), "01:30");
    EXPECT_EQ(LevelManager::FormatTime(9.99f), "00:09");
    EXPECT_EQ(LevelManager::FormatTime(6000), "100:00");
    Targets({{ColorType::RED, 50}}, 90);
    lm->extraTime = 0;
    Booster time;
    time.boosterType = BoosterType::TIME;
    lm->AddBooster(time);
    lm->AddBooster(time);
    Settings::SetInt("Booster_TIME", 3);
    UIManager::Instance()->StartGameButton();
    simulate(0.05f);
    EXPECT_EQ(lm->levelTimeText->text(), "01:30");
    EXPECT_EQ(Settings::GetInt("Booster_TIME"), 1) << "listed twice: used up twice";
    simulate(3.0f);  // 1 s wait, 0.25 s flight, 1 s count-up
    // From 90 s plus 15, counted down since the count-up ended.
    EXPECT_NEAR(lm->currentTime, 105.0f - 0.7f, 0.2f);
}

TEST_F(TargetsTest, LastTenSecondsPulseAndRunningOutFailsOneSecondLater) {
    Targets({{ColorType::RED, 50}}, 12);
    Play();
    simulate(2.5f);  // 1 s wait, then 1.5 s counted: 10.5 s left
    const Color atTen = lm->levelTimeText->color();
    EXPECT_EQ(atTen, Color(1, 1, 1, 1)) << "no colour change above 10 s";
    bool reddened = false;
    for (int i = 0; i < 60; ++i) {
        step();
        if (lm->levelTimeText->color().g < 0.5f) reddened = true;
    }
    EXPECT_TRUE(reddened);
    int failed = 0;
    GameManager::Instance()->OnGameFail.Subscribe([&] { failed++; });
    for (int i = 0; i < 1200 && lm->currentTime > 0; ++i) step();
    ASSERT_LE(lm->currentTime, 0.0f);
    EXPECT_EQ(lm->levelTimeText->text(), "00:00");
    simulate(0.9f);
    EXPECT_EQ(failed, 0) << "the fail waits one second after zero";
    simulate(0.2f);
    EXPECT_EQ(failed, 1);
}

TEST_F(TargetsTest, NoTimeLimitNeverFailsOnTime) {
    Targets({{ColorType::RED, 50}}, 0);
    lm->extraTime = 0;
    Play();
    simulate(5.0f);
    EXPECT_EQ(lm->levelTimeText->text(), "00:00");
    EXPECT_EQ(GameManager::Instance()->gameStatus, GameManager::GameStatus::PLAY);
}

}  // namespace
}  // namespace br::test
