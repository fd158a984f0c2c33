// Knocking cubes off the ball and the bridge hand-over: a bomb's throw (up to 150, farthest first,
// outward and never downward at 3..6, a 0.45 s settling window, tallies given back, the count
// lowered through the property), the black hole's stronger throw, the anchor tween stopped on a
// thrown cube, GetCubeTransform's copy-or-detach rule, and the S shortcut.
#include <gtest/gtest.h>

#include "game/core/GameManager.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/collection/InstantiateCopy.h"
#include "game/levels/Level.h"
#include "game/levels/LevelManager.h"
#include "tests/game/collection/GrowthFixture.h"

namespace br::test {
namespace {

// Eight directions, two of them pointing below the ball's centre.
const std::vector<glm::vec3> kDirections = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1},
                                            {1, 1, 0}, {0, 1, 1},  {1, -1, 0}, {0, -1, -1}};
const glm::vec3 kBallAt{0, 2, 0};

class KnockOffTest : public GrowthFixture {
protected:
    void SetUp() override {
        GrowthFixture::SetUp();
        MakeBall(kDirections);
        // Above the floor the loose cubes settle on (height 0); the hull moves with the ball.
        ball->transform()->SetPosition(kBallAt);
        taken = Layers::Add("TakenCollectable");
    }
    void TearDown() override {
        Input::Reset();
        GrowthFixture::TearDown();
    }
    Transform* Segment(size_t group, size_t shell) {
        return controller->segmentAndDirections[group].segmentAndCubes[shell].segment();
    }
    // A cube riding on the hull as the attachment leaves it: on a segment node at `distance`
    // from the centre along the group's direction, scale 0.18, collider off, no body, tallied.
    Collectable* HullCube(size_t group, float distance, ColorType color = ColorType::RED, size_t shell = 0) {
        Transform* seg = Segment(group, shell);
        GameObject* c = scene().CreateGameObject("Cube", seg);
        const glm::vec3 dir = glm::normalize(kDirections[group]);
        c->transform()->SetPosition(kBallAt + dir * distance);
        c->transform()->SetLocalScale(glm::vec3(0.18f));
        c->AddComponent<BoxCollider>()->SetEnabled(false);
        c->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
        c->SetLayer(taken);
        auto* cube = c->AddComponent<Collectable>();
        cube->colorType = color;
        cube->isTake = true;
        cube->onBall = true;
        colors->AddCube(*cube);
        hullCubes.push_back(cube);
        return cube;
    }
    // Count and level set straight, as if the cubes had arrived (no growth starts).
    void SetCount(int count) {
        controller->insideCubeCount = count;
        for (const auto& [level, range] : *controller->levels)
            if (range.first <= count && count < range.second) controller->currentLevel = static_cast<float>(level);
    }
    int Tally(ColorType c) const {
        const ColorTypeAndCount* e = colors->Find(c);
        return e ? e->count : -1;
    }
    // Level targets the tallies are handed to (a level that never loads).
    Level* Targets(std::vector<TargetItem> items) {
        GameObject* go = scene().CreateGameObject("Level");
        go->SetActive(false);
        Level* level = go->AddComponent<Level>();
        level->targetItems = std::move(items);
        LevelManager::Instance()->currentLevel = level;
        LevelManager::Instance()->targetItemCount = static_cast<int32_t>(level->targetItems.size());
        return level;
    }
    bool OnBall(const Collectable* c) const { return c->transform()->IsChildOf(ball->transform()); }

    int taken = 0;
    std::vector<Collectable*> hullCubes;
};

