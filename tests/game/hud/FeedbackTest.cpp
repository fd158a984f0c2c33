// The size ring, the reaction text and the level-up burst: the ring's radius from the diameter
// and its arc from the ratio, following the ball and shown only in play; a reaction's wait, glide
// and fade, and one restarted while it runs; the burst's size per level and no burst for a level
// the ball did not grow into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Disc.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/collection/CollectableController.h"
#include "game/core/GameManager.h"
#include "game/hud/LevelUpParticle.h"
#include "game/hud/ProgressBarController.h"
#include "game/hud/ReactionTextManager.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

// A ring with three disc layers beside a ball that can grow. The tests either call the ring's
// handlers directly or go through the ball and the game manager, whose events the ring listens to.
class ProgressRing : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        gm = scene().CreateGameObject("GameManager")->AddComponent<GameManager>();
        ball = scene().CreateGameObject("Ball");
        ball->transform()->SetPosition({2, 1, 3});
        growth = ball->AddComponent<CollectableController>();
        // If the ring existed before this frame it would hear the first announcement, and its
        // diameter would no longer be 0 when a test begins.
        step();  // the controller's start: count 0 announced before the ring listens
        GameObject* ringGo = scene().CreateGameObject("Ring");
        ring = ringGo->AddComponent<ProgressBarController>();
        ring->ball = ball;
        ring->minDiskRadius = 0.5f;
        ring->maskDiskRadius = 1.5f;
        for (int i = 0; i < 3; ++i) {
            auto* disc = scene().CreateGameObject("Disc" + std::to_string(i), ringGo->transform())->AddComponent<Disc>();
            // An arc of one radian is given to all layers as a marker. It differs from the empty
            // arc, so a test can tell a layer that was left alone from one that was set.
            disc->SetArc(ProgressBarController::kArcEmpty, ProgressBarController::kArcEmpty + 1.0f);
            ring->discs.emplace_back(disc);
        }
        // The ring gets its ball, radii and discs before this frame, in which it starts, hides its
        // discs and takes its place at the ball.
        step();
    }
    // Shown and Hidden are not opposites: when only some layers are active both return false, so a
    // half-switched ring fails whichever is expected.
    bool Shown() const {
        for (auto& d : ring->discs)
            if (!d->gameObject()->activeSelf()) return false;
        return true;
    }
    bool Hidden() const {
        for (auto& d : ring->discs)
            if (d->gameObject()->activeSelf()) return false;
        return true;
    }

    GameManager* gm = nullptr;
    GameObject* ball = nullptr;
    CollectableController* growth = nullptr;
    ProgressBarController* ring = nullptr;
};

TEST_F(ProgressRing, RadiusFollowsTheDiameterBetweenTheMinimumAndTheMaskRadius) {
    struct Case {
        float diameter, radius;
    } cases[] = {{0.5f, 0.5f}, {0.75f, 0.5f}, {1.75f, 1.0f}, {2.75f, 1.5f}, {4.0f, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diameter);
        ring->OnChangeDiameter(c.diameter);
        for (auto& d : ring->discs) EXPECT_FLOAT_EQ(d->radius, c.radius);
        // The ring keeps the diameter as announced, not the clamped one.
        EXPECT_FLOAT_EQ(ring->diameter, c.diameter);
    }
}

