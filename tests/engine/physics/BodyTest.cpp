/*
 * Runs rigid bodies through real engine steps on both simulation paths: the general one, taken by
 * the unit boxes, and the debris one, taken by the loose 0.15 cubes. The fixture's Box makes a
 * static collider and Body adds a Rigidbody to it, which takes a cube out of the static grid until
 * that body is destroyed. Destroying takes effect at the end of a frame, so the tests step before
 * they look at the outcome. Several cases repeat the same checks for both sizes to keep the two
 * paths in agreement.
 */
#include <glm/gtx/quaternion.hpp>

#include "PhysicsFixture.h"

namespace br::test {

class BodyTest : public PhysicsFixture {};

TEST_F(BodyTest, BodyFallsAndComesToRestOnABox) {
    Ground();
    GameObject* crate = Box("Crate", {0, 3, 0}, {1, 1, 1});
    Rigidbody* rb = Body(crate);
    // The unit crate has to be on the general path, or this test would only repeat the debris
    // ones.
    ASSERT_FALSE(rb->onDebrisPath());
    step(10);
    EXPECT_LT(crate->transform()->position().y, 3.0f) << "gravity pulls it down";
    EXPECT_LT(rb->velocity().y, -1.0f);
    simulate(3.0f);
    // Half the crate's height above the ground at y = 0.
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.03f);
    EXPECT_LT(rb->speed(), 0.05f);
}

