// Size levels and growth: the size table, the level calculation and its events, the growth
// routine's timing, the start of play with and without the size booster, and the end of play.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/services/Haptics.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/hud/ReactionTextManager.h"
#include "game/levels/LevelManager.h"
#include "tests/game/collection/GrowthFixture.h"

namespace br::test {
namespace {

// Drives CollectableController through SetInsideCubeCount, game start, the size booster and the
// end of play, and checks level, diameter and lock together with the order of the events.
// GrowthFixture's subscribers write those events into trace, ratios and diameterEvents, which
// tests clear just before the step they examine. SetUp builds the ball and runs one frame, so the
// start step's events are already recorded when a test begins. StartPlay starts the game and
// empties the records; tests that examine the start itself call the controller directly. A level
// change takes effect at once, while the diameter follows over simulated time.
class GrowthTest : public GrowthFixture {
protected:
    void SetUp() override {
        GrowthFixture::SetUp();
        MakeBall({{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}});
    }
    int LevelUps() const {
        int n = 0;
        // rfind with position 0 only tests the prefix, so entries of any level and either flag
        // count.
        for (auto& t : trace) n += t.rfind("LevelUp", 0) == 0;
        return n;
    }
};

TEST_F(GrowthTest, CountsMapToLevelsAndRatiosAtTheRangeBounds) {
    struct Case {
        int before, count;
        int level;
        float ratio;
        bool ratioRaised;
    };
    // A range includes its lower bound and excludes its upper one. The ratio is the progress
    // through it: 199 lies in 50 to 200, giving (199 - 50) / 150.
    const Case cases[] = {
        {0, 0, 1, 0.0f, true},
        {0, 49, 1, 0.98f, true},
        {0, 50, 2, 0.0f, true},
        {0, 199, 2, 149.0f / 150.0f, true},
        {0, 200, 3, 0.0f, true},
        {0, 1750, 5, 0.0f, true},
        {0, 49999, 9, 24999.0f / 25000.0f, true},
        {0, 99999, 10, 49999.0f / 50000.0f, true},
        // Outside every range: the last level and ratio stay, and no ratio is raised.
        {99999, 100000, 10, 49999.0f / 50000.0f, false},
        {99999, 250000, 10, 49999.0f / 50000.0f, false},
        {60, -1, 2, 10.0f / 150.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.count);
        // Sets the level and ratio that an out-of-range count must leave alone: 60 gives level 2
        // and 10 / 150, and -1 keeps both.
        controller->SetInsideCubeCount(c.before);
        ratios.clear();
        diameterEvents.clear();
        controller->SetInsideCubeCount(c.count);
        EXPECT_EQ(controller->currentLevel, static_cast<float>(c.level));
        EXPECT_FLOAT_EQ(controller->nextLevelRatio, c.ratio);
        EXPECT_EQ(ratios.size(), c.ratioRaised ? 1u : 0u);
        // The diameter event follows every assignment, in range or not.
        EXPECT_EQ(diameterEvents.size(), 1u);
    }
}

TEST_F(GrowthTest, TheTableHasTenLevelsWithTheirDiameters) {
    const float diameters[] = {0.75f, 0.95f, 1.15f, 1.35f, 1.65f, 2.0f, 2.25f, 3.0f, 3.5f, 4.0f};
    ASSERT_EQ(controller->levels->size(), 10u);
    int lower = 0;
    for (int k = 1; k <= 10; ++k) {
        // Each range begins where the one before ends, so no count between 0 and 99,999 falls into
        // a gap.
        EXPECT_EQ(controller->levels->at(k).first, lower);
        lower = controller->levels->at(k).second;
        EXPECT_FLOAT_EQ(controller->levelRadius->at(k), diameters[k - 1]);
    }
    EXPECT_EQ(lower, 100000);
    // The hull scale per level.
    const float scales[] = {0.18f, 0.18f, 0.184f, 0.216f, 0.264f, 0.32f, 0.36f, 0.48f, 0.54f, 0.54f};
    for (int k = 1; k <= 10; ++k) EXPECT_NEAR(controller->CubeScale(static_cast<float>(k)), scales[k - 1], 5e-4f) << k;
}

TEST_F(GrowthTest, StartRaisesRatioAndDiameterBeforeAnyLevelUp) {
    // MakeBall's first frame ran the start step.
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], "Ratio");
    EXPECT_EQ(trace[1], "Diameter");
    EXPECT_EQ(LevelUps(), 0);
    EXPECT_FLOAT_EQ(ratios[0], 0.0f);
    EXPECT_TRUE(controller->calculatePhysicsLock);

