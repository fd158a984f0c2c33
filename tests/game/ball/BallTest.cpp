// The ball's movement (smoothing, the move, the ground pass, the spin, level speeds) and its
// contacts (pushing and opening objects, fans, the black hole and its surroundings).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/physics/CharacterController.h"
#include "engine/resources/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "game/ball/BallCollisionController.h"
#include "game/ball/BallMovement.h"
#include "game/ball/JoyStickControl.h"
#include "game/collection/CollectableController.h"
#include "game/collection/CollectableParent.h"
#include "game/core/GameManager.h"
#include "samples/Ball.h"
#include "samples/Object.h"
#include "samples/Stage.h"
#include "support/RollingBallFixture.h"

namespace br::test {
namespace {

// The rolling ball with its trigger object beside it.
class BallTest : public RollingBallFixture {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the radius is already set by
    // then.
    BallTest() { triggerRadius = 0.85f; }
};

// Calls the smoothing by itself, without the rest of the frame. With the stick released each call
// keeps the same share of the direction: 1 becomes 0.855, then about 0.731.
TEST_F(BallTest, ReleasedStickDecaysAbout15PercentAFrameAndAHeldOneFollowsAtOnce) {
    bm->smoothJoystickDirection = {1, 0, 0};
    Steer({0, 0, 0});
    bm->JoystickSmoothing();
    EXPECT_NEAR(bm->smoothJoystickDirection.x, 0.855f, 0.002f);
    bm->JoystickSmoothing();
    EXPECT_NEAR(bm->smoothJoystickDirection.x, 0.855f * 0.855f, 0.003f);

    // The direction still holds about 0.73 on x here. One call has to bring it almost wholly onto
    // z, so the slow fade belongs to release and not to turning.
    Steer({0, 0, 1});
    bm->JoystickSmoothing();
    EXPECT_GT(bm->smoothJoystickDirection.z, 0.99f);
    EXPECT_LT(bm->smoothJoystickDirection.x, 0.01f);
}

TEST_F(BallTest, RollsAtTheLevelSpeedWithoutSlipping) {
    Play();
    Steer({1, 0, 0});
    const glm::vec3 from = ball->transform()->position();
    simulate(1.0f);
    const glm::vec3 to = ball->transform()->position();
    EXPECT_NEAR(to.x - from.x, 3.2f, 0.15f);
    EXPECT_NEAR(to.y, 0.375f, 0.05f) << "the constant fall holds it on the floor";
    EXPECT_NEAR(bm->currentVelocity.x, 3.2f, 0.05f);
    EXPECT_FLOAT_EQ(bm->currentVelocity.y, 0.0f);
    // Rolling along +x turns about -z: the top of the ball goes forward.
    const glm::vec3 top = ball->transform()->rotation() * glm::vec3(0, 1, 0);
    // Turning the up vector by an angle a about -z gives (sin a, cos a), so atan2 of x and y
    // recovers a, but only within -pi to pi.
    const float turned = std::atan2(top.x, top.y);  // radians about -z
    // Rolling without slipping turns the ball by distance over radius: 3.2 / 0.375 is about 8.53
    // radians, or 2.25 once the full turn is taken off.
    const float expected = std::fmod((to.x - from.x) / 0.375f, 2.0f * 3.14159265f);
    // The two angles use different ranges, so they may differ by a full turn and still agree: 4
    // radians reads as -2.28 from atan2. The remainder removes that turn.
    EXPECT_NEAR(std::remainder(turned - expected, 2.0f * 3.14159265f), 0.0f, 0.2f);
}

TEST_F(BallTest, ReleasedBallGlidesToAStop) {
    Play();
    Steer({0, 0, 1});
    simulate(0.5f);
    Steer({0, 0, 0});
    const float z0 = ball->transform()->position().z;
    simulate(1.0f);
    const float glide = ball->transform()->position().z - z0;
    // The lower bound rules out a dead stop and the upper one a long slide. A frame's step of 3.2
    // / 60, shrinking by 0.855 each frame, adds up to about 0.31.
    EXPECT_GT(glide, 0.05f);
    EXPECT_LT(glide, 0.6f);
    EXPECT_LT(glm::length(bm->currentVelocity), 0.01f);
}

TEST_F(BallTest, GroundPassBands) {
    struct Case {
        float bottom;  // of the ball above the floor
        bool before, after;
    };
    // The pass has two thresholds with a band between them. A gap of 0.3 clears the flag and 0.05
    // sets it, while 0.15 and 0.24 leave it as it was, so small bounces do not make it flicker.
    for (Case c : {Case{0.3f, true, false}, Case{0.05f, false, true}, Case{0.15f, true, true},
                   Case{0.15f, false, false}, Case{0.24f, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.bottom << " " << c.before);
        // The position is the ball's centre, so its radius of 0.375 is added to the wanted gap.
        ball->transform()->SetPosition({0, 0.375f + c.bottom, 0});
        bm->onGround = c.before;
        bm->VerticalPositionHandler();
        EXPECT_EQ(bm->onGround, c.after);
        // A probe that finds the floor gets an entry even when the ball is too high to count as
        // grounded.
        EXPECT_EQ(bm->fallOfValues.size(), 4u);
    }
}

TEST_F(BallTest, EdgeProbesSeeTheDropAndANoGroundProbeStopsTheLedgePush) {
    // Hanging over the floor's +x edge: the right probe finds nothing below.
    ball->transform()->SetPosition({19.9f, 0.375f, 0});
    bm->VerticalPositionHandler();
    EXPECT_EQ(bm->fallOfValues.size(), 3u) << "the probe past the edge hits nothing";
    Play();
    bm->onGround = false;
    // The contact point lies 0.2 behind the centre on x, so a push away from it would go toward
    // +x, over the edge.
    bm->lastHitPoint = {19.7f, 0.3f, 0};
    const glm::vec3 before = ball->transform()->position();
    // With no steering left, a change in x could come only from the ledge push.
    bm->smoothJoystickDirection = glm::vec3(0.0f);
    bm->MoveStep();
    EXPECT_NEAR(ball->transform()->position().x, before.x, 1e-4f) << "no ledge push without all four probes";

    // A step down: all four probes hit, the lower one is out of reach, the push goes over it.
    GameObject* low = scene().CreateGameObject("Low");
    // The box spans x from 20 to 30 and its top is at y = -1, so the probe that found nothing
    // before now hits ground one unit below the floor.
    low->transform()->SetPosition({25, -1.25f, 0});
    low->AddComponent<BoxCollider>()->SetSize({10, 0.5f, 40});
    step();
    ball->transform()->SetPosition({19.9f, 0.375f, 0});
    bm->VerticalPositionHandler();
    // This has to stop the test on failure, because the next checks read entries 1 and 3.
    ASSERT_EQ(bm->fallOfValues.size(), 4u);
    EXPECT_FALSE(bm->fallOfValues[1]) << "right: the ground is far below";
    EXPECT_TRUE(bm->fallOfValues[3]);
    bm->onGround = false;
    bm->lastHitPoint = {19.7f, 0.3f, 0};
    bm->MoveStep();
    // One step has to move the ball by more than 0.015, which is a push above 0.9 units a second.
    EXPECT_GT(ball->transform()->position().x, 19.9f + 1.0f / 60.0f * 0.9f);

    bm->IgnoreCliff(true);
    const float x = ball->transform()->position().x;
    ball->transform()->SetPosition({x, 0.375f, 0});
    // The drop beside the ball is still there, so an unchanged x shows that IgnoreCliff holds the
    // push back.
    bm->MoveStep();
    EXPECT_NEAR(ball->transform()->position().x, x, 1e-4f);
}

TEST_F(BallTest, LevelSpeedsAndTheNaturalBoost) {
    struct Case {
        float level;
        bool natural;
        float speed;
    };
    // The rows run in order on one ball, so each call has to replace the speed of the row before
    // it, not build on it.
    for (Case c : {Case{1, false, 3.2f}, Case{2, true, 3.5f}, Case{5.0f, true, 4.5f}, Case{10, true, 7.0f}}) {
        bm->LevelUp(c.level, c.natural);
        EXPECT_FLOAT_EQ(bm->currentMoveSpeed, c.speed);
        EXPECT_FLOAT_EQ(bm->currentSpeedBoostValue, 1.0f) << "the level-up boost is no speed-up";
        EXPECT_EQ(bm->level, c.natural ? static_cast<int>(c.level) : bm->level);
    }
}

TEST_F(BallTest, TheLevelEndLocksAndStopsTheBall) {
    Play();
    Steer({1, 0, 0});
    simulate(0.2f);
    // The flags are checked right after the event with no frame in between, so the ball has to
    // lock inside the event call itself.
    gm->OnGameFail.Invoke();
    EXPECT_TRUE(bm->movementLock);
    EXPECT_FALSE(bm->onGame);
    const glm::vec3 p = ball->transform()->position();
    const glm::quat r = ball->transform()->rotation();
    // The stick is still held toward +x. Exact equality shows that the lock stops both the move
    // and the spin at once, with no glide.
    simulate(0.2f);
    EXPECT_EQ(ball->transform()->position(), p);
    EXPECT_EQ(ball->transform()->rotation(), r);
}

// ---- contacts

// A closed object at `at`, tagged like the voxel loader's, level `level`.
CollectableParent* MakeObject(Scene& s, glm::vec3 at, int level) {
    return samples::BuildObject(s, {.at = at, .level = level});
}

TEST_F(BallTest, ATooBigObjectIsPushedAheadOfTheBall) {
    CollectableParent* big = MakeObject(scene(), {0, 0, 1.2f}, 3);
    step();
    Play();
    Steer({0, 0, 1});
    simulate(1.0f);
    EXPECT_EQ(contacts->insideTotalMeshTransforms.size(), 1u) << "the movable mesh (the merged one is off while pushed)";
    // The mesh started at z = 1.2, so it has to travel at least 0.6. The check reads the movable
    // mesh because that is the part being pushed.
    EXPECT_GT(big->nonStaticTotalMeshTransform->transform()->position().z, 1.8f) << "pushed forward";
    EXPECT_FALSE(big->cubesParent->activeInHierarchy()) << "never opened for a small ball";
}

TEST_F(BallTest, OpensAnObjectTheBallMayTakeAndStillPushesTheNextInTheSameLateUpdate) {
    contacts->SetEnabled(false);  // the list is ours to set
    CollectableParent* small = MakeObject(scene(), {0, 0, 0.9f}, 1);
    CollectableParent* big = MakeObject(scene(), {0.9f, 0, 0}, 2);
    step();
    Play();
    // The small object goes in first on purpose. Opening it removes its entry during the pass, and
    // a loop that then skipped an element would miss the big one behind it.
    contacts->OnTriggerEnter(*small->totalMeshTransform->GetComponent<BoxCollider>());
    contacts->OnTriggerEnter(*small->totalMeshTransform->GetComponent<BoxCollider>());
    contacts->OnTriggerEnter(*big->totalMeshTransform->GetComponent<BoxCollider>());
    ASSERT_EQ(contacts->insideTotalMeshTransforms.size(), 2u) << "entering twice keeps one entry";
    contacts->PushInside();
    EXPECT_TRUE(small->cubesParent->activeSelf()) << "opened";
    EXPECT_FALSE(small->nonStaticTotalMeshTransform->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(small->rigidbody);
    EXPECT_TRUE(big->rigidbody) << "the entry after the opened one is still pushed";
    ASSERT_EQ(contacts->insideTotalMeshTransforms.size(), 1u);
    EXPECT_EQ(contacts->insideTotalMeshTransforms[0].Get(), big->totalMeshTransform.Get());
    contacts->OnTriggerExit(*big->totalMeshTransform->GetComponent<BoxCollider>());
    EXPECT_TRUE(contacts->insideTotalMeshTransforms.empty());
}

TEST_F(BallTest, TheLastFanEnteredBlowsAndOnlyItsExitStopsTheWind) {
    auto fan = [&](const char* name, glm::vec3 euler) {
        GameObject* f = scene().CreateGameObject(name);
        f->transform()->SetEulerAngles(euler);
        GameObject* v = scene().CreateGameObject("Wind", f->transform());
        v->SetTag("Fan");
        auto* box = v->AddComponent<BoxCollider>();
        box->SetTrigger(true);
        return std::pair{f, box};
    };
    // The fans face directions at right angles, so the dot product below would be near 0 if the
    // first one were still blowing.
    auto [f1, w1] = fan("FanA", {0, 0, 0});
    auto [f2, w2] = fan("FanB", {0, 90, 0});
    contacts->OnTriggerEnter(*w1);
    contacts->OnTriggerEnter(*w2);
    EXPECT_NEAR(glm::dot(bm->fanDirection, f2->transform()->forward()), 1.0f, 1e-5f);
    // Leaving the older fan must not clear the wind, because the ball is still inside the newer
    // one.
    contacts->OnTriggerExit(*w1);
    EXPECT_GT(glm::length(bm->fanDirection), 0.5f);
    contacts->OnTriggerExit(*w2);
    EXPECT_EQ(bm->fanDirection, glm::vec3(0.0f));
}

TEST_F(BallTest, TheBlackHoleSwallowsTheBallAndFailsOnceAfterHalfASecond) {
    GameObject* hole = scene().CreateGameObject("Hole");
    hole->SetTag("BlackHole");
    hole->transform()->SetPosition({2, 0, 0});
    auto* trigger = hole->AddComponent<SphereCollider>();
    trigger->SetTrigger(true);
    step();
    gm->gameStatus = GameManager::GameStatus::PLAY;
    Play();
    int fails = 0;
    gm->OnGameFail.Subscribe([&] { ++fails; });
    contacts->OnTriggerEnter(*trigger);
    // A repeated contact must not start a second swallow; the count of one failure further down
    // depends on it.
    contacts->OnTriggerEnter(*trigger);
    EXPECT_TRUE(bm->movementLock);
    for (Collider* c : contacts->gameObject()->GetComponents<Collider>()) EXPECT_FALSE(c->enabled());
    // The two waits end at 0.4 and 0.6 seconds, on either side of the half-second delay.
    simulate(0.4f);
    EXPECT_EQ(fails, 0) << "the failure waits for the fall into the hole";
    simulate(0.2f);
    EXPECT_EQ(fails, 1);
    EXPECT_NEAR(glm::distance(ball->transform()->position(), glm::vec3(2, 0, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(ball->transform()->localScale().x, 0.01f, 1e-4f);
}

TEST_F(BallTest, TheHolesSurroundingsDrawTheBallGentlyTowardIt) {
    GameObject* env = scene().CreateGameObject("HoleEnv");
    env->SetTag("BlackHoleEnv");
    env->transform()->SetPosition({3, 0, 0});
    auto* area = env->AddComponent<SphereCollider>();
    area->SetTrigger(true);
    Play();
    contacts->OnTriggerEnter(*area);
    simulate(1.0f);
    // Reading x alone as the drift takes the ball to start at x = 0. At the first level's speed of
    // 3.2 the upper bound is 0.96.
    const float drift = ball->transform()->position().x;
    EXPECT_GT(drift, 0.3f);
    EXPECT_LT(drift, bm->currentMoveSpeed * 0.3f) << "much weaker than steering";
    // Steering away still wins.
    Steer({-1, 0, 0});
    simulate(0.5f);
    // Half a second of steering at 3.2 covers about 1.6. Even a pull of 0.96 a second takes back
    // only 0.48, which leaves more than the 1.0 asked for.
    EXPECT_LT(ball->transform()->position().x, drift - 1.0f);
    contacts->OnTriggerExit(*area);
    EXPECT_FALSE(bm->blackHoleEnv);
}

// Off the ground (past an edge, or sunk below it) for half a second, the ball comes back to the
// last place it stood with ground under all its edges, and stays there.
TEST_F(BallTest, ABallOffTheGroundIsPutBackWhereItLastStood) {
    Play();
    // The first place is past the floor's edge at about resting height, the second is underneath
    // the floor.
    for (glm::vec3 lost : {glm::vec3(25, 0.4f, 0), glm::vec3(0, -3, 0)}) {
        SCOPED_TRACE(lost.y);
        Steer({1, 0, 0});
        // Rolling and then resting gives each round a new standing place, so the second return
        // cannot pass by using the first round's spot.
        simulate(0.5f);
        Steer({0, 0, 0});
        simulate(0.5f);
        const glm::vec3 stood = ball->transform()->position();
        ball->transform()->SetPosition(lost);
        // At 0.4 seconds the ball must still be falling, and at 0.6 it must be back.
        simulate(0.4f);
        EXPECT_LT(ball->transform()->position().y, lost.y) << "still falling";
        simulate(0.2f);
        EXPECT_LT(glm::distance(ball->transform()->position(), stood), 0.05f);
        simulate(1.0f);
        EXPECT_NEAR(ball->transform()->position().y, 0.375f, 0.05f) << "on the ground again";
    }
    // One return for each lost place: a ball put back somewhere it fell from again would raise the
    // count.
    EXPECT_EQ(Count("ball", "put back"), 2);
}

// A ball of the biggest size driven at a shipped border for seconds, straight on and along it,
// stays on the level's side and on the ground: the low wall's top edge holds it.
TEST_F(BallTest, TheBorderHoldsTheBiggestBall) {
    Resources::SetRoot(std::filesystem::path(BR_ASSET_DIR) / "Resources");
    auto border = Resources::LoadTemplate("Items/Platforms/Border_24");
    // The root is reset before the assertion, because a failed ASSERT_TRUE leaves the test and
    // would keep the asset folder set for later ones.
    Resources::SetRoot({});
    ASSERT_TRUE(border);
    const float wallInside = 3.0f - 0.15f;
    Instantiate(*border, scene(), {3, 0, 0}, glm::quat(1, 0, 0, 0));
    Play();
    // Both components keep a diameter, so both are set before the colliders are resized from it.
    controller->diameter = bm->diameter = 4.0f;
    controller->ApplyDiameterToColliders();
    // The radius is now 2, so the ball starts 0.05 above the floor, with its front at x = 1.5,
    // short of the border at x = 3.
    ball->transform()->SetPosition({-0.5f, 2.05f, 0});
    // Level 10 gives a speed of 7.0, the highest in the level speed test, so the wall is hit hard.
    bm->LevelUp(10, false);
    for (glm::vec3 d : {glm::vec3(1, 0, 0), glm::normalize(glm::vec3(1, 0, 0.3f))}) {
        Steer(d);
        // At 60 steps a second this is four seconds of pushing. The slanted run goes on from where
        // the straight one ended, already at the wall.
        for (int i = 0; i < 240; ++i) step();
        const glm::vec3 p = ball->transform()->position();
        EXPECT_GT(p.x, 0.5f) << "it went up to the wall";
        EXPECT_LT(p.x, wallInside) << "its centre stays inside";
        // Resting on the floor puts the centre at 2.0, so the ball may rise by less than 0.1.
        EXPECT_LT(p.y, 2.1f) << "not up on the wall";
    }
}

}  // namespace
}  // namespace br::test