// Loose cubes take the debris path: they fall, land on the static world and on resting cubes,
// and go to sleep instead of jittering for ever.
TEST_F(BodyTest, LooseCubeSettlesOnGroundAndOnRestingCubesAndSleeps) {
    Ground();
    Box("Resting", {2, 0.075f, 0}, glm::vec3(0.15f));
    GameObject* a = Box("A", {0, 2, 0}, glm::vec3(0.15f));
    GameObject* b = Box("B", {2, 2, 0}, glm::vec3(0.15f));
    // Slightly off A's column, but still well over it, so it lands on A with its centre at 0.075 +
    // 0.15 = 0.225.
    GameObject* top = Box("Top", {0.03f, 3, 0}, glm::vec3(0.15f));
    // Resting, A, B and Top. The ground is not counted as a cube.
    EXPECT_EQ(physics().CubeCount(), 4u);
    Rigidbody* ra = Body(a);
    Rigidbody* rbb = Body(b);
    Body(top);
    ASSERT_TRUE(ra->onDebrisPath());
    EXPECT_EQ(physics().CubeCount(), 1u) << "a cube with a body leaves the grid";
    EXPECT_EQ(physics().DebrisCount(), 3u);
    simulate(3.0f);
    EXPECT_NEAR(a->transform()->position().y, 0.075f, 0.01f);
    EXPECT_NEAR(b->transform()->position().y, 0.225f, 0.01f);
    EXPECT_NEAR(top->transform()->position().y, 0.225f, 0.01f) << "loose cubes pile up";
    EXPECT_TRUE(ra->IsSleeping());
    EXPECT_TRUE(rbb->IsSleeping());
    EXPECT_EQ(ra->speed(), 0.0f);
    // Removing the body puts the cube back into the grid where it lies.
    scene().Destroy(ra);
    // The body goes at the end of this frame, so the grid can be checked only afterwards. It then
    // holds Resting and A.
    step();
    EXPECT_EQ(physics().CubeCount(), 2u);
    // Top also lies over x = 0, with its upper face near y = 0.3. A hit on A at 0.15 therefore
    // means that the ray passes loose cubes and finds only the one back in the grid.
    auto hit = physics().Raycast({0, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject(), a);
    EXPECT_NEAR(hit->point.y, 0.15f, 0.01f);
}

// A broken object's block of cubes drops as one and lands as a block: no cube sinks into another.
TEST_F(BodyTest, ABlockOfLooseCubesLandsAsAPile) {
    Ground();
    std::vector<GameObject*> block;
    for (int i = 0; i < 27; ++i) {
        // i % 3 is the column, i / 3 % 3 the layer and i / 9 the depth: i = 14 gives 2, 1, 1 and
        // so (0.30, 0.65, 0.15). The spacing equals the edge, so neighbours start out just
        // touching.
        GameObject* c = Box("Loose", {(i % 3) * 0.15f, 0.5f + (i / 3 % 3) * 0.15f, (i / 9) * 0.15f}, glm::vec3(0.15f));
        Body(c)->drag = 1;
        block.push_back(c);
    }
    simulate(3.0f);
    EXPECT_EQ(physics().AwakeDebrisCount(), 0u);
    for (size_t i = 0; i < block.size(); ++i) {
        const glm::vec3 p = block[i]->transform()->position();
        // Finds the layer nearest to where the cube ended up, so a cube may slide off the block
        // and lie lower, but not rest between layers. A height of 0.23 gives round(1.03) = 1,
        // whose exact height is 0.225.
        const float layer = std::round((p.y - 0.075f) / 0.15f);
        EXPECT_NEAR(p.y, 0.075f + layer * 0.15f, 0.02f) << i;
        // Looks at each pair once. Cubes lying face to face are 0.15 apart, so 0.13 allows an
        // overlap of 0.02.
        for (size_t j = 0; j < i; ++j)
            EXPECT_GT(glm::length(p - block[j]->transform()->position()), 0.13f) << i << " in " << j;
    }
}

// A column of loose cubes asleep on a cube: when that bottom cube goes (taken by the ball,
// removed from the world, moved away), the whole column comes down, not just the cube above it.
TEST_F(BodyTest, ASleepingColumnFallsWhenItsBottomCubeGoes) {
    Ground();
    // Count is not a way to lose the support; it sizes the arrays and ends the loops.
    enum Bottom { LooseDestroyed, RestingDestroyed, RestingMoved, Count };
    constexpr float kStand = 0.075f + 6 * 0.15f;  // the top cube's height while the column stands
    GameObject* bottom[Count];
    std::vector<GameObject*> column[Count];
    for (int how = 0; how < Count; ++how) {
        const float x = 3.0f * how;
        bottom[how] = Box("Bottom", {x, 0.075f, 0}, glm::vec3(0.15f));
        // Only this bottom is loose. The other two stay static in the grid, so support is lost on
        // the debris side as well as on the grid side.
        if (how == LooseDestroyed) Body(bottom[how]);
        for (int i = 1; i <= 6; ++i) {
            column[how].push_back(Box("Loose", {x, 0.075f + i * 0.15f, 0}, glm::vec3(0.15f)));
            Body(column[how].back());
        }
    }
    simulate(2.0f);
    ASSERT_EQ(physics().AwakeDebrisCount(), 0u) << "the columns stand asleep";
    // Each column must really be standing here, or the later check for lower cubes would prove
    // nothing.
    for (int how = 0; how < Count; ++how) ASSERT_NEAR(column[how].back()->transform()->position().y, kStand, 0.02f);
    scene().Destroy(bottom[LooseDestroyed]);
    scene().Destroy(bottom[RestingDestroyed]);
    // x = 20 is far from the columns at 0, 3 and 6, so the moved cube holds none of them up.
    bottom[RestingMoved]->transform()->SetPosition({20, 0.075f, 0});
    simulate(3.0f);
    for (int how = 0; how < Count; ++how) {
        SCOPED_TRACE(how);
        for (size_t i = 0; i < column[how].size(); ++i) {
            const float y = column[how][i]->transform()->position().y;
            // Cube i started at 0.075 + (i + 1) * 0.15 and must be more than 0.1 below that. The
            // top one started at 0.975; a straight drop by one cube leaves it at 0.825, under the
            // limit of 0.875.
            EXPECT_LT(y, 0.075f + (i + 1) * 0.15f - 0.1f) << "cube " << i << " still hangs at " << y;
        }
    }
    EXPECT_EQ(physics().AwakeDebrisCount(), 0u) << "and they sleep again";
}

// A notice asked of a sleeping loose cube comes once, before anything can read it woken: at once
// for a push or a teleport from outside, after the step for a support that left, and when the
// body leaves the world. Nothing comes while it sleeps, and an awake body keeps no notice.
TEST_F(BodyTest, ANoticeComesOnceWhenASleepingLooseCubeWakesOrLeaves) {
    Ground();
    enum How { Push, Teleport, SupportGone, Removed, Count };
    GameObject* bottom[Count];
    Rigidbody* top[Count];
    int notices[Count] = {};
    // One stack of two loose cubes for each way of waking, 2 units apart so that waking one does
    // not disturb its neighbours.
    for (int how = 0; how < Count; ++how) {
        const float x = 2.0f * how;
        bottom[how] = Box("Bottom", {x, 0.075f, 0}, glm::vec3(0.15f));
        Body(bottom[how]);
        top[how] = Body(Box("Top", {x, 0.225f, 0}, glm::vec3(0.15f)));
    }
    EXPECT_FALSE(top[Push]->NotifyWhenAwake([] {})) << "awake: nothing to wait for";
    simulate(1.0f);
    ASSERT_EQ(physics().AwakeDebrisCount(), 0u);
    // how is captured by value, because the callback runs long after this loop variable is gone.
    for (int how = 0; how < Count; ++how)
        ASSERT_TRUE(top[how]->NotifyWhenAwake([&notices, how] { ++notices[how]; }));
    // Adds 10 instead of 1, so the total tells which callbacks ran: 11 means each ran once, while
    // a repeat of either would give 12 or 21.
    ASSERT_TRUE(top[Push]->NotifyWhenAwake([&notices] { notices[Push] += 10; })) << "a second one is kept too";
    simulate(1.0f);
    for (int how = 0; how < Count; ++how) EXPECT_EQ(notices[how], 0) << how << ": asleep";

    // No step lies between the push and the check, so the notices have to run inside this call.
    top[Push]->AddForce({0, 2, 0}, ForceMode::VelocityChange);
    EXPECT_EQ(notices[Push], 11) << "both, at once";
    top[Teleport]->SetPosition(top[Teleport]->position() + glm::vec3(0.5f, 0, 0));
    EXPECT_EQ(notices[Teleport], 1);
    scene().Destroy(bottom[SupportGone]);
    // Removes only the Rigidbody, not its cube. The pointer must not be used from here on; the
    // code below reads just its counter.
    scene().Destroy(top[Removed]);
    step();  // both go at the end of this frame
    EXPECT_EQ(notices[Removed], 1) << "it left the world";
    EXPECT_EQ(notices[SupportGone], 0) << "it wakes in the next step";
    step();
    EXPECT_FALSE(top[SupportGone]->IsSleeping());
    EXPECT_EQ(notices[SupportGone], 1);
    simulate(2.0f);
    // In the order of How: Push, Teleport, SupportGone, Removed.
    const int once[Count] = {11, 1, 1, 1};
    for (int how = 0; how < Count; ++how) EXPECT_EQ(notices[how], once[how]) << how << ": once only";
}

// A sleeping loose cube that changes layer is met by the layer it has now: the cube resting on
// it, once woken, falls through when the two layers do not collide.
TEST_F(BodyTest, ASleepingLooseCubeIsMetOnTheLayerItChangedTo) {
    Ground();
    const int ghost = Layers::Add("Ghost");
    GameObject* lower = Box("Lower", {0, 0.075f, 0}, glm::vec3(0.15f));
    GameObject* upper = Box("Upper", {0, 0.225f, 0}, glm::vec3(0.15f));
    Body(lower);
    Rigidbody* top = Body(upper);
    simulate(1.0f);
    ASSERT_EQ(physics().AwakeDebrisCount(), 0u);
    ASSERT_NEAR(upper->transform()->position().y, 0.225f, 0.01f);
    // Comes after the stack has settled, since upper could not have come to rest on lower
    // otherwise.
    Layers::SetCollision(ghost, 0, false);
    lower->SetLayer(ghost);
    // Upper is woken by hand, so the test does not depend on a layer change waking the cubes that
    // rest on it.
    top->WakeUp();
    simulate(1.0f);
    // Both cubes end up at the same spot, which is possible only because their layers no longer
    // meet.
    EXPECT_NEAR(upper->transform()->position().y, 0.075f, 0.01f) << "it still rests on the ghost";
    EXPECT_NEAR(lower->transform()->position().y, 0.075f, 0.01f) << "asleep, it stays";
}

TEST_F(BodyTest, FreezesHoldAgainstPushesAndSpins) {
    Ground();
    for (bool debris : {false, true}) {
        SCOPED_TRACE(debris ? "debris" : "general");
        const float s = debris ? 0.15f : 1.0f;
        GameObject* go = Box("Pushed", {debris ? 5.0f : -5.0f, s / 2, 0}, glm::vec3(s));
        Rigidbody* rb = Body(go);
        // Movement along X and Z and turning about Y stay free.
        rb->constraints = kFreezePositionY | kFreezeRotationX | kFreezeRotationZ;
        step(3);
        ASSERT_EQ(rb->onDebrisPath(), debris);
        const float y0 = go->transform()->position().y;
        // The velocity, the torque and the force below each carry a part that the freezes must
        // drop, such as y = 4 here, next to parts that must get through.
        rb->SetVelocity({2, 4, 1});
        rb->AddTorque({5, 3, 5}, ForceMode::VelocityChange);
        rb->AddForce({0, 50, 0}, ForceMode::VelocityChange);
        simulate(1.0f);
        EXPECT_NEAR(go->transform()->position().y, y0, 1e-4f);
        EXPECT_GT(go->transform()->position().x, (debris ? 5.0f : -5.0f) + 0.1f) << "x is free";
        // Turning about Y leaves the up axis alone, so up.y falls below 1 only when the box tips.
        // The tolerance allows a tilt of about 0.8 degrees.
        const glm::vec3 up = go->transform()->rotation() * glm::vec3(0, 1, 0);
        EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "never tips";
    }
}

TEST_F(BodyTest, VelocityChangeAndImpulseOnBothPaths) {
    struct Case {
        float size, mass;
        ForceMode mode;
        // An impulse is divided by the mass, 5 / 5 = 1, while a velocity change ignores it.
        glm::vec3 push, expected;
    };
    const Case cases[] = {
        {1.0f, 5.0f, ForceMode::VelocityChange, {0, 0, 3}, {0, 0, 3}},
        {1.0f, 5.0f, ForceMode::Impulse, {0, 0, 5}, {0, 0, 1}},
        {0.15f, 5.0f, ForceMode::VelocityChange, {0, 0, 3}, {0, 0, 3}},
        {0.15f, 5.0f, ForceMode::Impulse, {0, 0, 5}, {0, 0, 1}},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " mode " << int(c.mode));
        // x grows inside the initialiser, which puts the boxes at 3, 6, 9 and 12, out of each
        // other's way.
        GameObject* go = Box("Free", {x += 3, 10, 0}, glm::vec3(c.size));
        Rigidbody* rb = Body(go, c.mass);
        rb->useGravity = false;
        step();
        rb->AddForce(c.push, c.mode);
        EXPECT_NEAR(glm::length(rb->velocity() - c.expected), 0.0f, 1e-4f) << "at once";
        const float z0 = go->transform()->position().z;
        simulate(1.0f);
        EXPECT_NEAR(glm::length(rb->velocity() - c.expected), 0.0f, 1e-3f);
        // One second at constant speed covers a distance equal to the speed. The allowance is 5 %
        // plus 0.02, so 0.17 at speed 3 and 0.07 at speed 1.
        EXPECT_NEAR(go->transform()->position().z - z0, c.expected.z * 1.0f, c.expected.z * 0.05f + 0.02f);
    }
}

