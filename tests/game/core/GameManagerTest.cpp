#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/input/Script.h"
#include "game/core/GameManager.h"
#include "game/core/UIManager.h"
#include "game/economy/MoneyManager.h"
#include "game/levels/LevelManager.h"
#include "game/menus/LevelPanel.h"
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
    // The clock of a start: the level opened (PLAY), the pop-up's START `popUp` frames later (the
    // bot presses both in one frame), then each frame's physics steps and the step's length until
    // play and for four seconds of play.
    struct Clock {
        std::vector<std::pair<int, float>> toPlay, play;
    };
    Clock ClockOfPlay(int popUp);
    GameManager* gm = nullptr;
};

struct StepCounter : Component {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};

GameManagerTest::Clock GameManagerTest::ClockOfPlay(int popUp) {
    auto* counter = scene().CreateGameObject("Steps")->AddComponent<StepCounter>();
    step();
    ScriptActions::Run("play");
    step(popUp);
    LevelPanel::Instance()->StartButton();
    Clock clock;
    auto frame = [&](std::vector<std::pair<int, float>>& into) {
        const int before = counter->steps;
        step();
        into.emplace_back(counter->steps - before, Time::fixedDeltaTime);
    };
    while (GameManager::Instance()->gameStatus == GameManager::GameStatus::MENU && clock.toPlay.size() < 10) frame(clock.toPlay);
    for (int f = 0; f < 240; ++f) frame(clock.play);
    return clock;
}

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

// However long the level took to load or the menu stayed up, play meets the same physics steps
// on the same frames, and the measured frame rate changes the step at the same moment of play.
// A wait of 1 or 4 frames puts the 50 Hz steps elsewhere against the 60 Hz frames; one of 250
// frames outlasts the frame-rate measurement. A player who takes longer over the pop-up still
// starts play on the same clock.
TEST_F(GameManagerTest, PlayRunsOnTheSameClockHoweverLongTheMenuLasted) {
    struct Case {
        int menu, popUp;
    };
    Clock first;
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{4, 0}, Case{250, 0}, Case{0, 1}, Case{0, 4}}) {
        SCOPED_TRACE(testing::Message() << c.menu << " frames in the menu, " << c.popUp << " in the pop-up");
        TearDown();
        SetUp();
        LevelManager* levels = LevelManager::Instance();
        ASSERT_TRUE(levels && levels->currentLevel);
        for (int f = 0; f < 600 && !levels->currentLevel->isLoaded(); ++f) step();
        ASSERT_TRUE(levels->currentLevel->isLoaded());
        step(c.menu);
        const Clock clock = ClockOfPlay(c.popUp);
        ASSERT_EQ(GameManager::Instance()->gameStatus, GameManager::GameStatus::PLAY);
        if (first.play.empty()) {
            first = clock;
            EXPECT_NE(first.play.front().second, first.play.back().second) << "the measurement sets the step within the four seconds";
            continue;
        }
        EXPECT_EQ(clock.play, first.play);
        // The level's objects take the same steps between START and play as well.
        if (c.popUp == 0) {
            EXPECT_EQ(clock.toPlay, first.toPlay);
        }
    }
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
