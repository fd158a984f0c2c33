// Target counters: the bounce, the done mark and its way back, filling the panel from the level,
// the pop-in steps and the booster box.
#include <gtest/gtest.h>

#include "game/levels/Level.h"
#include "game/levels/LevelManager.h"
#include "HudRig.h"

namespace br::test {
namespace {

using TargetHud = HudFixture;

// The count goes 5, 4, 3 while animationFlag stays up from the first delivery. A bounce restarted
// at 0.1 s would peak at 0.35 s and end at 0.6 s, so the scale at 0.25 s and the rest after 0.5 s
// tell the two apart.
TEST_F(TargetHud, DeliveriesDuringABounceChangeTheNumberButStartNoNewBounce) {
    ItemUI* item = Counter(0);
    item->Init(sprites->GetColorTypeSprite(ColorType::RED), 5, ColorType::RED);
    item->DecreaseCount();
    EXPECT_TRUE(item->animationFlag);
    simulate(0.1f);
    item->DecreaseCount();
    EXPECT_EQ(item->countText->text(), "3");
    simulate(0.15f);  // 0.25 s: the top of the bounce
    EXPECT_NEAR(item->transform()->localScale().x, ItemUI::kBounceScale, 0.02f);
    // The first bounce ends at 0.5 s; one restarted by the second delivery would still be up.
    simulate(0.25f);
    // Two more frames carry the clock past the end of the bounce, because the scale is compared
    // exactly below.
    step(2);
    EXPECT_FALSE(item->animationFlag);
    EXPECT_EQ(item->transform()->localScale(), glm::vec3(1.0f));
    EXPECT_TRUE(ShowsNumber(item));
}

TEST_F(TargetHud, DoneMarkAtZeroAndTheNumberComesBackWhenATargetNeedsCubesAgain) {
    ItemUI* item = Counter(0);
    item->Init(nullptr, 1, ColorType::BLUE);
    item->DecreaseCount();
    // startCount holds what is still needed, not the first value: one delivery takes it from 1 to
    // 0.
    EXPECT_EQ(item->startCount, 0);
    EXPECT_FALSE(item->countText->gameObject()->activeSelf());
    EXPECT_TRUE(item->doneImage->gameObject()->activeSelf());
    // Longer than the 0.5 s bounce, so a raised animationFlag below could only come from the
    // surplus delivery.
    simulate(0.6f);

    // A delivery to a counter at 0 (a second cube that was already in flight): no bounce, still 0.
    item->DecreaseCount();
    EXPECT_EQ(item->startCount, 0);
    EXPECT_EQ(item->countText->text(), "0");
    EXPECT_FALSE(item->animationFlag);
    EXPECT_TRUE(item->showsDone());

    // A counted cube knocked off the ball: the target needs one again and shows it.
    item->IncreaseCount();
    // Counting up goes on from the held 0. Had the surplus delivery left the count at -1, this
    // would read 0.
    EXPECT_EQ(item->countText->text(), "1");
    EXPECT_TRUE(ShowsNumber(item));
    EXPECT_FALSE(item->animationFlag) << "counting up never bounces";
    item->IncreaseCount();
    EXPECT_EQ(item->countText->text(), "2");
    EXPECT_TRUE(ShowsNumber(item));
    // Both deliveries land in one frame, the second during the first one's bounce, and the mark
    // has to show without waiting for that bounce to end.
    item->DecreaseCount();
    item->DecreaseCount();
    EXPECT_TRUE(item->showsDone()) << "met again: the done mark is back";
}

TEST_F(TargetHud, OpeningFillsCountersFromTheLevelAndPopsThreeStepsEvenForOneTarget) {
    auto* lm = scene().CreateGameObject("LevelManager")->AddComponent<LevelManager>();
    GameObject* levelGo = scene().CreateGameObject("Level");
    levelGo->SetActive(false);  // only its targets are needed
    auto* level = levelGo->AddComponent<Level>();
    level->targetItems = {{ColorType::RED, 12}};
    // Set before the panel opens, because OpenPanel fills the counters at once from the level
    // manager's current level.
    lm->currentLevel = level;

    panel->OpenPanel();
    EXPECT_EQ(panel->currentLevel.Get(), level);
    EXPECT_TRUE(panel->inGameTopPanel->activeSelf());
    // The checks up to the first step() read the state OpenPanel sets itself: transparent, shifted
    // by kOffscreen, and all three counters at scale 0, the two hidden ones included.
    EXPECT_EQ(group->alpha(), 0.0f);
    EXPECT_EQ(panel->inGameTopPanel->transform()->localPosition(), glm::vec3(0, InGamePanel::kOffscreen, 0));
    ItemUI* red = Counter(0);
    EXPECT_TRUE(red->gameObject()->activeSelf());
    EXPECT_EQ(red->colorType, ColorType::RED);
    EXPECT_EQ(red->startCount, 12);
    EXPECT_EQ(red->countText->text(), "12");
    EXPECT_EQ(red->image->sprite(), sprites->GetColorTypeSprite(ColorType::RED));
    EXPECT_FALSE(Counter(1)->gameObject()->activeSelf());
    EXPECT_FALSE(Counter(2)->gameObject()->activeSelf());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Counter(i)->transform()->localScale(), glm::vec3(0.0f));
    EXPECT_FALSE(panel->activeBoosterPanel->gameObject()->activeSelf()) << "no booster armed";