TEST_F(BodyTest, DragSlowsAsTheGameExpectsAndAccelerationIgnoresMass) {
    for (float size : {1.0f, 0.15f}) {
        SCOPED_TRACE(size);
        GameObject* go = Box("Drag", {size * 10, 10, 0}, glm::vec3(size));
        Rigidbody* rb = Body(go, 3.0f);
        rb->useGravity = false;
        rb->drag = 5.0f;  // above 1: a plain damping factor would stop it dead
        step();
        rb->SetVelocity({0, 0, 2});
        // The frame is as long as one fixed step, so the drag acts once. The expected values take
        // that step to be 0.02 s.
        Engine::Get().RunFrame(Time::fixedDeltaTime);
        // 2 / 1.1 is about 1.818. Multiplying by 1 - 0.02 * 5 would give 1.8, which the tolerance
        // rejects.
        EXPECT_NEAR(rb->velocity().z, 2.0f / (1.0f + 0.02f * 5.0f), 1e-3f);
        rb->drag = 0;
        rb->SetVelocity({0, 0, 0});
        rb->AddForce({0, 0, 10}, ForceMode::Acceleration);
        Engine::Get().RunFrame(Time::fixedDeltaTime);
        // 10 * 0.02 = 0.2. Divided by the mass of 3 it would be about 0.067.
        EXPECT_NEAR(rb->velocity().z, 10.0f * 0.02f, 1e-3f);
    }
}