// A cube taken a moment ago still flies to the ball: it is not counted yet, so a blast leaves it
// to land (the count and the tallies stay true) and a hand-over does not give it away.
TEST_F(KnockOffTest, ACubeStillFlyingToTheBallIsNeitherThrownNorHandedOver) {
    StartPlay();
    HullCube(0, 0.3f, ColorType::RED);
    SetCount(1);
    Collectable* flying = MakeCube(kBallAt + glm::vec3(0.5f, 0.0f, 0.02f), ColorType::BLUE);
    step();
    ASSERT_TRUE(flying->isTake);
    ASSERT_TRUE(OnBall(flying));

    controller->BreakCubes();
    EXPECT_EQ(controller->InsideCubeCount(), 0) << "only the cube that had landed";
    EXPECT_EQ(hullCubes[0]->transform()->parent(), nullptr);
    EXPECT_TRUE(OnBall(flying));
    EXPECT_EQ(Tally(ColorType::BLUE), -1) << "never tallied, never given back";
    EXPECT_EQ(controller->GetCubeTransform(), nullptr) << "nothing counted to hand over";
    EXPECT_TRUE(OnBall(flying));

    step(14);
    EXPECT_EQ(controller->InsideCubeCount(), 1) << "it lands and counts once";
    EXPECT_EQ(Tally(ColorType::BLUE), 1);
    EXPECT_TRUE(OnBall(flying));
    EXPECT_TRUE(flying->onBall);
}

TEST_F(KnockOffTest, ABombThrowsAllFortyVisibleCubesAndTheCountDropsByForty) {
    StartPlay();
    for (int i = 0; i < 40; ++i)
        HullCube(static_cast<size_t>(i) % kDirections.size(), 0.3f + 0.002f * static_cast<float>(i),
                 i % 4 == 0 ? ColorType::GREEN : ColorType::RED);
    SetCount(40);
    ASSERT_EQ(Tally(ColorType::RED), 30);
    ASSERT_EQ(Tally(ColorType::GREEN), 10);
    std::vector<glm::vec3> before;
    for (auto* c : hullCubes) before.push_back(c->transform()->position());

    controller->BreakCubes();

    EXPECT_EQ(controller->InsideCubeCount(), 0);
    // Through the property: the diameter event follows.
    EXPECT_EQ(diameterEvents.size(), 1u);
    for (size_t i = 0; i < hullCubes.size(); ++i) {
        SCOPED_TRACE(i);
        Collectable* c = hullCubes[i];
        EXPECT_EQ(c->transform()->parent(), nullptr);
        EXPECT_NEAR(glm::distance(c->transform()->position(), before[i]), 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(c->transform()->localScale().x, 0.18f);
        EXPECT_FALSE(c->isTake);
        EXPECT_EQ(c->gameObject()->layer(), Layers::NameToLayer("Default"));
        ASSERT_TRUE(c->col);
        EXPECT_TRUE(c->col->enabled());
        Rigidbody* rb = c->body();
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->interpolation, RigidbodyInterpolation::Interpolate);
        // The settling window's body: drag 1, on the loose-cube path.
        EXPECT_FLOAT_EQ(rb->drag, 1.0f);
        EXPECT_TRUE(rb->onDebrisPath());
        EXPECT_FLOAT_EQ(c->minY, 0.0f);
    }
    // Every thrown cube was given back to the tallies.
    EXPECT_EQ(Tally(ColorType::RED), 0);
    EXPECT_EQ(Tally(ColorType::GREEN), 0);
    EXPECT_TRUE(controller->CubesOnBall().empty());
}

TEST_F(KnockOffTest, TheThrowIsOutwardNeverDownwardAndItsSpeedIsDrawnFromTheRange) {
    struct Case {
        bool blackHole;
        float lo, hi;
    };
    for (const Case& k : {Case{false, 3.0f, 6.0f}, Case{true, 10.0f, 14.0f}}) {
        SCOPED_TRACE(k.blackHole);
        hullCubes.clear();
        for (int i = 0; i < 48; ++i) HullCube(static_cast<size_t>(i) % kDirections.size(), 0.3f + 0.001f * static_cast<float>(i));
        SetCount(48);
        std::vector<glm::vec3> dirs;
        for (auto* c : hullCubes) dirs.push_back(glm::normalize(c->transform()->position() - kBallAt));
        if (k.blackHole)
            controller->BreakCubesBlackHole(false);
        else
            controller->BreakCubes();
        std::set<float> speeds;
        int below = 0;
        for (size_t i = 0; i < hullCubes.size(); ++i) {
            SCOPED_TRACE(i);
            const glm::vec3 v = hullCubes[i]->body()->velocity();
            const float f = glm::length(v);
            EXPECT_GE(f, k.lo - 1e-4f);
            EXPECT_LE(f, k.hi + 1e-4f);
            speeds.insert(f);
            const glm::vec3 d = dirs[i];
            EXPECT_NEAR(v.x, d.x * f, 1e-4f);
            EXPECT_NEAR(v.y, std::abs(d.y) * f, 1e-4f);
            EXPECT_NEAR(v.z, d.z * f, 1e-4f);
            EXPECT_GE(v.y, 0.0f);
            below += d.y < -0.1f;
        }
        EXPECT_EQ(below, 12);  // the cubes below the centre are thrown upward too
        EXPECT_GT(speeds.size(), 40u);
        EXPECT_EQ(controller->InsideCubeCount(), 0);
        for (auto* c : hullCubes) scene().Destroy(c->gameObject());
        step();
    }
}

