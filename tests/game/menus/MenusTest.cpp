// The pop-ups in the shipped game scene: stars from the time left, the end pop-ups a second after
// the end, pause (time slowed, the pop-up on real time, interruptions), settings, the play control
// with and without lives, booster buttons and the shop.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/input/Script.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Template.h"
#include "engine/services/Haptics.h"
#include "engine/ui/Widgets.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/core/UIManager.h"
#include "game/economy/BoosterBuyPopUp.h"
#include "game/economy/BoosterUI.h"
#include "game/economy/LivesManager.h"
#include "game/economy/MoneyManager.h"
#include "game/hud/InGamePanel.h"
#include "game/levels/LevelManager.h"
#include "game/menus/EndPanels.h"
#include "game/menus/LevelPanel.h"
#include "game/menus/PausePanel.h"
#include "game/menus/SettingsPanel.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

// Runs the pop-ups in the real game scene. Tests read the components directly and also the
// `events` list, where a pop-up entry holds its name, an open flag and the frame. Load() has to
// come first: it sets gm and lm, which Play() and the tests use unchecked.
class MenusTest : public GameFixture {
protected:
    void TearDown() override {
        // Both settings are static and do not go away with the scene. A test that ends paused
        // leaves the scale at 0.001, and one that stores vibration as off leaves haptics disabled,
        // so both are put back for the next test.
        Time::timeScale = 1.0f;
        Haptics::SetEnabled(true);
        GameFixture::TearDown();
    }
    // May be called again in the same test, after a restart or for a second round; gm and lm are
    // then fetched anew. The wait for the level ends as soon as it is loaded, and after 30 frames
    // at the latest.
    void Load() {
        LoadGame();
        step();
        gm = GameManager::Instance();
        lm = LevelManager::Instance();
        ASSERT_TRUE(gm && lm);
        // The level's items are placed over a few frames.
        for (int i = 0; i < 30 && !(lm->currentLevel && lm->currentLevel->isLoaded()); ++i) step();
    }
    // Starts through the script action and not through the menu buttons, so no test depends on the
    // level pop-up just to reach play. The status check makes sure that later steps really run in
    // PLAY.
    void Play() {
        ScriptActions::Run("start");
        simulate(0.1f);
        ASSERT_EQ(gm->gameStatus, GameManager::GameStatus::PLAY);
    }
    // Frame of the n-th pop-up event with that name and open flag, or -1.
    int64_t PopUpFrame(const std::string& name, bool open, int nth = 1) const {
        // The default for a missing "open" is the opposite of the wanted flag, so an entry without
        // one never matches. --nth stands last in the condition and so counts matches only: with
        // nth = 2 the first match brings it to 1 and the second to 0, which returns.
        for (auto& e : events)
            if (e.value("popup", "") == name && e.value("open", !open) == open && --nth == 0) return e.value("frame", int64_t{-1});
        return -1;
    }
    int PopUps(const std::string& name, bool open) const {
        int n = 0;
        // Same matching rule as PopUpFrame: an entry without an open flag counts neither as opened
        // nor as closed.
        for (auto& e : events)
            if (e.value("popup", "") == name && e.value("open", !open) == open) ++n;
        return n;
    }
    // Null when the scene has no object of that name, or when the object has no Button.
    Button* ButtonNamed(const char* name) {
        GameObject* go = scene().Find(name);
        return go ? go->GetComponent<Button>() : nullptr;
    }
    BoosterUI* BoosterButton(const char* name) {
        GameObject* go = scene().Find(name);
        return go ? go->GetComponent<BoosterUI>() : nullptr;
    }
    GameManager* gm = nullptr;
    LevelManager* lm = nullptr;
};

TEST(StarsTest, TimeLeftGivesOneToThreeStars) {
    // The limits belong to the lower grade: more than 10 s gives three stars, exactly 10 gives
    // two, exactly 5 gives one. Winning with nothing left still gives one star.
    const std::pair<float, int> cases[] = {{10.1f, 3}, {10.0f, 2}, {5.01f, 2}, {5.0f, 1}, {0.0f, 1}, {120.0f, 3}};
    for (auto [left, stars] : cases) EXPECT_EQ(SuccessPanel::StarsFor(left), stars) << left;
}

