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

}  // namespace
}  // namespace br::test
