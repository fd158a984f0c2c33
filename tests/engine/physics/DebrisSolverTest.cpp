#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/CubeIndex.h"
#include "engine/physics/DebrisSolver.h"
#include "engine/scene/Layers.h"

// The debris solver on its own: no scene, no components; a floor of grid cubes and a column of
// loose cubes dropped on it.
namespace br::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kHalf = 0.1f;

struct Column : ::testing::Test {
    btDbvtBroadphase broadphase;  // no static objects but the grid's
    CubeIndex cubes{1.0f};
    DebrisSolver solver;

    void SetUp() override {
        Layers::Reset();
        // A floor of 0.5-unit cubes whose top is at y = 0.
        for (int x = -2; x <= 2; ++x)
            for (int z = -2; z <= 2; ++z)
                cubes.Insert(nullptr, {x * 0.5f, -0.25f, z * 0.5f}, glm::quat(1, 0, 0, 0), glm::vec3(0.25f), 0);
        for (int k = 0; k < 3; ++k) {
            DebrisSolver::Body b;
            b.half = glm::vec3(kHalf);
            b.pos = b.prevPos = {0.01f * k, 0.3f + 0.25f * k, 0.0f};
            solver.Add(b);
        }
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) solver.Step(kDt, DebrisStatics{&broadphase, &cubes, 1});
    }
    // Heights of the column's cubes, lowest first.
    std::vector<float> Heights() const {
        std::vector<float> y;
        for (const auto& b : solver.bodies()) y.push_back(b.pos.y);
        std::sort(y.begin(), y.end());
        return y;
    }
};

TEST_F(Column, FallsStacksAndSleeps) {
    Run(240);
    const std::vector<float> y = Heights();
    ASSERT_EQ(y.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(y[k], kHalf + 2 * kHalf * k, 0.02f) << "cube " << k;
    EXPECT_EQ(solver.AwakeCount(), 0u);
    // A heap at rest is not stepped.
    Run(1);
    EXPECT_TRUE(solver.stepped().empty());
}

TEST_F(Column, TheCubesAboveFallWhenTheBottomOneGoes) {
    Run(240);
    int32_t bottom = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(solver.size()); ++i)
        if (solver.body(i).pos.y < solver.body(bottom).pos.y) bottom = i;
    solver.Remove(bottom);
    Run(1);
    EXPECT_GT(solver.AwakeCount(), 0u);
    Run(240);
    const std::vector<float> y = Heights();
    ASSERT_EQ(y.size(), 2u);
    EXPECT_NEAR(y[0], kHalf, 0.02f);
    EXPECT_NEAR(y[1], 3 * kHalf, 0.02f);
    EXPECT_EQ(solver.AwakeCount(), 0u);
}

// A broken object: cubes laid edge to edge, still. Those standing on something start asleep; a
// pair over nothing falls, the upper one with the lower.
TEST(DebrisSolver, CubesHeldStillStartAsleepAndTheOthersFall) {
    Layers::Reset();
    btDbvtBroadphase broadphase;
    CubeIndex cubes{1.0f};
    for (int x = -2; x <= 2; ++x)
        cubes.Insert(nullptr, {x * 0.5f, -0.25f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(0.25f), 0);
    DebrisSolver solver;
    const auto add = [&](glm::vec3 at) {
        DebrisSolver::Body b;
        b.half = glm::vec3(kHalf);
        b.pos = b.prevPos = at;
        return solver.Add(b);
    };
    const float s = 2 * kHalf;
    const int32_t standing[] = {add({0, kHalf, 0}), add({s, kHalf, 0}), add({0, kHalf + s, 0})};
    const int32_t hanging[] = {add({3 * s, kHalf + s, 0}), add({3 * s, kHalf + 2 * s, 0})};
    const auto step = [&] { solver.Step(kDt, DebrisStatics{&broadphase, &cubes, 1}); };
    step();
    for (int32_t i : standing) EXPECT_TRUE(solver.body(i).asleep) << "cube " << i;
    for (int32_t i : hanging) EXPECT_FALSE(solver.body(i).asleep) << "cube " << i;
    for (int k = 0; k < 240; ++k) step();
    EXPECT_NEAR(solver.body(hanging[0]).pos.y, kHalf, 0.02f);
    EXPECT_NEAR(solver.body(hanging[1]).pos.y, kHalf + s, 0.02f);
    for (int32_t i : standing) EXPECT_EQ(solver.body(i).pos, solver.body(i).prevPos) << "cube " << i << " moved";
    EXPECT_EQ(solver.AwakeCount(), 0u);
}

// A roof of loose cubes on two walls, laid still: its ends rest on the walls, the span between
// them falls. The span's cubes rub each other on the way down, all falling together, and that
// must not hold them up: they are down within a second (a metre's fall takes 0.45 s), and the
// heap they make lies still soon after, on the floor and not in it. The walls stand.
TEST(DebrisSolver, ARoofFallsFreelyBetweenItsWallsAndItsHeapSleeps) {
    Layers::Reset();
    btDbvtBroadphase broadphase;
    CubeIndex cubes{1.0f};
    for (int x = -2; x <= 8; ++x)
        for (int z = -2; z <= 6; ++z)
            cubes.Insert(nullptr, {x * 0.5f, -0.25f, z * 0.5f}, glm::quat(1, 0, 0, 0), glm::vec3(0.25f), 0);
    DebrisSolver solver;
    const float s = 2 * kHalf;
    constexpr int kSpan = 16, kDepth = 12, kHigh = 5;
    std::vector<int32_t> walls, span;
    const auto add = [&](int x, int y, int z) {
        DebrisSolver::Body b;
        b.half = glm::vec3(kHalf);
        b.pos = b.prevPos = {x * s, kHalf + y * s, z * s};
        return solver.Add(b);
    };
    for (int z = 0; z < kDepth; ++z) {
        for (int y = 0; y < kHigh; ++y)
            for (int x : {0, kSpan - 1}) walls.push_back(add(x, y, z));
        for (int x = 0; x < kSpan; ++x) {
            const int32_t i = add(x, kHigh, z);
            if (x > 0 && x < kSpan - 1) span.push_back(i);
        }
    }
    std::vector<glm::vec3> placed;
    for (int32_t i : walls) placed.push_back(solver.body(i).pos);
    const auto step = [&] { solver.Step(kDt, DebrisStatics{&broadphase, &cubes, 1}); };
    for (int k = 0; k < 60; ++k) step();
    for (int32_t i : span) {
        const DebrisSolver::Body& b = solver.body(i);
        EXPECT_GT(b.vel.y, -0.3f) << "cube " << i << " still falling";
        EXPECT_LT(b.pos.y, kHalf + 3 * s) << "cube " << i << " still in the air";
    }
    for (int k = 0; k < 120; ++k) step();
    EXPECT_EQ(solver.AwakeCount(), 0u);
    for (int32_t i : span) EXPECT_GT(solver.body(i).pos.y, kHalf - 0.01f) << "cube " << i << " in the floor";
    for (size_t k = 0; k < walls.size(); ++k)
        EXPECT_LT(glm::length(solver.body(walls[k]).pos - placed[k]), 0.01f) << "wall cube " << walls[k] << " moved";
}

}  // namespace
}  // namespace br::test