TEST_F(MenusTest, PlayOpensTheLevelPopUpWithTheLevelsTargetsAndStartBeginsPlay) {
    Load();
    ButtonNamed("PlayButton")->Click();
    LevelPanel* panel = LevelPanel::Instance();
    ASSERT_TRUE(panel->isOpen());
    EXPECT_EQ(panel->levelText->text(), "1") << "index 0 shows 1";
    const auto& targets = lm->currentLevel->targetItems;
    // The pop-up has a fixed row of counters. With two targets, counters 0 and 1 are active and
    // show the level's counts, and the rest must be hidden.
    for (size_t i = 0; i < panel->targetItems.size(); ++i) {
        EXPECT_EQ(panel->targetItems[i]->gameObject()->activeSelf(), i < targets.size());
        if (i < targets.size()) {
            EXPECT_EQ(panel->targetItems[i]->startCount, targets[i].count);
        }
    }
    EXPECT_EQ(gm->gameStatus, GameManager::GameStatus::MENU) << "the pop-up waits for its start control";
    simulate(panel->animationTime + 0.05f);
    EXPECT_NEAR(UIManager::Instance()->menuPanel->GetComponent<PanelGroup>()->alpha(), 0.0f, 1e-3f)
        << "the menu faded out opposite the pop-up";
    // Allows one itemAnimationTime for each counter in the row, hidden ones included, so the wait
    // is long enough whatever number of targets the level has.
    simulate(panel->itemAnimationTime * static_cast<float>(panel->targetItems.size()));
    EXPECT_TRUE(panel->isShown());
    EXPECT_FLOAT_EQ(panel->targetItems[0]->transform()->localScale().x, 1.0f);
    ButtonNamed("LevelStartButton")->Click();
    simulate(0.1f);
    EXPECT_EQ(gm->gameStatus, GameManager::GameStatus::PLAY);
    // Exactly one close event: the start control closes the pop-up once and play does not close it
    // again.
    EXPECT_EQ(PopUps("LevelPanel", false), 1);
}

// Every shipped level's targets have a counter of their own, in the HUD and in the level pop-up.
TEST_F(MenusTest, EveryShippedLevelsTargetsHaveCounters) {
    Load();
    const size_t hud = InGamePanel::Instance()->targetItems.size();
    const size_t popUp = LevelPanel::Instance()->targetItems.size();
    EXPECT_EQ(hud, 4u);
    EXPECT_EQ(popUp, 4u);
    // Largest target count seen in the list. The bound in the loop shows that four counters are
    // enough; the check after it shows that the fourth is needed.
    size_t most = 0;
    for (const std::string& name : lm->levels) {
        std::string error;
        auto tpl = Resources::LoadTemplate(name, &error);
        ASSERT_TRUE(tpl) << error;
        // Reads the stored fields of the first root's components without building the level, which
        // keeps a pass over the whole list cheap. Components without a "targetItems" field are
        // skipped.
        for (const TemplateComponent& c : tpl->roots()[0].components)
            if (c.fields->is_object() && c.fields->contains("targetItems")) {
                EXPECT_LE((*c.fields)["targetItems"].size(), std::min(hud, popUp)) << name;
                most = std::max(most, (*c.fields)["targetItems"].size());
            }
    }
    EXPECT_EQ(most, 4u) << "one shipped level has four targets";
}

TEST_F(MenusTest, TheLevelPopUpsCloseControlDropsTheArmedBoosters) {
    Load();
    // The index counts from zero, so 9 is level number 10. It is set without loading that level,
    // and ShowSteps() has to follow, as it works out the lock from the index.
    lm->levelIndex = 9;  // both boosters unlocked
    BoosterUI* time = BoosterButton("BoosterTimeButton");
    time->ShowSteps();
    time->PressedBooster();
    ASSERT_EQ(lm->currentBoosters.size(), 1u);
    ButtonNamed("PlayButton")->Click();
    // Closing without starting empties the level manager's list, and the button's flag and image
    // must follow it, or the button would show a booster that is not going to be used.
    ButtonNamed("LevelCloseButton")->Click();
    EXPECT_TRUE(lm->currentBoosters.empty());
    EXPECT_FALSE(time->boosterEnabled) << "the button shows what the level manager holds";
    EXPECT_FALSE(time->enabledImage->gameObject()->activeSelf());
}

