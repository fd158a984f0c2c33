// Every level the game ships, whatever the scene's lists hold: each builds headless, every item
// resolves, OnLevelLoad is raised, and its targets can be met from its cubes.
#include <gtest/gtest.h>

#include <set>

#include "game/collection/MaterialHelper.h"
#include "game/levels/LevelManager.h"
#include "game/levels/LevelReport.h"
#include "support/GameFixture.h"
#include "support/ShippedLevels.h"

namespace br::test {
namespace {

class ShippedLevelsTest : public GameFixture {};

TEST_F(ShippedLevelsTest, TheListPointsAtTemplatesAndThePoolIsNotEmpty) {
    LoadGame();
    LevelManager* lm = LevelManager::Instance();
    ASSERT_TRUE(lm);
    ASSERT_TRUE(lm->loadError().empty()) << lm->loadError();
    ASSERT_FALSE(lm->levelLists.empty());
    for (const LevelList& e : lm->levelLists) {
        ASSERT_GE(e.levelIndex, 0);
        ASSERT_LT(e.levelIndex, static_cast<int>(lm->levels.size())) << "list entry " << e.fakeIndex;
    }
    ASSERT_FALSE(lm->randomLevels.empty());
    // The cases below are made from the asset files when the tests are registered: they must
    // cover what the game itself reads.
    std::set<std::string> cases;
    for (const Shipped& s : ShippedLevels(BR_ASSET_DIR)) cases.insert(s.name);
    for (const LevelList& e : lm->levelLists) EXPECT_TRUE(cases.count(lm->levels[size_t(e.levelIndex)]));
    for (const std::string& r : lm->randomLevels) EXPECT_TRUE(cases.count(r)) << r;
}

// One case per level, in play order (the list's, then the random pool's), so they run side by side.
class EveryShippedLevel : public GameFixture, public ::testing::WithParamInterface<Shipped> {};

TEST_P(EveryShippedLevel, LoadsResolvesAndIsWinnableFromItsCubes) {
    const Shipped& level = GetParam();
    LoadGame();
    ASSERT_TRUE(MaterialHelper::Instance());
    const auto materials = MaterialHelper::Instance()->materials;
    const auto grey = MaterialHelper::Instance()->greyMaterial;
    ASSERT_FALSE(materials.empty());
    ASSERT_TRUE(grey);
    std::string error;
    auto s = LevelReport::Build(level.name, materials, grey, error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(s->loadEventRaised);
    EXPECT_TRUE(s->missingItems.empty()) << "first missing: " << s->missingItems.front();
    EXPECT_EQ(s->placedItems, s->fileItems);
    EXPECT_GT(s->objects, 0u);
    EXPECT_FALSE(s->targets.empty());
    EXPECT_GT(s->levelTime, 0.0f);
    EXPECT_TRUE(s->TargetsReachable()) << LevelReport::Format(level.level, *s);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryShippedLevel, ::testing::ValuesIn(ShippedLevels(BR_ASSET_DIR)),
                         [](const auto& info) { return ShippedName(info.param); });

TEST_F(ShippedLevelsTest, TheGameSceneLoadsTheFirstLevelAndOnePastTheList) {
    for (int stored : {0, 100000}) {
        SCOPED_TRACE(stored);
        Settings::SetInt("LevelIndex", stored);
        LoadGame();
        LevelManager* lm = LevelManager::Instance();
        ASSERT_TRUE(lm && lm->currentLevel) << (lm ? lm->loadError() : "no level manager");
        if (stored > 0) {
            EXPECT_NE(std::find(lm->randomLevels.begin(), lm->randomLevels.end(), lm->currentLevelTemplate()),
                      lm->randomLevels.end());
        }
        int loads = 0;
        lm->currentLevel->OnLevelLoad.Subscribe([&] { ++loads; });
        ASSERT_TRUE(lm->loadingScreen && lm->loadingScreen->activeSelf());
        for (int f = 0; f < 600 && loads == 0; ++f) step();
        EXPECT_EQ(loads, 1);
        EXPECT_FALSE(lm->loadingScreen->activeSelf());
        // The strip is built before the canvas is switched on: the numbers and colours must hold.
        const auto& slots = lm->levelParent->transform()->children();
        ASSERT_EQ(slots.size(), 5u);
        const int current = stored + 1;
        for (size_t i = 0; i < slots.size(); ++i) {
            GameObject* icon = slots[i]->gameObject();
            if (icon->name() == "EmptyObjet") continue;
            auto labels = icon->GetComponentsInChildren<Text>();
            ASSERT_GE(labels.size(), 2u);
            const int number = std::stoi(labels[1]->text());
            EXPECT_EQ(number, current - 2 + static_cast<int>(i)) << i;
            Image* image = labels[1]->gameObject()->GetComponentInParent<Image>();
            ASSERT_TRUE(image);
            EXPECT_EQ(image->color() == Color(0, 0, 0, 1), number != current) << i;
        }
        SingletonRegistry::ResetAll();
    }
}

}  // namespace
}  // namespace br::test