TEST_F(KnockOffTest, ABigBallShowingTwoHundredThrowsTheHundredFiftyOutermostAndDropsByHundredFifty) {
    StartPlay();
    // 200 active cubes in 29 spots, seven to a spot (the last spot holds four): cube i at spot
    // i / 7, on direction (i / 7) % 7, at 0.3 + 0.01 x spot. Cubes of one spot are equally far,
    // in creation order on one segment.
    for (int i = 0; i < 200; ++i) {
        const int spot = i / 7;
        HullCube(static_cast<size_t>(spot % 7), 0.3f + 0.01f * static_cast<float>(spot), ColorType::BLUE);
    }
    // Hidden cubes, all farther out: a whole group hidden from the camera, and cubes the sweep
    // hid one by one. They stay on the ball and in the count.
    std::vector<Collectable*> hidden;
    for (int i = 0; i < 10; ++i) hidden.push_back(HullCube(7, 2.0f + 0.1f * static_cast<float>(i), ColorType::BLUE, 9));
    controller->segmentAndDirections[7].directionNode()->SetActive(false);
    for (int i = 0; i < 6; ++i) {
        Collectable* c = HullCube(0, 3.0f + static_cast<float>(i), ColorType::BLUE, 9);
        c->gameObject()->SetActive(false);
        hidden.push_back(c);
    }
    ASSERT_EQ(controller->CubesOnBall().size(), 200u);
    SetCount(900);
    ASSERT_EQ(controller->currentLevel, 4.0f);

    controller->BreakCubes();

    EXPECT_EQ(controller->InsideCubeCount(), 750);
    EXPECT_EQ(controller->currentLevel, 4.0f);
    // Farthest first: spots 28 down to 8 (144 cubes), then the first six of spot 7 (cubes 49 to
    // 54); cube 55, the last of that spot, stays with the 49 nearer ones.
    for (int i = 0; i < 200; ++i) {
        const bool thrown = i >= 49 && i != 55;
        EXPECT_EQ(!OnBall(hullCubes[static_cast<size_t>(i)]), thrown) << i;
    }
    for (auto* c : hidden) {
        EXPECT_TRUE(OnBall(c));
        EXPECT_TRUE(c->isTake);
    }
    EXPECT_EQ(controller->CubesOnBall().size(), 50u);
    EXPECT_EQ(Tally(ColorType::BLUE), 216 - 150);
}