TEST_F(MenusTest, EndPopUpsOpenOneSecondAfterTheEnd) {
    for (bool win : {true, false}) {
        SCOPED_TRACE(win);
        // Entries of the winning round would otherwise still be in the list when the losing round
        // looks for its own.
        events.clear();
        Load();
        Play();
        // Set just before the end, so that the stars come from a known value on the limit: 10.0 is
        // not above 10 and gives two.
        lm->currentTime = 10.0f;
        const int64_t ended = Time::frameCount;
        win ? gm->Success() : gm->Fail();
        const char* name = win ? "SuccessPanel" : "FailPanel";
        // The two waits bracket the delay: nothing at 0.95 s, open by 1.05 s. The frame difference
        // then narrows it to 60 frames, give or take one.
        simulate(0.95f);
        EXPECT_EQ(PopUpFrame(name, true), -1) << "never at once";
        simulate(0.1f);
        ASSERT_GT(PopUpFrame(name, true), 0);
        EXPECT_NEAR(static_cast<double>(PopUpFrame(name, true) - ended), 60.0, 1.0);
        if (win) {
            for (auto& e : events)
                if (e.value("popup", "") == "SuccessPanel") {
                    EXPECT_EQ(e["stars"], 2) << "exactly 10 s left";
                }
        }
    }
}

TEST_F(MenusTest, SuccessShowsTheEarnedStarsOnly) {
    Load();
    Play();
    // 7 s lies between the limits of 5 and 10, so two stars are earned. The array counts from
    // zero: stars[1] is the second star and must show, stars[2] is the third and must not.
    lm->currentTime = 7.0f;
    gm->Success();
    // One second passes before the pop-up opens; the other 1.5 s let the stars reach full size.
    simulate(2.5f);
    SuccessPanel* panel = scene().FindObjectOfType<SuccessPanel>(true);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->earnedStars(), 2);
    EXPECT_TRUE(panel->stars[1]->activeSelf());
    EXPECT_FALSE(panel->stars[2]->activeSelf());
    EXPECT_FLOAT_EQ(panel->stars[1]->transform()->localScale().x, 1.0f);
}

TEST_F(MenusTest, PauseSlowsTimeToAThousandthWhileThePopUpAnimatesOnRealTime) {
    Load();
    Play();
    simulate(1.5f);  // the countdown runs
    PausePanel* pause = PausePanel::Instance();
    std::vector<bool> heard;
    pause->OnPause.Subscribe([&](bool p) { heard.push_back(p); });
    ButtonNamed("PauseButton")->Click();
    EXPECT_FLOAT_EQ(Time::timeScale, 0.001f);
    EXPECT_EQ(heard, std::vector<bool>{true});
    const double gameFrom = Time::time;
    const float leftFrom = lm->currentTime;
    // simulate() advances real time. On game time the animation would take a thousand times as
    // long at this scale, and the alpha would still be close to 0 here.
    simulate(pause->animationTime + 0.02f);
    EXPECT_NEAR(pause->pauseCanvasGroup->alpha(), 1.0f, 1e-3f) << "opened in animationTime real seconds";
    simulate(3.0f);
    // Upper bound for what the game clock may gain: with an animationTime of 0.3, 3.32 real
    // seconds allow 0.00332 game seconds. The countdown gets a wider margin because it is kept in
    // a float.
    const double realSpent = 3.0 + pause->animationTime + 0.02;
    EXPECT_LE(Time::time - gameFrom, 0.001 * realSpent + 1e-6);
    EXPECT_LE(leftFrom - lm->currentTime, 0.001f * static_cast<float>(realSpent) + 1e-4f);
    ButtonNamed("ResumeButton")->Click();
    // Stops 0.05 s before the close animation ends, and the next wait goes 0.05 s beyond it.
    // OnPause(false) and the normal time scale must both fall between the two.
    simulate(pause->animationTime - 0.05f);
    EXPECT_EQ(heard.size(), 1u) << "resumed only when the close animation ends";
    EXPECT_FLOAT_EQ(Time::timeScale, 0.001f);
    simulate(0.1f);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
    EXPECT_FALSE(pause->pausePanel->activeSelf());
}

TEST_F(MenusTest, LosingFocusDuringPlayPausesAndInTheMenuDoesNot) {
    Load();
    Engine::Get().NotifyPause(true);
    EXPECT_FALSE(PausePanel::Instance()->isOpen()) << "nothing runs in the menu";
    // The first interruption is ended before play starts, so that the next NotifyPause(true) is a
    // new one.
    Engine::Get().NotifyPause(false);
    Play();
    Engine::Get().NotifyPause(true);
    EXPECT_TRUE(PausePanel::Instance()->isOpen());
    Engine::Get().NotifyPause(false);
    simulate(1.0f);
    EXPECT_TRUE(PausePanel::Instance()->isOpen()) << "the player resumes, coming back does not";
    EXPECT_FLOAT_EQ(Time::timeScale, 0.001f);
}

