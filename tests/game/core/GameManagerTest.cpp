#include <gtest/gtest.h>

#include "game/core/GameManager.h"
#include "game/core/UIManager.h"
#include "game/economy/MoneyManager.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

class GameManagerTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        LoadGame();
        step();
        gm = GameManager::Instance();
        ASSERT_TRUE(gm);
    }
    void Play() {
        UIManager::Instance()->StartGameButton();
        simulate(0.1f);
        ASSERT_EQ(gm->gameStatus, GameManager::GameStatus::PLAY);
    }
    GameManager* gm = nullptr;
};

TEST_F(GameManagerTest, StartRaisesTheEventAfterTheDelay) {
    int started = 0;
    gm->OnGameStart.Subscribe([&] { started++; });
    EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"main menu loaded"}));
    UIManager::Instance()->StartGameButton();
    EXPECT_EQ(AnalyticsNames().back(), "gameplay started");
    EXPECT_EQ(Count("panel", "game"), 1);
    step(2);  // 0.033 s
    EXPECT_EQ(gm->gameStatus, GameManager::GameStatus::MENU);
    gm->Fail();  // inside the 0.05 s window: ignored
    step(1);
    EXPECT_EQ(gm->gameStatus, GameManager::GameStatus::PLAY);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(Count("state", "FAIL"), 0);
}

TEST_F(GameManagerTest, FirstEndOfLevelWinsAndItsPanelFollows) {
    Play();
    int success = 0, fail = 0;
    gm->OnGameSuccess.Subscribe([&] { success++; });
    gm->OnGameFail.Subscribe([&] { fail++; });
    gm->Success();
    gm->Fail();
    gm->Success();
    EXPECT_EQ(success, 1);
    EXPECT_EQ(fail, 0);
    EXPECT_EQ(gm->gameStatus, GameManager::GameStatus::SUCCESS);
    EXPECT_EQ(Settings::GetInt("LevelIndex", -1), 1) << "the scene's level manager stores the next index on success";
    simulate(0.45f);
    EXPECT_EQ(Count("panel", "success"), 0);
    simulate(0.1f);
    EXPECT_EQ(Count("panel", "success"), 1);
    EXPECT_EQ(Count("panel", "fail"), 0);
    EXPECT_EQ(AnalyticsNames().back(), "level completed");
}

TEST_F(GameManagerTest, PauseStretchesAPendingDelayedRun) {
    int runs = 0;
    gm->WaitAndRun(0.5f, [&] { runs++; });
    simulate(0.25f);
    Time::timeScale = 0.001f;
    simulate(10.0f);  // 0.01 s of game time
    EXPECT_EQ(runs, 0);
    Time::timeScale = 1.0f;
    simulate(0.2f);
    EXPECT_EQ(runs, 0);
    simulate(0.1f);
    EXPECT_EQ(runs, 1);
}

TEST_F(GameManagerTest, NextLevelPaysStoresAndReloads) {
    Settings::SetInt("Money", 25);
    const size_t failListeners = gm->OnGameFail.SubscriberCount();
    Play();
    gm->Success();
    gm->WaitAndRun(0.2f, [] { FAIL() << "a pending delayed run must die with the reload"; });
    Ref<GameManager> old(gm);
    UIManager::Instance()->NextLevelButton();
    step();
    EXPECT_FALSE(old);
    EXPECT_EQ(Settings::GetInt("Money"), 35);
    EXPECT_EQ(Settings::GetInt("LevelIndex"), 1);
    EXPECT_TRUE(Settings::HasKey("LastClosedTime")) << "lives are saved before the reload";
    simulate(0.5f);
    GameManager* fresh = GameManager::Instance();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, old.Raw());
    EXPECT_EQ(fresh->levelIndex, 1);
    EXPECT_EQ(fresh->gameStatus, GameManager::GameStatus::MENU);
    gm = fresh;
    EXPECT_EQ(fresh->OnGameFail.SubscriberCount(), failListeners)
        << "the fresh scene's components subscribe anew; nothing of the old scene is left";
}

TEST_F(GameManagerTest, RestartKeepsMoneyAndIndex) {
    Settings::SetInt("Money", 7);
    Play();
    gm->Fail();
    UIManager::Instance()->RestartLevelButton();
    step();
    EXPECT_EQ(Settings::GetInt("Money"), 7);
    EXPECT_EQ(Settings::GetInt("LevelIndex"), 0);
    EXPECT_EQ(Settings::GetInt("PlayerLives"), 4) << "the life lost in this level stays lost";
}

TEST_F(GameManagerTest, PanelsSwitchOneAtATime) {
    UIManager* ui = UIManager::Instance();
    ASSERT_TRUE(ui->menuPanel && ui->successPanel && ui->failPanel);
    EXPECT_TRUE(ui->menuPanel->activeSelf());
    ui->Success();
    ui->Success();
    EXPECT_EQ(Count("panel", "success"), 1) << "a second Success changes nothing";
    EXPECT_FALSE(ui->menuPanel->activeSelf());
    ui->Fail();
    EXPECT_FALSE(ui->successPanel->activeSelf());
    EXPECT_TRUE(ui->failPanel->activeSelf());
}

TEST_F(GameManagerTest, MissingManagerIsCreatedOnceByName) {
    struct Lonely : Singleton<Lonely> {};
    Lonely* a = Lonely::Instance();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->gameObject()->name().rfind("(singleton) ", 0), 0u);
    EXPECT_EQ(Lonely::Instance(), a);
    // After a reload the cached instance is a destroyed one and is looked up anew.
    Engine::Get().RequestReload();
    step();
    Lonely* b = Lonely::Instance();
    ASSERT_TRUE(b);
    EXPECT_TRUE(Ref<Lonely>(b));
}

}  // namespace
}  // namespace br::test