// The arc starts at 3.455 rad and is 2.514 rad long when full, so half progress ends at 3.455 +
// 1.257 = 4.712. Ratios below 0 or above 1 stop at the ends.
TEST_F(ProgressRing, ProgressArcEndsAtTheRatioClampedAndOnlyOnDiscTwo) {
    struct Case {
        float ratio, end;
    } cases[] = {{-0.3f, 3.455f}, {0.0f, 3.455f}, {0.5f, 4.712f}, {1.0f, 5.969f}, {1.2f, 5.969f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        ring->OnChangeNextLevelRatio(c.ratio);
        EXPECT_NEAR(ring->discs[2]->arcEnd, c.end, 1e-3f);
        EXPECT_FLOAT_EQ(ring->discs[0]->arcEnd, ProgressBarController::kArcEmpty + 1.0f) << "the other layers keep their arc";
    }
    // An empty arc draws nothing; a fuller one draws more.
    ring->OnChangeNextLevelRatio(0.0f);
    EXPECT_TRUE(ring->discs[2]->mesh()->indices.empty());
    ring->OnChangeNextLevelRatio(0.25f);
    // Index counts stand for the drawn area. The quarter arc must have some of its own, as
    // otherwise the comparison with three quarters would say little.
    const size_t quarter = ring->discs[2]->mesh()->indices.size();
    ring->OnChangeNextLevelRatio(0.75f);
    EXPECT_GT(quarter, 0u);
    EXPECT_GT(ring->discs[2]->mesh()->indices.size(), quarter);
}

TEST_F(ProgressRing, TheBallsGrowthEventsDriveTheRingWhichFollowsTheBallsBottom) {
    // Nothing announced yet: 0.05 above the ball's centre.
    EXPECT_FLOAT_EQ(ring->diameter, 0.0f);
    // The height is the ball's centre minus half the announced diameter plus 0.05, here 1 - 0 +
    // 0.05.
    EXPECT_NEAR(ring->transform()->position().y, 1.05f, 1e-5f);

    // The arc and diameter are read without a frame in between, so the ring must react inside this
    // call through the controller's events.
    growth->SetInsideCubeCount(25);  // level 1, half way; the diameter is still 0.75
    EXPECT_NEAR(ring->discs[2]->arcEnd, 3.455f + 0.5f * 2.514f, 1e-4f);
    EXPECT_FLOAT_EQ(ring->diameter, 0.75f);
    ball->transform()->SetPosition({-4, 2, 7});
    // Following the ball happens once per frame, so the new position is only visible after a step.
    // Height: 2 - 0.75 / 2 + 0.05 = 1.675.
    step();
    const glm::vec3 at = ring->transform()->position();
    EXPECT_NEAR(at.x, -4.0f, 1e-5f);
    EXPECT_NEAR(at.z, 7.0f, 1e-5f);
    EXPECT_NEAR(at.y, 2.0f - 0.375f + 0.05f, 1e-5f);
}

TEST_F(ProgressRing, ShownOnlyWhilePlaying) {
    EXPECT_TRUE(Hidden()) << "hidden before the game starts";
    gm->OnGameStart();
    EXPECT_TRUE(Shown());
    gm->OnGameSuccess();
    EXPECT_TRUE(Hidden());
    // Shown again first, so that the failure has something to hide.
    gm->OnGameStart();
    gm->OnGameFail();
    EXPECT_TRUE(Hidden());
}

// A canvas with a label and two markers 300 units apart in height, between which a reaction
// glides. The tests read only the label's state and advance time by simulate().
class Reaction : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        GameObject* canvas = scene().CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>();
        auto node = [&](const std::string& name, glm::vec3 at) {
            GameObject* go = scene().CreateGameObject(name, canvas->transform());
            go->AddComponent<RectTransform>();
            go->transform()->SetPosition(at);
            return go;
        };
        start = node("Start", {540, 1200, 0});
        end = node("End", {540, 1500, 0});
        // The label is parked away from both markers, so finding it at 1200 proves that the
        // reaction moved it there.
        GameObject* labelGo = node("Label", {0, 0, 0});
        label = labelGo->AddComponent<Text>();
        manager = canvas->AddComponent<ReactionTextManager>();
        manager->reactionText = label;
        manager->startTransform = start;
        manager->endTransform = end;
        // The manager's fields are filled before this frame, at whose end it hides the label.
        step();
    }
    bool LabelShown() const { return label->gameObject()->activeSelf(); }
    float LabelY() const { return label->transform()->position().y; }

    GameObject* start = nullptr;
    GameObject* end = nullptr;
    Text* label = nullptr;
    ReactionTextManager* manager = nullptr;
};