    controller->OnGameStart();
    EXPECT_FALSE(controller->calculatePhysicsLock);
    // Count 0 (ratio, diameter), then LevelUp(1, false), then the level-1 diameter.
    const std::vector<std::string> expected = {"Ratio", "Diameter", "Ratio", "Diameter", "LevelUp(1,false)", "Diameter"};
    // The trace was not cleared, so the first two entries come from the start step and the other
    // four from OnGameStart.
    EXPECT_EQ(trace, expected);
    EXPECT_FLOAT_EQ(controller->diameter, 0.75f);
    // Level 1 uses a quarter of the diameter: 0.75 * 0.25 = 0.1875.
    EXPECT_FLOAT_EQ(controller->magnetRadiusOffset, 0.75f * 0.25f);
    EXPECT_FLOAT_EQ(solid->radius, 0.5f);
}

TEST_F(GrowthTest, AJumpOverLevelsRaisesOneLevelUpWithOneHapticAndOneGrowth) {
    StartPlay();
    controller->SetInsideCubeCount(40);
    const int haptics = Haptics::PlayedCount();
    int hapticsAtLevelUp = -1;
    // Records the haptic count at the moment of the event, which is what proves the order of the
    // two.
    controller->LevelUp.Subscribe([&](float, bool) { hapticsAtLevelUp = Haptics::PlayedCount(); });
    trace.clear();
    // From 40 (level 1) to 210 (level 3), passing level 2 without an event of its own.
    controller->SetInsideCubeCount(210);
    EXPECT_EQ(LevelUps(), 1);
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "LevelUp(3,true)") != trace.end(), true);
    // Haptic first, then the event; the diameter event comes last and still reports the old size.
    EXPECT_EQ(hapticsAtLevelUp, haptics + 1);
    EXPECT_EQ(Haptics::PlayedCount(), haptics + 1);
    EXPECT_EQ(trace.back(), "Diameter");
    EXPECT_FLOAT_EQ(diameterEvents.back(), 0.75f);
    // The offset already uses level 3's factor 0.4 but still the old diameter, giving 0.3 until
    // the growth runs.
    EXPECT_FLOAT_EQ(controller->magnetRadiusOffset, 0.75f * 0.4f);
    simulate(1.0f);
    EXPECT_FLOAT_EQ(controller->diameter, 1.15f);
}

TEST_F(GrowthTest, ALevelUpCheersWithOneOfItsTextsInYellowAndALevelDownDoesNot) {
    auto* manager = scene().CreateGameObject("Reactions")->AddComponent<ReactionTextManager>();
    manager->reactionText = scene().CreateGameObject("Label", manager->transform())->AddComponent<Text>();
    controller->reactionTextManager = manager;
    controller->reactionTexts = {"WOW!", "YES!"};
    StartPlay();
    step();
    controller->SetInsideCubeCount(210);
    const Text& label = *manager->reactionText;
    ASSERT_TRUE(label.gameObject()->activeSelf());
    // Either text may be picked, so both are accepted.
    EXPECT_TRUE(label.text() == "WOW!" || label.text() == "YES!") << label.text();
    EXPECT_FLOAT_EQ(label.color().r, 1.0f);
    EXPECT_FLOAT_EQ(label.color().g, 235.0f / 255.0f);
    EXPECT_FLOAT_EQ(label.color().b, 4.0f / 255.0f);
    simulate(1.0f);
    EXPECT_FALSE(label.gameObject()->activeSelf());
    // 60 lies in level 2, one below the level reached at 210, so the label must stay hidden.
    controller->SetInsideCubeCount(60);
    EXPECT_FALSE(label.gameObject()->activeSelf()) << "no cheer for a smaller ball";
}

TEST_F(GrowthTest, GrowthWaitsTwoTenthsThenTweensTheDiameterForHalfASecond) {
    StartPlay();
    controller->SetInsideCubeCount(50);
    EXPECT_TRUE(controller->calculatePhysicsLock);
    diameterEvents.clear();
    // 0.2 s of waiting (the twelfth frame ends it): the diameter has not moved.
    step(11);
    EXPECT_FLOAT_EQ(controller->diameter, 0.75f);
    step(2);
    EXPECT_GT(controller->diameter, 0.75f);
    EXPECT_LT(controller->diameter, 0.95f);
    // 39 frames in all, about 0.65 s: the tween is nearly done and the lock must still hold.
    step(26);
    EXPECT_LT(controller->diameter, 0.95f);
    EXPECT_TRUE(controller->calculatePhysicsLock);
    // 0.7 s after the level-up the ball has its new size and the lock is off.
    step(3);
    EXPECT_FLOAT_EQ(controller->diameter, 0.95f);
    EXPECT_FALSE(controller->calculatePhysicsLock);
    // The tween applies the size to the colliders but raises no diameter event.
    EXPECT_TRUE(diameterEvents.empty());
    // The collider scales with the diameter from 0.5 at 0.75, so 0.95 gives about 0.633.
    EXPECT_FLOAT_EQ(solid->radius, 0.95f * 0.5f / 0.75f);
    // The next assignment is the first to report the new size to subscribers.
    controller->SetInsideCubeCount(51);
    ASSERT_EQ(diameterEvents.size(), 1u);
    EXPECT_FLOAT_EQ(diameterEvents[0], 0.95f);
}