TEST_F(MenusTest, LeavingFromPauseCostsALifeAndGoesBackToTheMenu) {
    Load();
    Play();
    ButtonNamed("PauseButton")->Click();
    simulate(0.5f);
    ButtonNamed("LeaveButton")->Click();
    // Unlike resuming, leaving restores the time scale at once, without waiting for a close
    // animation.
    EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
    // The fallback of -1 tells a key that was never written from a stored number of lives.
    EXPECT_EQ(Settings::GetInt("PlayerLives", -1), 4);
    step(2);
    EXPECT_EQ(Count("scene", "reload"), 1);
}

TEST_F(MenusTest, SettingsAreStoredAppliedAndShown) {
    // Stored before Load(), because the panel takes its state from the settings while the scene
    // loads.
    Settings::SetInt("Vibration", 2);
    Load();
    SettingsPanel* settings = SettingsPanel::Instance();
    EXPECT_FLOAT_EQ(Settings::GetFloat("Volume", -1), 1.0f) << "first run";
    EXPECT_FALSE(settings->vibration) << "2 reads as off";
    EXPECT_FALSE(Haptics::Enabled());
    Play();
    EXPECT_EQ(Settings::GetInt("Vibration", -1), 0) << "rewritten when the game starts";

    settings->soundSlider->SetValue(0.3f);
    EXPECT_FLOAT_EQ(Settings::GetFloat("Volume", -1), 0.3f);
    EXPECT_FLOAT_EQ(SoundManager::Instance()->globalVolume, 0.3f) << "used by the next sound";

    settings->vibrationToggle->SetIsOn(true);
    EXPECT_TRUE(Haptics::Enabled());
    EXPECT_EQ(Settings::GetInt("Vibration", -1), 1);
    settings->vibrationToggle->SetIsOn(false);
    // Clears the count after the toggles were moved, so that the zero below speaks only for the
    // Play call in between.
    Haptics::ResetCount();
    Haptics::Play(HapticType::SoftImpact);
    EXPECT_EQ(Haptics::PlayedCount(), 0) << "silent while off";
}

TEST_F(MenusTest, TheSettingsIconTurnsAQuarterAndBack) {
    Load();
    SettingsPanel* settings = SettingsPanel::Instance();
    ASSERT_TRUE(settings->settingIcon);
    const glm::quat start = settings->settingIcon->transform()->localRotation();
    // Two rounds, so that a turn that adds up would show. A quarter turn about z takes (1, 0, 0)
    // to (0, 1, 0); a second one on top would give (-1, 0, 0), whose y is 0 and not 1.
    for (int i = 0; i < 2; ++i) {
        ButtonNamed("SettingsButton")->Click();
        simulate(settings->animationTime + 0.05f);
        const glm::vec3 up = settings->settingIcon->transform()->localRotation() * glm::vec3(1, 0, 0);
        EXPECT_NEAR(up.y, 1.0f, 1e-3f) << "a quarter turn about z";
        ButtonNamed("SettingsCloseButton")->Click();
        simulate(settings->animationTime + 0.05f);
    }
    const glm::quat end = settings->settingIcon->transform()->localRotation();
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(start, end)), 1.0f, 1e-4f);
    EXPECT_FALSE(settings->settingsPanel->activeSelf());
}

TEST_F(MenusTest, WithNoLifeLeftPlayOpensTheNoticeWhichClosesWhenALifeComesBack) {
    // A single life, so that one failed level uses up the last.
    Settings::SetInt("PlayerLives", 1);
    Load();
    Play();
    gm->Fail();
    EXPECT_EQ(LivesManager::Instance()->playerLives, 0);
    gm->RestartLevel();
    step(2);
    Load();
    // Fetched only after the second Load(), since the restart has replaced the scene the earlier
    // one belonged to.
    LivesManager* lives = LivesManager::Instance();
    lives->timeToRegainLife = 2.0f;
    lives->remainingTimeForNextLife = 2.0f;
    lives->OnApplicationPause(true);  // restart the regain routine with the short time
    lives->OnApplicationPause(false);
    events.clear();
    ButtonNamed("PlayButton")->Click();
    EXPECT_EQ(PopUps("NoMoreLivesPanel", true), 1);
    EXPECT_EQ(PopUps("LevelPanel", true), 0);
    EXPECT_TRUE(lives->isEnablePanel);
    // Half a second more than the shortened regain time of 2 s.
    simulate(2.5f);
    EXPECT_EQ(lives->playerLives, 1);
    EXPECT_FALSE(lives->isEnablePanel);
    EXPECT_EQ(PopUps("NoMoreLivesPanel", false), 1);
    EXPECT_EQ(PopUps("LevelPanel", true), 0) << "the level pop-up does not open by itself";
}