    // The two frames put each later check just past a boundary: the finished step then reads
    // exactly 1 while the next counter has only begun to grow.
    step(2);
    simulate(0.3f);
    EXPECT_EQ(group->alpha(), 1.0f);
    EXPECT_EQ(panel->inGameTopPanel->transform()->localPosition(), glm::vec3(0.0f));
    simulate(0.15f);
    EXPECT_EQ(red->transform()->localScale(), glm::vec3(1.0f));
    EXPECT_LT(Counter(1)->transform()->localScale().x, 0.9f);
    // The unused counters still take their step each (unseen): the sequence runs 0.3 + 3 x 0.15 s.
    simulate(0.15f);
    EXPECT_EQ(Counter(1)->transform()->localScale(), glm::vec3(1.0f));
    EXPECT_LT(Counter(2)->transform()->localScale().x, 0.9f);
    simulate(0.15f);
    EXPECT_EQ(Counter(2)->transform()->localScale(), glm::vec3(1.0f));
    // The pop changes the scale alone. An unused counter reaches full size and still stays
    // inactive.
    EXPECT_FALSE(Counter(2)->gameObject()->activeSelf());
}

TEST_F(TargetHud, ColourLookupsTakeTheFirstCounterOfThatColour) {
    // Counters are filled in list order, RED into 0 and MULTI into 1. The calls below then take
    // MULTI from 2 to 1 and RED from 3 to 4.
    panel->ShowTargets({{ColorType::RED, 3}, {ColorType::MULTI, 2}});
    EXPECT_EQ(panel->GetItemTransform(ColorType::RED), Counter(0)->transform());
    EXPECT_EQ(panel->GetItemTransform(ColorType::MULTI), Counter(1)->transform());
    EXPECT_EQ(panel->GetItemTransform(ColorType::GREEN), nullptr);
    panel->DecreaseCube(ColorType::MULTI);
    panel->IncreaseCube(ColorType::RED);
    panel->DecreaseCube(ColorType::GREEN);  // no counter: nothing happens
    EXPECT_EQ(Counter(0)->countText->text(), "4");
    EXPECT_EQ(Counter(1)->countText->text(), "1");
}

// Counter i of n stands at (i - (n - 1) / 2) x spacing: with 280, two counters give -140 and 140,
// three give -280, 0 and 280.
TEST_F(TargetHud, CountersInUseAreCentredInTheirRow) {
    panel->counterSpacing = 280.0f;
    // One colour repeated is enough, as the places depend on how many targets there are and not on
    // their colours.
    const TargetItem t{ColorType::GREEN, 5};
    struct Case {
        std::vector<TargetItem> targets;
        std::vector<float> x;
    } cases[] = {
        {{t}, {0}},
        {{t, t}, {-140, 140}},
        {{t, t, t}, {-280, 0, 280}},
    };
    // The cases share one panel, so each call has to place the counters afresh. Offsets added to
    // the last layout would show in the second case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets.size());
        panel->ShowTargets(c.targets);
        for (size_t i = 0; i < c.x.size(); ++i) {
            auto* rt = Counter(static_cast<int>(i))->GetComponent<RectTransform>();
            EXPECT_FLOAT_EQ(rt->anchoredPosition().x, c.x[i]);
            EXPECT_FLOAT_EQ(rt->anchoredPosition().y, -200.0f) << "the row keeps its height";
        }
    }
}

// Each filled slot adds 120 to the height, up to two: three armed boosters still give 240.
TEST_F(TargetHud, BoosterBoxGrowsWithTheArmedBoosters) {
    const SpritePtr time = Sprite::Load("Sprites/BoosterTime"), size = Sprite::Load("Sprites/BoosterSize");
    struct Case {
        std::vector<SpritePtr> armed;
        bool box;
        float height;
        int slots;
    } cases[] = {
        {{}, false, 0, 0},
        {{size}, true, 120, 1},
        {{time, size}, true, 240, 2},
        {{time, time, size}, true, 240, 2},  // the box has two slots
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.armed.size());
        panel->ShowBoosters(c.armed);
        RectTransform* box = panel->activeBoosterPanel.Get();
        EXPECT_EQ(box->gameObject()->activeSelf(), c.box);
        // The size is only checked while the box shows; with nothing armed it is hidden and its
        // height does not matter.
        if (c.box) {
            EXPECT_EQ(box->size(), glm::vec2(100, c.height));
        }
        for (int i = 0; i < 2; ++i) {
            Image* slot = panel->boosterImages[static_cast<size_t>(i)].Get();
            EXPECT_EQ(slot->gameObject()->activeSelf(), i < c.slots);
            if (i < c.slots) {
                // Slots follow the order of the list from its front. With time, time and size
                // armed, both slots show time and size gets none.
                EXPECT_EQ(slot->sprite(), c.armed[static_cast<size_t>(i)]);
            }
        }
    }
}

TEST_F(TargetHud, ClosingSlidesDownAndHidesThePanel) {
    panel->OpenPanel();
    // Opening takes 0.3 + 3 x 0.15 = 0.75 s, so the close starts from a panel at rest.
    simulate(1.0f);
    panel->ClosePanel();
    simulate(0.3f);
    step(2);
    EXPECT_FALSE(panel->inGameTopPanel->activeSelf());
    EXPECT_EQ(group->alpha(), 0.0f);
    // The panel leaves on the opposite side from where it enters: opening starts at +kOffscreen,
    // closing ends at -kOffscreen.
    EXPECT_EQ(panel->inGameTopPanel->transform()->localPosition(), glm::vec3(0, -InGamePanel::kOffscreen, 0));
}

}  // namespace
}  // namespace br::test