TEST_F(GrowthTest, LosingCubesShrinksTheBallWithoutALevelUp) {
    StartPlay();
    controller->SetInsideCubeCount(210);
    simulate(1.0f);
    trace.clear();
    // 100 lies in 50 to 200, so the level falls from 3 to 2; a shrink takes the same lock as a
    // growth.
    controller->SetInsideCubeCount(100);
    EXPECT_EQ(LevelUps(), 0);
    EXPECT_EQ(controller->currentLevel, 2.0f);
    EXPECT_TRUE(controller->calculatePhysicsLock);
    simulate(1.0f);
    EXPECT_FLOAT_EQ(controller->diameter, 0.95f);
    EXPECT_FALSE(controller->calculatePhysicsLock);
}

TEST_F(GrowthTest, TheSizeBoosterPumpsTo1001AtLevelTwoAndTheNextCubeJumpsToFour) {
    // Cleared by hand, because StartPlay would run the ordinary game start.
    trace.clear();
    ratios.clear();
    diameterEvents.clear();
    controller->StartSizeBooster();
    step(2);
    EXPECT_EQ(LevelUps(), 0);
    // Raw writes: no ratio events while the count climbs.
    EXPECT_TRUE(ratios.empty());
    EXPECT_FLOAT_EQ(controller->diameter, 0.95f);
    simulate(0.6f);
    EXPECT_EQ(controller->InsideCubeCount(), 1001);
    // 1001 lies in level 4's range, but the raw writes skip the level calculation, so level 2
    // stays.
    EXPECT_EQ(controller->currentLevel, 2.0f);
    EXPECT_EQ(trace.back(), "LevelUp(2,false)");
    EXPECT_EQ(LevelUps(), 1);
    EXPECT_FLOAT_EQ(mesh->transform()->localScale().x, 1.15f);
    // Level 2 uses the factor 0.15: 0.95 * 0.15 = 0.1425.
    EXPECT_FLOAT_EQ(controller->magnetRadiusOffset, 0.95f * 0.15f);
    for (float d : diameterEvents) EXPECT_FLOAT_EQ(d, 0.95f);

    // One ordinary assignment runs the level calculation on 1002 and so jumps straight from 2 to
    // 4.
    controller->SetInsideCubeCount(controller->InsideCubeCount() + 1);
    // Second from the end, because the diameter event follows each assignment.
    EXPECT_EQ(trace[trace.size() - 2], "LevelUp(4,true)");
    EXPECT_EQ(controller->currentLevel, 4.0f);
}

TEST_F(GrowthTest, AnArmedSizeBoosterTurnsTheGameStartIntoTheBoosterStart) {
    Booster size;
    size.boosterType = BoosterType::SIZE;
    // The booster must be in place before OnGameStart, which chooses the kind of start.
    LevelManager::Instance()->AddBooster(size);
    controller->OnGameStart();
    simulate(0.6f);
    EXPECT_EQ(controller->InsideCubeCount(), 1001);
    EXPECT_EQ(controller->currentLevel, 2.0f);
    EXPECT_EQ(trace.back(), "LevelUp(2,false)");
    // Counted over the whole trace, so the ordinary level 1 start must not have run even briefly.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "LevelUp(1,false)"), 0);
}

TEST_F(GrowthTest, SuccessOrFailureLocksAndStopsTheController) {
    for (bool success : {false, true}) {
        SCOPED_TRACE(success);
        // The first round leaves the controller disabled, so the second has to switch it on again
        // before starting play.
        controller->SetEnabled(true);
        StartPlay();
        ASSERT_FALSE(controller->calculatePhysicsLock);
        GameManager* gm = GameManager::Instance();
        (success ? gm->OnGameSuccess : gm->OnGameFail).Invoke();
        EXPECT_TRUE(controller->calculatePhysicsLock);
        EXPECT_FALSE(controller->enabled());
    }
}

TEST_F(GrowthTest, SpaceStartsASizeUpAndTheCountIsReportedEverySecond) {
    StartPlay();
    events.clear();
    GameManager::debugControls = true;
    Input::KeyDown(Key::Space);
    step();
    // Releases the key after one frame, so the simulated seconds below do not see it held.
    Input::Reset();
    EXPECT_TRUE(controller->calculatePhysicsLock);
    controller->SetInsideCubeCount(60);
    // Long enough for two reports one second apart and for the growth's 0.7 s, but too short for a
    // third report.
    simulate(2.05f);
    EXPECT_FALSE(controller->calculatePhysicsLock);
    int reports = 0, levels = 0;
    for (auto& e : events) {
        if (e.contains("ballCubes")) {
            ++reports;
            EXPECT_EQ(e["ballCubes"], 60);
        }
        if (e.contains("sizeLevel")) {
            ++levels;
            EXPECT_EQ(e["sizeLevel"], 2);
        }
    }
    EXPECT_EQ(reports, 2);
    // The key press and the count of 60 together produce a single level entry, for level 2.
    EXPECT_EQ(levels, 1);
}

}  // namespace
}  // namespace br::test