TEST_F(BodyTest, BodiesComeAndGoAtRunTime) {
    Ground();
    GameObject* go = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    for (int round = 0; round < 3; ++round) {
        Rigidbody* rb = Body(go);
        rb->SetVelocity({0, 5, 0});
        step(5);
        EXPECT_GT(go->transform()->position().y, 0.6f);
        scene().Destroy(rb);
        step();
        // Read after the step in which the body went. The crate must then hang in the air where it
        // was, to the last bit.
        const float y = go->transform()->position().y;
        step(10);
        EXPECT_EQ(go->transform()->position().y, y) << "static again once the body is gone";
        // Puts the crate back on the ground so that the next round starts like the first.
        go->transform()->SetPosition({0, 0.5f, 0});
    }
    EXPECT_EQ(physics().CubeCount(), 1u) << "back in the grid";
}

TEST_F(BodyTest, FixedStepLengthIsReadEachFrame) {
    GameObject* go = Box("Free", {0, 10, 0}, {1, 1, 1});
    Rigidbody* rb = Body(go);
    rb->useGravity = false;
    step();
    rb->SetVelocity({1, 0, 0});
    // Set between two frames; the very next frame has to split its time by the new length.
    Time::fixedDeltaTime = 0.01f;
    const float x0 = go->transform()->position().x;
    const double t0 = Time::fixedTime;
    const int64_t before = Time::frameCount;
    Engine::Get().RunFrame(0.05f);
    EXPECT_EQ(Time::frameCount, before + 1);
    // A 0.05 s frame makes five steps of 0.01. The tolerance allows one more or one fewer, as time
    // left over from earlier frames may shift the count.
    EXPECT_NEAR(Time::fixedTime - t0, 0.05, 0.0101) << "steps of 0.01";
    // At speed 1 the distance equals the fixed time that passed, whatever the number of steps.
    EXPECT_NEAR(go->transform()->position().x - x0, Time::fixedTime - t0, 1e-4f) << "each of them moved it";
}

}  // namespace br::test