TEST_F(KnockOffTest, ABlackHoleDeathThrowsUpToThreeHundredInTwoCallsAndUsesABodyItFinds) {
    for (int i = 0; i < 400; ++i) HullCube(static_cast<size_t>(i) % kDirections.size(), 0.3f + 0.0005f * static_cast<float>(i));
    // A stray body on one of the outermost cubes is taken over, not doubled.
    Collectable* withBody = hullCubes.back();
    Rigidbody* stray = withBody->gameObject()->AddComponent<Rigidbody>();
    SetCount(400);
    // The hole has shrunk the ball (and the cubes' world size with it).
    ball->transform()->SetLocalScale(glm::vec3(0.01f));
    controller->BreakCubesBlackHole(false);
    controller->BreakCubesBlackHole(false);
    EXPECT_EQ(controller->InsideCubeCount(), 100);
    // A thrown cube has its own size back.
    for (size_t i = 100; i < hullCubes.size(); ++i) {
        EXPECT_EQ(hullCubes[i]->transform()->parent(), nullptr) << i;
        EXPECT_EQ(hullCubes[i]->transform()->lossyScale(), glm::vec3(0.18f)) << i;
    }
    EXPECT_EQ(controller->CubesOnBall().size(), 100u);
    EXPECT_EQ(withBody->gameObject()->GetComponents<Rigidbody>().size(), 1u);
    EXPECT_EQ(withBody->body(), stray);
    const float f = glm::length(stray->velocity());
    EXPECT_GE(f, 10.0f - 1e-4f);
    EXPECT_LE(f, 14.0f + 1e-4f);
    // The 100 left are the innermost.
    for (size_t i = 0; i < 100; ++i) EXPECT_TRUE(OnBall(hullCubes[i])) << i;
}

TEST_F(KnockOffTest, KnockedOffCubesCannotBeTakenForTheSettlingWindow) {
    StartPlay();
    // Reach far enough for every thrown cube to stay inside it.
    controller->radiusOffset = 100.0f;
    for (int i = 0; i < 16; ++i) HullCube(static_cast<size_t>(i) % kDirections.size(), 0.3f);
    SetCount(16);
    controller->BreakCubes();
    // The attachment step runs every frame; for 0.45 s it does not see them.
    for (int frame = 0; frame < 26; ++frame) {
        step();
        for (auto* c : hullCubes) ASSERT_FALSE(c->isTake) << frame;
    }
    for (auto* c : hullCubes) EXPECT_EQ(c->gameObject()->layer(), Layers::NameToLayer("Default"));
    simulate(0.1f);
    int again = 0;
    for (auto* c : hullCubes) again += c->isTake;
    EXPECT_GT(again, 0);
    simulate(0.5f);
    for (auto* c : hullCubes) EXPECT_TRUE(c->isTake);
}

TEST_F(KnockOffTest, KnockedOffCubesFallAndRestAtTheFloorWithoutABody) {
    // No ground here: a cube that sinks below height 0 is put back at 0.15 and loses its body;
    // one that lands on such a cube rests on it.
    for (int i = 0; i < 24; ++i) HullCube(static_cast<size_t>(i) % kDirections.size(), 0.3f);
    SetCount(24);
    controller->SetEnabled(false);  // no attachment: the cubes stay loose
    controller->BreakCubes();
    simulate(4.0f);
    int atFloor = 0;
    for (auto* c : hullCubes) {
        EXPECT_EQ(c->body(), nullptr);
        const float y = c->transform()->position().y;
        EXPECT_GE(y, 0.15f - 1e-4f);
        EXPECT_LE(y, 0.75f);
        atFloor += std::abs(y - 0.15f) < 1e-4f;
        EXPECT_EQ(c->gameObject()->layer(), Layers::NameToLayer("Collectable"));
    }
    EXPECT_GT(atFloor, 12);
}

TEST_F(KnockOffTest, AThrownCubeFliesFreeOfAStillRunningAnchorTween) {
    for (int i = 0; i < 8; ++i) HullCube(static_cast<size_t>(i), 0.4f, ColorType::RED, 1);
    SetCount(8);
    // A size change starts the anchor shell's 0.2 s tweens on the hull's cubes.
    generator->Move(0.2f, 2.0f);
    step(2);
    ASSERT_EQ(generator->ShellMovesRunning(), 8);
    std::vector<glm::vec3> at, scale;
    for (auto* c : hullCubes) {
        at.push_back(c->transform()->position());
        scale.push_back(c->transform()->localScale());
    }
    controller->BreakCubes();
    EXPECT_EQ(generator->ShellMovesRunning(), 0);
    step(6);
    // Physics alone moves them: a tween would pull each toward its old local target, now read
    // in world space (near the origin, 2 below the ball) and reset its scale.
    for (size_t i = 0; i < hullCubes.size(); ++i) {
        SCOPED_TRACE(i);
        const glm::vec3 p = hullCubes[i]->transform()->position();
        const glm::vec3 d = glm::normalize(at[i] - kBallAt);
        EXPECT_GT(glm::dot(p - at[i], glm::normalize(glm::vec3(d.x, std::abs(d.y), d.z))), 0.15f);
        EXPECT_NEAR(p.y, at[i].y, 0.5f);
        EXPECT_EQ(hullCubes[i]->transform()->localScale(), scale[i]);
    }
}