// A reaction waits 0.4 s, then glides and fades for another 0.4 s. The checks at 0.35, 0.6 and
// 0.85 s fall before the glide, half way through it and after its end.
TEST_F(Reaction, WaitsGlidesAndFadesThenHidesAndRunsItsAction) {
    EXPECT_FALSE(LabelShown()) << "hidden before the first frame's end";
    int done = 0;
    const Color yellow{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
    manager->CreateReactionText("NICE!", yellow, [&] { ++done; });
    EXPECT_TRUE(LabelShown());
    EXPECT_EQ(label->text(), "NICE!");
    EXPECT_FLOAT_EQ(LabelY(), 1200.0f);
    EXPECT_FLOAT_EQ(label->color().a, 1.0f);

    simulate(0.35f);
    EXPECT_FLOAT_EQ(LabelY(), 1200.0f) << "it waits 0.4 s first";
    EXPECT_FLOAT_EQ(label->color().a, 1.0f);
    simulate(0.25f);  // 0.6 s: half way through the glide
    // The bounds are wide, so they accept an eased movement as well as a linear one and only
    // require that the label is clearly between the markers.
    EXPECT_GT(LabelY(), 1250.0f);
    EXPECT_LT(LabelY(), 1450.0f);
    EXPECT_GT(label->color().a, 0.05f) << "fading";
    EXPECT_LT(label->color().a, 0.95f);
    EXPECT_FLOAT_EQ(label->color().g, yellow.g) << "the fade keeps the colour";
    EXPECT_EQ(done, 0);
    simulate(0.25f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(LabelShown());

    manager->ShowTooSmall();  // no action of its own
    EXPECT_EQ(label->text(), "Too Small!");
    // Yellow has almost no blue, so full blue shows that the new reaction brought its own colour
    // and did not keep the last one.
    EXPECT_EQ(label->color().r, 1.0f);
    EXPECT_EQ(label->color().b, 1.0f);
    // Runs past the end to show that a reaction without a callback finishes and hides the label
    // like any other.
    simulate(0.85f);
    EXPECT_FALSE(LabelShown());
}

// The second reaction begins at 0.5 s without cancelling the first, so both timers run on and both
// callbacks are called once. The first ends at 0.8 s, the second at 1.3 s.
TEST_F(Reaction, ANewReactionTakesTheLabelOverAndTheOlderEndHidesIt) {
    std::vector<std::string> ended;
    manager->CreateReactionText("GOOD JOB!", Color::White(), [&] { ended.push_back("first"); });
    simulate(0.5f);
    manager->CreateReactionText("Too Small!", Color::White(), [&] { ended.push_back("second"); });
    EXPECT_EQ(label->text(), "Too Small!");
    EXPECT_FLOAT_EQ(LabelY(), 1200.0f) << "back at the start at once";
    simulate(0.35f);  // 0.85 s: the first one is over
    EXPECT_EQ(ended, std::vector<std::string>{"first"});
    EXPECT_FALSE(LabelShown()) << "the older reaction's end hides the label";
    // Now 0.85 s after the second request, so its own end has passed although the label was
    // already hidden.
    simulate(0.5f);
    EXPECT_EQ(ended, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(LabelShown());
}

// A particle system on a child of the ball, with the component that fires it on the same node.
// That component takes its level-ups from the controller on the parent.
class LevelUpBurst : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ball = scene().CreateGameObject("Ball");
        growth = ball->AddComponent<CollectableController>();
        GameObject* fxGo = scene().CreateGameObject("Fx", ball->transform());
        fx = fxGo->AddComponent<ParticleSystem>();
        // Looping, playing on awake and the steady rate are all off, leaving one burst of 20 at
        // time 0. Whatever the system emits must therefore have been started by a level-up.
        fx->looping = false;
        fx->playOnAwake = false;
        fx->rateOverTime = 0;
        fx->bursts = {{0.0f, 20}};
        fx->startSize = {0.2f, 0.3f};
        // The node's scale multiplies the particle size, which is how a level changes the size of
        // the burst.
        fx->scaleWithNode = true;
        burst = fxGo->AddComponent<LevelUpParticle>();
        step();
    }
    GameObject* ball = nullptr;
    CollectableController* growth = nullptr;
    ParticleSystem* fx = nullptr;
    LevelUpParticle* burst = nullptr;
};

TEST_F(LevelUpBurst, SizedByTheLevelReachedAndOnlyForNaturalLevelUps) {
    struct Case {
        float level;
        bool natural;
        float scale;  // 0: no burst
    } cases[] = {{3, false, 0}, {1, false, 0}, {2, false, 0}, {1, true, 0.625f}, {3, true, 0.875f},
                 {4, true, 1.0f}, {5, true, 1.125f}, {6, true, 0.5f}, {7, true, 1.125f}, {10, true, 1.125f}};
    // For natural level-ups 1 to 5 the scale is 0.5 + level / 8, so level 3 gives 0.875. Level 6
    // gives 0.5, and levels 7 and 10 give the same 1.125 as level 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << (c.natural ? " natural" : " not natural"));
        // Each row starts stopped and at scale 1, so neither playback nor size can be left over
        // from the row before.
        fx->Stop(true);
        burst->transform()->SetLocalScale(glm::vec3(1.0f));
        growth->LevelUp(c.level, c.natural);  // through the parent's event
        if (c.scale == 0.0f) {
            EXPECT_FALSE(fx->isPlaying());
            EXPECT_FLOAT_EQ(burst->transform()->localScale().x, 1.0f) << "left as it was";
            continue;
        }
        EXPECT_TRUE(fx->isEmitting());
        EXPECT_FLOAT_EQ(burst->transform()->localScale().x, c.scale);
        // Particles appear during a frame, so the count and sizes can be read only after this
        // step.
        step();
        ASSERT_GT(fx->particleCount(), 0);
        // At level 3 the sizes must lie between 0.2 x 0.875 = 0.175 and 0.3 x 0.875 = 0.2625.
        for (const Particle& p : fx->particles()) {
            EXPECT_GE(p.size, 0.2f * c.scale - 1e-5f);
            EXPECT_LE(p.size, 0.3f * c.scale + 1e-5f);
        }
    }
}

TEST_F(LevelUpBurst, KeepsOneOrientationInTheWorldWhileTheBallRolls) {
    ball->transform()->SetEulerAngles({30, 70, -45});
    step();
    const glm::quat expected = glm::quat(glm::radians(glm::vec3(90, 0, 0)));
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(burst->transform()->rotation(), expected)), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace br::test
