// Flying collect icons: the cap of 11, release every 0.04 s in request order, orders dropped at
// the end of play, a pool that runs dry, two icons for a target of one, the flight itself, and
// the label pool.
#include <gtest/gtest.h>

#include <vector>

#include "HudRig.h"

namespace br::test {
namespace {

using Status = GameManager::GameStatus;
using FlyingIcons = HudFixture;

// Each callback writes down its request's number, so the list shows both which deliveries were
// booked and in what order. A request beyond the eleven that may wait is booked on the spot and
// gets no icon.
TEST_F(FlyingIcons, TwelfthRequestBooksAtOnceAndElevenFlyApartInRequestOrder) {
    panel->ShowTargets({{ColorType::RED, 20}});
    Transform* red = panel->GetItemTransform(ColorType::RED);
    std::vector<int> booked;
    for (int i = 0; i < 12; ++i) {
        tc->SpawnText(red, ColorType::RED, [&booked, i] { booked.push_back(i); });
        if (i < 11) {
            EXPECT_TRUE(booked.empty()) << "request " << i << " is queued";
        }
    }
    EXPECT_EQ(booked, std::vector<int>{11}) << "the 12th ran inside SpawnText";
    // The twelfth request did not raise the count, which covers only queued or flying orders.
    EXPECT_EQ(tc->currentCount, 11);
    EXPECT_EQ(tc->spawnOrders.size(), 11u);

    StartPlay();
    EXPECT_TRUE(tc->spawning());
    std::vector<double> starts;  // game time at which each icon appeared
    int shown = 0;
    for (int f = 0; f < 120; ++f) {
        step();
        // The one taken off is request 11, booked before play began. A landed icon leaves the
        // active ones but joins the booked ones, so the sum never drops when an icon lands.
        const int now = ActiveIcons() + static_cast<int>(booked.size()) - 1;  // icons out or landed
        ASSERT_LE(now - shown, 1) << "two icons in one frame";
        if (now > shown) starts.push_back(Time::time);
        shown = now;
    }
    ASSERT_EQ(starts.size(), 11u);
    // The small allowance is for rounding in the summed frame times.
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], TextController::kSpawnInterval - 1e-4);
    // Ten red icons: the eleventh order comes up at 0.55 s while all ten are still out, so it
    // books without one before the first icon lands.
    EXPECT_EQ(booked, (std::vector<int>{11, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(tc->currentCount, 0);
    EXPECT_EQ(ActiveIcons(), 0) << "every icon went back to its pool";

    // Room again: a new request is queued, not booked at once.
    tc->SpawnText(red, ColorType::RED, [&booked] { booked.push_back(12); });
    EXPECT_EQ(booked.size(), 12u);
}

TEST_F(FlyingIcons, EndOfPlayFliesTheFirstQueuedOrderAndDropsTheRest) {
    Transform* target = Counter(0)->transform();
    for (Status end : {Status::SUCCESS, Status::FAIL}) {
        SCOPED_TRACE(GameManager::StatusName(end));
        // The pass before leaves four orders and a count of 4 behind, so status, queue and count
        // are reset by hand before the next one.
        gm->gameStatus = Status::PLAY;
        tc->spawnOrders.clear();
        tc->currentCount = 0;
        std::vector<int> booked;
        for (int i = 0; i < 5; ++i) tc->SpawnText(target, ColorType::GREEN, [&booked, i] { booked.push_back(i); });
        StartPlay();
        gm->gameStatus = end;  // the level ends before the first release
        // Long enough for all five orders to be released and land, had the release routine gone
        // on.
        simulate(2.0f);
        EXPECT_FALSE(tc->spawning());
        EXPECT_EQ(booked, std::vector<int>{0}) << "the routine's last step still flew one";
        EXPECT_EQ(tc->spawnOrders.size(), 4u);
        EXPECT_EQ(tc->currentCount, 4) << "dropped orders stay counted";
    }
}

// A second controller on the same canvas has its own small pools and queue but shares the
// templates and icon parent. The fixture's controller hears the same game start, with nothing
// queued.
TEST_F(FlyingIcons, PoolOfThreeWithFiveOrdersBooksTheLastTwoWhenTheyComeUp) {
    GameObject* go = scene().CreateGameObject("SmallPool", canvas->transform());
    auto* small = go->AddComponent<TextController>();
    small->imageTemplate = tc->imageTemplate;
    small->plusOneTemplate = tc->plusOneTemplate;
    small->poolCount = 3;
    small->imageParent = tc->imageParent;
    // The pools are made in this frame from poolCount, so that must be set before it: eight
    // colours with three icons each.
    step();
    ASSERT_EQ(small->imageContainer.size(), 8u);
    ASSERT_EQ(small->imageContainer[0].images.size(), 3u);

    std::vector<int> booked;
    for (int i = 0; i < 5; ++i) small->SpawnText(Counter(0)->transform(), ColorType::PURPLE, [&booked, i] { booked.push_back(i); });
    EXPECT_TRUE(booked.empty());
    StartPlay();
    simulate(0.3f);  // five releases, none of the three icons has landed yet
    // Orders 0 to 2 took the three icons. Orders 3 and 4 found none free and were booked when
    // their turn came, ahead of the ones still flying.
    EXPECT_EQ(booked, (std::vector<int>{3, 4}));
    simulate(1.0f);
    EXPECT_EQ(booked, (std::vector<int>{3, 4, 0, 1, 2}));
    EXPECT_EQ(small->currentCount, 0);
}

TEST_F(FlyingIcons, TwoIconsInFlightForATargetOfOneEndAtZeroWithOneBounce) {
    panel->ShowTargets({{ColorType::RED, 1}});
    ItemUI* red = Counter(0);
    int bounces = 0;
    auto deliver = [&] {
        // Must be evaluated before DecreaseCube changes the count. The first landing finds 1 left
        // and counts as a bounce; the second finds 0 and does not.
        if (!red->animationFlag && red->startCount > 0) ++bounces;
        panel->DecreaseCube(ColorType::RED);
    };
    tc->SpawnText(panel->GetItemTransform(ColorType::RED), ColorType::RED, deliver);
    tc->SpawnText(panel->GetItemTransform(ColorType::RED), ColorType::RED, deliver);
    StartPlay();
    // Both icons have been released but neither has finished its flight; after the next 0.4 s both
    // have.
    simulate(0.4f);
    EXPECT_EQ(red->startCount, 1) << "nothing is booked before an icon lands";
    simulate(0.4f);
    EXPECT_EQ(red->startCount, 0);
    EXPECT_EQ(red->countText->text(), "0");
    EXPECT_TRUE(red->showsDone());
    EXPECT_EQ(bounces, 1);
    simulate(0.5f);
    EXPECT_EQ(red->transform()->localScale(), glm::vec3(1.0f));
}

TEST_F(FlyingIcons, IconRisesFromBelowItsCounterFadesInAndShrinksIntoIt) {
    panel->ShowTargets({{ColorType::YELLOW, 4}});
    Transform* target = panel->GetItemTransform(ColorType::YELLOW);
    const glm::vec3 p = target->position();
    ASSERT_GT(p.y, 1500.0f) << "the counter stands at the top of the screen";
    bool landed = false;
    tc->SpawnText(target, ColorType::YELLOW, [&landed] { landed = true; });
    StartPlay();
    Transform* icon = nullptr;
    // Steps until an icon of the yellow pool becomes active, so the checks below see it right
    // after its release. The time limit stops the loop if none ever appears.
    while (!icon) {
        step();
        for (auto& c : tc->imageContainer)
            if (c.colorType == ColorType::YELLOW)
                for (auto& i : c.images)
                    if (i->activeSelf()) icon = i->transform();
        ASSERT_LT(Time::time, 1.0);
    }
    // One frame of 30 into the flight: still next to where it started.
    const glm::vec3 first = icon->position();
    const float reach = 2.0f / 30.0f;
    EXPECT_GE(first.y, p.y * TextController::kStartHeight - 1.0f);
    // Allows up to two of the flight's 30 frames of a rise over a quarter of the counter's height.
    // For a counter at 1600 that is 1600 x 0.25 x 2 / 30, about 27 units, plus one for rounding.
    EXPECT_LE(first.y, p.y * TextController::kStartHeight + p.y * 0.25f * reach + 1.0f);
    // The start is somewhere between half and one and a half times the counter's x, so only a
    // range can be checked, widened by 50 units on both sides.
    EXPECT_GE(first.x, std::min(p.x * 0.5f, p.x) - 50.0f);
    EXPECT_LE(first.x, std::max(p.x * 1.5f, p.x) + 50.0f);
    Image* image = icon->gameObject()->GetComponent<Image>();
    EXPECT_LT(image->alpha(), 0.1f);
    EXPECT_EQ(image->sprite(), sprites->GetColorTypeSprite(ColorType::YELLOW));

    // The icon has reached the counter at full opacity but is not booked yet: it still has to
    // shrink, which the next 0.1 s completes.
    simulate(0.5f);
    EXPECT_FALSE(landed);
    EXPECT_NEAR(glm::distance(icon->position(), p), 0.0f, 1e-3f);
    EXPECT_NEAR(image->alpha(), 1.0f, 1e-5f);
    simulate(0.1f);
    EXPECT_TRUE(landed);
    EXPECT_EQ(icon->localScale(), glm::vec3(0.0f));
    EXPECT_FALSE(icon->gameObject()->activeSelf());
}

// A label counts as free once its object is inactive. No frame runs here, so the eleven taken stay
// active, and the eleventh request has to enlarge the pool of ten.
TEST_F(FlyingIcons, LabelPoolGrowsPastTenAndReusesFreeLabels) {
    ASSERT_EQ(tc->plusOneContainer.size(), 10u);
    std::vector<Transform*> out;
    for (int i = 0; i < 11; ++i) out.push_back(tc->GetPlusOneTransform());
    EXPECT_EQ(tc->plusOneContainer.size(), 11u);
    for (Transform* t : out) EXPECT_TRUE(t->gameObject()->activeSelf());
    out[4]->gameObject()->SetActive(false);
    // The label just switched off is handed out again, so the pool stays at eleven.
    EXPECT_EQ(tc->GetPlusOneTransform(), out[4]);
    EXPECT_EQ(tc->plusOneContainer.size(), 11u);
}

}  // namespace
}  // namespace br::test