TEST_F(KnockOffTest, AHandOverFromAnEmptyBallReturnsNothingAndChangesNothing) {
    StartPlay();
    Collectable* c = HullCube(0, 0.4f);  // shown, but the ball counts none
    controller->segmentAndDirections[1].directionNode()->SetActive(false);
    const size_t objects = scene().ObjectCount();
    diameterEvents.clear();
    EXPECT_EQ(controller->GetCubeTransform(), nullptr);
    EXPECT_EQ(controller->InsideCubeCount(), 0);
    EXPECT_TRUE(diameterEvents.empty());
    EXPECT_EQ(scene().ObjectCount(), objects);
    EXPECT_TRUE(OnBall(c));
    EXPECT_FALSE(controller->segmentAndDirections[1].directionNode()->activeSelf());

    // Counted but nothing shown: empty again, and the count stays.
    scene().DestroyImmediate(c->gameObject());
    SetCount(30);
    EXPECT_EQ(controller->GetCubeTransform(), nullptr);
    EXPECT_EQ(controller->InsideCubeCount(), 30);
}

// Which kind of hand-over each call gives, for a ball that counts `count` and shows `shown`.
struct HandOverCase {
    int count, shown;
    enum Kind { Copies, Detaches, Both } kind;
};

class HandOverTest : public KnockOffTest, public testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOverTest, CopiesOrDetachesAndTheCountDropsByOneEitherWay) {
    const HandOverCase k = GetParam();
    for (int i = 0; i < k.shown; ++i)
        HullCube(static_cast<size_t>(i) % kDirections.size(), 0.3f + 0.001f * static_cast<float>(i),
                 i % 2 ? ColorType::YELLOW : ColorType::PURPLE);
    SetCount(k.count);
    const int yellow = Tally(ColorType::YELLOW), purple = Tally(ColorType::PURPLE);
    Random::Seed(11);
    int copies = 0, detaches = 0;
    const int calls = 30;
    for (int call = 0; call < calls; ++call) {
        SCOPED_TRACE(call);
        const std::vector<Collectable*> before = controller->CubesOnBall();
        const int count = controller->InsideCubeCount();
        // The coin this call will toss, read ahead and the generator put back.
        const std::mt19937_64 saved = Random::Engine();
        const float r = Random::Value();
        Random::Engine() = saved;
        const int n = static_cast<int>(before.size()), c = count;
        const bool copy = (r >= 0.5f && n < c) || (n < 100 && c < n);

        Transform* got = controller->GetCubeTransform();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->parent(), nullptr);
        EXPECT_EQ(controller->InsideCubeCount(), count - 1);
        const auto it = std::find_if(before.begin(), before.end(), [&](Collectable* b) { return b->transform() == got; });
        if (copy) {
            ++copies;
            EXPECT_EQ(it, before.end());
            EXPECT_EQ(controller->CubesOnBall().size(), before.size());
            // A copy of one of the ball's cubes, standing where it stands.
            auto* cube = got->gameObject()->GetComponent<Collectable>();
            ASSERT_NE(cube, nullptr);
            const auto same = std::find_if(before.begin(), before.end(), [&](Collectable* b) {
                return glm::distance(b->transform()->position(), got->position()) < 1e-5f;
            });
            ASSERT_NE(same, before.end());
            EXPECT_EQ(cube->colorType, (*same)->colorType);
            EXPECT_EQ(got->localScale(), (*same)->transform()->localScale());
            EXPECT_EQ(got->gameObject()->layer(), taken);
        } else {
            ++detaches;
            ASSERT_NE(it, before.end());
            // The farthest cube, the first among equals.
            float far = 0.0f;
            for (auto* b : before) far = std::max(far, glm::distance(b->transform()->position(), kBallAt));
            EXPECT_NEAR(glm::distance(got->position(), kBallAt), far, 1e-5f);
            EXPECT_EQ(controller->CubesOnBall().size(), before.size() - 1);
            EXPECT_TRUE((*it)->isTake);
        }
    }
    EXPECT_EQ(copies + detaches, calls);
    EXPECT_EQ(copies > 0, k.kind != HandOverCase::Detaches);
    EXPECT_EQ(detaches > 0, k.kind != HandOverCase::Copies);
    if (k.kind == HandOverCase::Both) {
        EXPECT_GT(copies, 5);
        EXPECT_GT(detaches, 5);
    }
    // The tallies and the targets stay: a bridge's cubes still count.
    EXPECT_EQ(Tally(ColorType::YELLOW), yellow);
    EXPECT_EQ(Tally(ColorType::PURPLE), purple);
}

