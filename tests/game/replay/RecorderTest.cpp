/*
 * Plays the game scene through to a win or an early exit, then checks what the recorder leaves in
 * its folder, in the stored bests and in the texts on screen. Start() loads the scene with
 * whatever Settings hold at that moment, so a test picks its level before calling it. The recorder
 * module is fetched once in SetUp and asked for its result after each run, also across scene
 * loads.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/core/UIManager.h"
#include "game/levels/DailyLevel.h"
#include "game/levels/LevelManager.h"
#include "game/replay/Bests.h"
#include "game/replay/ReplayRecorder.h"
#include "game/replay/RunHash.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

// The recorder on the shipped game scene: a won level leaves a replay and a best, and the pop-ups
// say so; the daily level is built from the pool and leaves the level order alone.
class RecorderTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Emptied before and after each test, since the check for an undecided level needs a
        // folder that is missing or empty.
        std::filesystem::remove_all(ReplayRecorder::Folder());
        Engine::Get().GetModule<RunHash>();
        recorder = &Engine::Get().GetModule<ReplayRecorder>();
    }
    void TearDown() override {
        std::filesystem::remove_all(ReplayRecorder::Folder());
        GameFixture::TearDown();
    }
    GameManager* Start() {
        LoadGame();
        step();
        // Read before the start button is pressed, so it holds what the menu said before play; the
        // tests compare it later.
        menuBest = TextOf("BestLine");
        auto* gm = GameManager::Instance();
        UIManager::Instance()->StartGameButton();
        simulate(0.1f);
        return gm;
    }
    std::string TextOf(const char* name) {
        GameObject* go = Engine::Get().ActiveScene()->Find(name);
        Text* t = go ? go->GetComponent<Text>() : nullptr;
        // A missing object or Text gives "(none)", so a check for an empty line cannot pass just
        // because the label is not there.
        return t ? t->text() : "(none)";
    }
    ReplayRecorder* recorder = nullptr;
    std::string menuBest;  // the main menu's best line before play
};

TEST_F(RecorderTest, AWinIsSavedAndABetterOneIsNewsOnTheSuccessPopUp) {
    GameManager* gm = Start();
    EXPECT_EQ(menuBest, "") << "no best before the first win";
    simulate(2.0f);
    gm->Success();
    step();
    ASSERT_EQ(recorder->result(), ReplayResult::Won);
    EXPECT_TRUE(recorder->newBest());
    ASSERT_FALSE(recorder->lastSaved().empty());
    std::string error;
    auto saved = ReadReplayFile(recorder->lastSaved(), error);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(saved->result, ReplayResult::Won);
    // endFrame is the index of the last recorded frame, not a count: with 121 frames it is 120.
    EXPECT_EQ(saved->endFrame + 1, saved->frames.size());
    EXPECT_TRUE(std::filesystem::exists(ReplayRecorder::BestFile(Bests::LevelKey(0))));
    simulate(1.6f);
    EXPECT_EQ(TextOf("NewBest"), "New best!");
    const float first = Bests::Get(Bests::LevelKey(0)).timeLeft;
    EXPECT_GT(first, 50.0f);

    // The same level again, won later: no best, nothing on the pop-up; the menu shows the best.
    Settings::SetInt("LevelIndex", 0);
    gm = Start();
    EXPECT_EQ(menuBest, Bests::Describe(Bests::Get(Bests::LevelKey(0))));
    // The first win came about 2.1 s into play, this one comes about 5.1 s in, so less time is
    // left and the stored best must stay.
    simulate(5.0f);
    gm->Success();
    step();
    EXPECT_FALSE(recorder->newBest());
    simulate(1.6f);
    EXPECT_EQ(TextOf("NewBest"), "");
    EXPECT_EQ(Bests::Get(Bests::LevelKey(0)).timeLeft, first);
}

TEST_F(RecorderTest, ALevelLeftUndecidedIsNotSaved) {
    Start();
    simulate(1.0f);
    (void)Engine::Get().LoadScene("Game");  // what counts is that the level is left
    step();
    EXPECT_TRUE(recorder->lastSaved().empty());
    // Either no folder or an empty one passes. The existence test comes first because is_empty
    // throws on a missing path.
    EXPECT_FALSE(std::filesystem::exists(ReplayRecorder::Folder()) && !std::filesystem::is_empty(ReplayRecorder::Folder()));
}

TEST_F(RecorderTest, TheDailyLevelComesFromThePoolAndLeavesTheOrderAlone) {
    Settings::SetInt("LevelIndex", 2);
    // Both settings are in place before Start() loads the scene. The level index is set as well,
    // so that the checks below can tell that daily play leaves it at 2.
    Settings::SetString(DailyLevel::kSettingKey, "2026-12-24");
    GameManager* gm = Start();
    EXPECT_EQ(menuBest, "Daily level of 2026-12-24");
    LevelManager* lm = LevelManager::Instance();
    ASSERT_TRUE(lm && lm->currentLevel);
    // The template is worked out again from the date and the same pool, so the choice must be
    // repeatable for a given date.
    EXPECT_EQ(lm->currentLevelTemplate(), DailyLevel::TemplateFor("2026-12-24", lm->randomLevels));
    EXPECT_EQ(lm->currentLevel->dailyDate, "2026-12-24");
    EXPECT_EQ(ReplayRecorder::CurrentLevelKey(), Bests::DailyKey("2026-12-24"));
    gm->Success();
    step();
    EXPECT_EQ(Settings::GetInt("LevelIndex"), 2) << "a daily win moves the player on nowhere";
    EXPECT_TRUE(Bests::Get(Bests::DailyKey("2026-12-24")).won);
    EXPECT_FALSE(Bests::Get(Bests::LevelKey(2)).won);
    EXPECT_NE(recorder->lastSaved().filename().string().find("daily-2026-12-24"), std::string::npos);
    // Leaving the daily level clears its date but does not advance the index, so the level at 2 is
    // still the one to play.
    gm->NextLevel();
    EXPECT_EQ(Settings::GetInt("LevelIndex"), 2);
    EXPECT_EQ(DailyLevel::Active(), "") << "next goes back to the levels in order";
}

}  // namespace
}  // namespace br::test