TEST_F(MenusTest, ALockedBoosterShowsItsLevelAndIgnoresPresses) {
    Load();
    lm->levelIndex = 1;  // level number 2; the time booster comes at 3
    BoosterUI* time = BoosterButton("BoosterTimeButton");
    time->ShowSteps();
    EXPECT_TRUE(time->isLock);
    EXPECT_EQ(time->lockLevelText->text(), "Lv.3");
    EXPECT_TRUE(time->lockImage->gameObject()->activeSelf());
    time->PressedBooster();
    EXPECT_TRUE(lm->currentBoosters.empty());
    // The count is created by showing the button, even while the booster is locked.
    EXPECT_EQ(Settings::GetInt("Booster_TIME", -1), 3) << "created with 3 when first shown";
}

TEST_F(MenusTest, PressingAnOwnedBoosterTwiceArmsAndDisarmsIt) {
    Load();
    lm->levelIndex = 4;
    BoosterUI* size = BoosterButton("BoosterSizeButton");
    size->ShowSteps();
    ASSERT_FALSE(size->isLock);
    size->PressedBooster();
    EXPECT_TRUE(size->boosterEnabled);
    EXPECT_EQ(lm->currentBoosters.size(), 1u);
    size->PressedBooster();
    EXPECT_FALSE(size->boosterEnabled);
    EXPECT_TRUE(lm->currentBoosters.empty());
    // Arming does not spend anything: the count is still 3, and boosters are used up only when
    // play starts.
    EXPECT_EQ(size->boosterCountText->text(), "3");
}

TEST_F(MenusTest, TheShopSellsAtTheExactBalanceAndGreysOutAfter) {
    // Exactly the price, to show that a balance equal to the cost is enough. The stored 0 boosters
    // keep the first showing from creating three, so the press opens the shop instead of arming.
    Settings::SetInt("Money", 50);
    Settings::SetInt("Booster_TIME", 0);
    Load();
    lm->levelIndex = 2;
    BoosterUI* time = BoosterButton("BoosterTimeButton");
    time->ShowSteps();
    EXPECT_TRUE(time->plusImage->gameObject()->activeSelf());
    time->PressedBooster();
    BoosterBuyPopUp* shop = BoosterBuyPopUp::Instance();
    ASSERT_TRUE(shop->isOpen());
    EXPECT_EQ(shop->boosterNameText->text(), "TIME BOOST!");
    EXPECT_EQ(shop->costText->text(), "50");
    EXPECT_TRUE(shop->buyButton->IsInteractable());
    shop->BuyBooster();
    EXPECT_EQ(MoneyManager::Instance()->CurrentMoney(), 0);
    EXPECT_EQ(Settings::GetInt("Booster_TIME", -1), 1);
    EXPECT_FALSE(shop->buyButton->IsInteractable());
    EXPECT_FLOAT_EQ(shop->costText->color().a, 0.5f);
    shop->BuyBooster();  // deaf now: the balance never goes below zero
    EXPECT_EQ(MoneyManager::Instance()->CurrentMoney(), 0);
    // Closing keeps the bought booster armed, once.
    shop->ClosePanel();
    EXPECT_TRUE(time->boosterEnabled);
    EXPECT_TRUE(time->enabledImage->gameObject()->activeSelf());
    EXPECT_EQ(lm->currentBoosters.size(), 1u);
    time->PressedBooster();
    EXPECT_TRUE(lm->currentBoosters.empty()) << "a press disarms it, never arms it twice";
}

TEST_F(MenusTest, BuyingTwiceInOneVisitOwnsTwoAndDisarms) {
    Settings::SetInt("Money", 200);
    Settings::SetInt("Booster_SIZE", 0);
    Load();
    lm->levelIndex = 6;
    BoosterUI* size = BoosterButton("BoosterSizeButton");
    size->ShowSteps();
    size->PressedBooster();
    BoosterBuyPopUp* shop = BoosterBuyPopUp::Instance();
    shop->BuyBooster();
    EXPECT_EQ(size->boosterCount, 1);
    EXPECT_TRUE(size->boosterEnabled);
    // Each purchase flips the armed state as a press would: the first arms the booster, the second
    // disarms it. Both are still owned, and 200 - 2 * 60 leaves 80.
    shop->BuyBooster();
    EXPECT_EQ(size->boosterCount, 2);
    EXPECT_FALSE(size->boosterEnabled);
    EXPECT_TRUE(lm->currentBoosters.empty());
    EXPECT_EQ(MoneyManager::Instance()->CurrentMoney(), 200 - 2 * 60);
}

}  // namespace
}  // namespace br::test