INSTANTIATE_TEST_SUITE_P(Rule, HandOverTest,
                         testing::Values(
                             // Counts more than it shows: a coin toss each time.
                             HandOverCase{450, 60, HandOverCase::Both},
                             // Shows more than it counts (under 100 shown): always a copy.
                             HandOverCase{40, 60, HandOverCase::Copies},
                             // Shows all it counts: always taken off.
                             HandOverCase{90, 90, HandOverCase::Detaches},
                             // Shows 100 or more, more than it counts: taken off.
                             HandOverCase{80, 130, HandOverCase::Detaches}));

TEST_F(KnockOffTest, AHandOverShowsEveryGroupFirstAndMayTakeAHiddenCube) {
    for (int i = 0; i < 8; ++i) HullCube(static_cast<size_t>(i), 0.3f);
    Collectable* far = HullCube(3, 0.9f, ColorType::GREEN, 4);
    controller->segmentAndDirections[3].directionNode()->SetActive(false);
    SetCount(9);
    Transform* got = controller->GetCubeTransform();
    for (auto& g : controller->segmentAndDirections) EXPECT_TRUE(g.directionNode()->activeSelf());
    EXPECT_EQ(got, far->transform());
    EXPECT_EQ(controller->InsideCubeCount(), 8);
}

TEST_F(KnockOffTest, AHandOverGivesNothingBackToTheTargetsButABombDoes) {
    Level* level = Targets({{ColorType::RED, 5}, {ColorType::MULTI, 3}});
    for (int i = 0; i < 10; ++i) HullCube(static_cast<size_t>(i) % kDirections.size(), 0.3f + 0.01f * static_cast<float>(i));
    SetCount(10);
    // The ten arrivals met both targets (five red, three of any colour).
    ASSERT_EQ(level->targetItems[0].count, 0);
    ASSERT_EQ(level->targetItems[1].count, 0);
    for (int i = 0; i < 4; ++i) ASSERT_NE(controller->GetCubeTransform(), nullptr);
    EXPECT_EQ(level->targetItems[0].count, 0);
    EXPECT_EQ(level->targetItems[1].count, 0);
    EXPECT_EQ(Tally(ColorType::RED), 10);
    EXPECT_EQ(controller->InsideCubeCount(), 6);
    controller->BreakCubes();
    EXPECT_EQ(controller->InsideCubeCount(), 0);
    // Six red cubes thrown: the red target wants them again.
    EXPECT_EQ(level->targetItems[0].count, 6);
    EXPECT_EQ(level->targetItems[1].count, 0);
    EXPECT_EQ(Tally(ColorType::RED), 4);
}

TEST_F(KnockOffTest, LosingCubesToABombDropsTheLevelAndShrinksTheBall) {
    StartPlay();
    for (int i = 0; i < 100; ++i) HullCube(static_cast<size_t>(i) % kDirections.size(), 0.3f);
    controller->SetInsideCubeCount(210);
    simulate(1.0f);
    ASSERT_EQ(controller->currentLevel, 3.0f);
    ASSERT_FLOAT_EQ(controller->diameter, 1.15f);
    trace.clear();
    // The far side of the ball is hidden from the camera: only the shown cubes are thrown.
    const int shown = static_cast<int>(controller->CubesOnBall().size());
    ASSERT_GT(shown, 10);
    ASSERT_LT(shown, 100);
    controller->BreakCubes();
    EXPECT_EQ(controller->InsideCubeCount(), 210 - shown);
    EXPECT_EQ(controller->currentLevel, 2.0f);
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](auto& t) { return t.rfind("LevelUp", 0) == 0; }), 0);
    simulate(1.0f);
    EXPECT_FLOAT_EQ(controller->diameter, 0.95f);
}

TEST_F(KnockOffTest, HoldingSHandsOutACubeEveryFrame) {
    StartPlay();
    for (int i = 0; i < 40; ++i) HullCube(static_cast<size_t>(i) % kDirections.size(), 0.3f + 0.001f * static_cast<float>(i));
    SetCount(40);
    const size_t objects = scene().ObjectCount();
    GameManager::debugControls = true;
    Input::KeyDown(Key::S);
    step(5);
    EXPECT_EQ(controller->InsideCubeCount(), 35);
    // Shows all it counts: each frame's cube was taken off the ball and dropped in the scene.
    EXPECT_EQ(std::count_if(hullCubes.begin(), hullCubes.end(), [&](Collectable* c) { return OnBall(c); }), 35);
    EXPECT_EQ(scene().ObjectCount(), objects);
    Input::KeyUp(Key::S);
    step(3);
    EXPECT_EQ(controller->InsideCubeCount(), 35);
}

TEST_F(KnockOffTest, ACopyIsBuiltWholeAndSharesTheOriginalsLook) {
    Collectable* c = HullCube(0, 0.4f, ColorType::ORANGE);
    c->color = {10, 20, 30};
    c->lockMoveInsideOfBall = true;
    auto* r = c->gameObject()->AddComponent<MeshRenderer>();
    r->materials = {std::make_shared<Material>()};
    step();  // the original starts: its collider and renderer are looked up
    GameObject* child = scene().CreateGameObject("Child", c->transform());
    child->transform()->SetLocalPosition({0, 1, 0});
    child->SetActive(false);
    const glm::quat rot = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));

    GameObject* copy = InstantiateCopy(*c->gameObject(), {5, 1, 5}, rot);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform()->parent(), nullptr);
    EXPECT_EQ(copy->transform()->position(), glm::vec3(5, 1, 5));
    EXPECT_NEAR(glm::dot(copy->transform()->rotation(), rot), 1.0f, 1e-5f);
    EXPECT_EQ(copy->transform()->localScale(), glm::vec3(0.18f));
    EXPECT_EQ(copy->layer(), taken);
    auto* cc = copy->GetComponent<Collectable>();
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->colorType, ColorType::ORANGE);
    EXPECT_EQ(cc->color, glm::vec3(10, 20, 30));
    EXPECT_TRUE(cc->lockMoveInsideOfBall);
    // Its own collider and renderer, switched as the original's.
    ASSERT_NE(copy->GetComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(cc->col.Get(), copy->GetComponent<BoxCollider>());
    EXPECT_FALSE(copy->GetComponent<BoxCollider>()->enabled());
    EXPECT_EQ(cc->meshRenderer.Get(), copy->GetComponent<MeshRenderer>());
    EXPECT_EQ(copy->GetComponent<MeshRenderer>()->materials, r->materials);
    EXPECT_EQ(copy->GetComponent<MeshFilter>()->mesh, c->GetComponent<MeshFilter>()->mesh);
    ASSERT_EQ(copy->transform()->childCount(), 1u);
    EXPECT_FALSE(copy->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_EQ(copy->transform()->GetChild(0)->localPosition(), glm::vec3(0, 1, 0));
    // The original is untouched.
    EXPECT_TRUE(OnBall(c));
    EXPECT_EQ(c->col.Get(), c->GetComponent<BoxCollider>());
}

}  // namespace
}  // namespace br::test
