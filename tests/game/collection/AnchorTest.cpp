// The anchor shell: the nodes it builds and registers, the move of the hull's cubes at a size
// change (one shell out three times in four, held for good otherwise), shrinking, the outermost
// shell, KillSequence, and the hull's direction list.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/collection/GrowthFixture.h"

namespace br::test {
namespace {

// Checks how SphereObjectGenerator builds the ball's shells and how Move shifts the cubes riding
// on them. A test calls MakeBall first, since that fills controller, generator and hull, then
// attaches cubes and records their shell and distance from the ball's centre. After Move and some
// simulated time it compares parent, distance and scale with that record. Which cubes stay put is
// drawn at random, so the tests read lockMoveInsideOfBall afterwards to choose the expectation.
// The direction list is tested on its own, without a ball.
class AnchorTest : public GrowthFixture {
protected:
    // State before a move. The shell has to be kept here because a moved cube gets another parent.
    struct Placed {
        Collectable* cube;
        Transform* shell;
        float distance;
    };
    // Cubes on the first four shells of every direction, slightly off each segment node.
    std::vector<Placed> FillHull(int perSegment) {
        std::vector<Placed> out;
        for (auto& g : controller->segmentAndDirections)
            for (size_t k = 0; k < g.segmentAndCubes.size(); ++k)
                for (int i = 0; i < perSegment; ++i) {
                    // Each shell in a group gets perSegment cubes, so 4 directions with 10 shells
                    // and 5 cubes a shell give 200.
                    Transform* seg = g.segmentAndCubes[k].segment();
                    Collectable* c = AttachCube(seg, {0.02f * static_cast<float>(i), 0.01f, 0});
                    out.push_back({c, seg, Distance(c)});
                }
        return out;
    }
    // Measured between world positions, so a ball away from the origin gives the same figures.
    float Distance(Collectable* c) { return glm::distance(c->transform()->position(), ball->transform()->position()); }
};

TEST_F(AnchorTest, BuildsTenShellsPerDirectionAndRegistersThemByDirection) {
    const std::vector<glm::vec3> dirs = SphereObjectGenerator::FibonacciDirections(20);
    MakeBall(dirs);
    ASSERT_EQ(hull->transform()->childCount(), 20u);
    EXPECT_EQ(generator->objects.size(), 200u);
    ASSERT_EQ(controller->segmentAndDirections.size(), 20u);
    for (size_t d = 0; d < 20; ++d) {
        Transform* dir = hull->transform()->GetChild(d);
        const std::string text = SphereObjectGenerator::VectorText(dirs[d]);
        EXPECT_EQ(dir->gameObject()->name(), text);
        EXPECT_EQ(dir->localPosition(), glm::vec3(0.0f));
        ASSERT_EQ(dir->childCount(), 10u);
        EXPECT_EQ(controller->segmentAndDirections[d].segmentAndCubes.size(), 10u);
        for (size_t k = 0; k < 10; ++k) {
            Transform* seg = dir->GetChild(k);
            EXPECT_EQ(seg->gameObject()->name(), "Object_" + text);
            // The generator's list is flat, direction by direction: shell 4 of direction 3 is
            // entry 34.
            EXPECT_EQ(generator->objects[d * 10 + k].Get(), seg->gameObject());
            EXPECT_EQ(controller->segmentAndDirections[d].segmentAndCubes[k].segment(), seg);
            // levelRadius counts from 1 and holds diameters, hence the half: shell 0 lies at 0.75
            // * 0.5 = 0.375.
            const float r = controller->levelRadius->at(static_cast<int>(k) + 1) * 0.5f;
            EXPECT_NEAR(glm::distance(seg->position(), glm::normalize(dirs[d]) * r), 0.0f, 1e-5f);
            EXPECT_NEAR(glm::dot(seg->forward(), glm::normalize(dirs[d])), 1.0f, 1e-5f);
        }
    }
}

TEST_F(AnchorTest, TwoVectorsOfOneDirectionMakeTwoNodesButOneGroup) {
    // The first two vectors differ only in length. Nodes are made per vector, groups per
    // normalised direction, so the first group collects 2 * 10 segments.
    MakeBall({{0, 0, 1}, {0, 0, 2}, {1, 0, 0}});
    EXPECT_EQ(hull->transform()->childCount(), 3u);
    ASSERT_EQ(controller->segmentAndDirections.size(), 2u);
    EXPECT_EQ(controller->segmentAndDirections[0].segmentAndCubes.size(), 20u);
    EXPECT_EQ(controller->segmentAndDirections[1].segmentAndCubes.size(), 10u);
    EXPECT_NEAR(glm::distance(controller->segmentAndDirections[0].localDirection, glm::vec3(0, 0, 1)), 0.0f, 1e-6f);
}

TEST_F(AnchorTest, AGrowthMovesFreeCubesOneShellOutAndHoldsTheRest) {
    MakeBall({{1, 0, 0.2f}, {0, 0.3f, -1}, {-1, 0.1f, 0}, {0.2f, 0.1f, 1}});
    // Away from the origin, a move measured from the world's centre instead of the ball's would
    // give wrong distances.
    ball->transform()->SetPosition({1, 0.5f, -2});
    const std::vector<Placed> placed = FillHull(5);  // 200 cubes
    generator->Move(0.2f, 2.0f);                     // level 1 to 2
    simulate(0.3f);
    int held = 0;
    for (const Placed& p : placed) {
        Transform* t = p.cube->transform();
        if (p.cube->lockMoveInsideOfBall) {
            ++held;
            EXPECT_EQ(t->parent(), p.shell);
            EXPECT_NEAR(Distance(p.cube), p.distance, 1e-4f);
            // A held cube is drawn 1.25 times the level 2 hull scale: 0.18 * 1.25 = 0.225.
            EXPECT_NEAR(t->localScale().x, 0.225f, 1e-6f);
        } else {
            // Sibling index 9 is the outermost shell, so a cube there keeps its parent but still
            // moves away from the centre.
            const int next = std::min(p.shell->GetSiblingIndex() + 1, 9);
            EXPECT_EQ(t->parent(), p.shell->parent()->GetChild(static_cast<size_t>(next)));
            // The factor is 1 + 0.2 / 2, because Move takes a change of diameter-like size and
            // half of it counts.
            EXPECT_NEAR(Distance(p.cube), p.distance * 1.1f, 1e-4f);
            EXPECT_NEAR(t->localScale().x, 0.18f, 1e-6f);
        }
    }
    // One in four, give or take what 200 draws allow.
    EXPECT_GT(held, 30);
    // The mean is 50 and the standard deviation about 6, so both bounds lie more than three
    // deviations away.
    EXPECT_LT(held, 70);

    // Held for good: the next growth only rescales them, to 1.25 times the new hull scale.
    std::vector<std::pair<Collectable*, float>> heldBefore;
    for (const Placed& p : placed)
        if (p.cube->lockMoveInsideOfBall) heldBefore.emplace_back(p.cube, Distance(p.cube));
    generator->Move(0.2f, 3.0f);
    simulate(0.3f);
    for (auto [cube, distance] : heldBefore) {
        EXPECT_NEAR(Distance(cube), distance, 1e-4f);
        EXPECT_NEAR(cube->transform()->localScale().x, 0.184f * 1.25f, 1e-4f);
    }
}

TEST_F(AnchorTest, AGrownHullIsMovedOverSeveralFramesEachCubeOnce) {
    MakeBall({{1, 0, 0.2f}, {0, 0.3f, -1}, {-1, 0.1f, 0}, {0.2f, 0.1f, 1}});
    const std::vector<Placed> placed = FillHull(60);  // 2 400 cubes, 600 a direction
    ASSERT_GT(placed.size(), static_cast<size_t>(SphereObjectGenerator::kMoveCubesPerFrame));
    generator->Move(0.2f, 2.0f);
    // The first frame's share: whole directions, short of the hull.
    const int first = generator->ShellMovesRunning();
    EXPECT_GE(first, SphereObjectGenerator::kMoveCubesPerFrame);
    EXPECT_LT(first, static_cast<int>(placed.size()));
    // Twice the time the small hull gets, because later directions start their moves in later
    // frames.
    simulate(0.6f);
    int held = 0;
    for (const Placed& p : placed) {
        if (p.cube->lockMoveInsideOfBall) {
            ++held;
            EXPECT_EQ(p.cube->transform()->parent(), p.shell);
            EXPECT_NEAR(Distance(p.cube), p.distance, 1e-4f);
            continue;
        }
        // One shell out and 1.1 times as far, never twice.
        const int next = std::min(p.shell->GetSiblingIndex() + 1, 9);
        EXPECT_EQ(p.cube->transform()->parent(), p.shell->parent()->GetChild(static_cast<size_t>(next)));
        EXPECT_NEAR(Distance(p.cube), p.distance * 1.1f, 1e-4f);
        EXPECT_NEAR(p.cube->transform()->localScale().x, 0.18f, 1e-6f);
    }
    // 600 are expected with a deviation of about 21, so the bounds leave seven deviations on
    // either side.
    EXPECT_GT(held, 450);
    EXPECT_LT(held, 750);
    EXPECT_EQ(generator->ShellMovesRunning(), 0);
}

TEST_F(AnchorTest, AShrinkPullsFreeCubesInwardWhileTheyStillChangeShellOutward) {
    MakeBall({{1, 0, 0.2f}, {0, 0.3f, -1}});
    const std::vector<Placed> placed = FillHull(3);
    // A change of -0.4 gives the factor 1 - 0.4 / 2 = 0.8.
    generator->Move(-0.4f, 1.0f);
    simulate(0.3f);
    int moved = 0;
    for (const Placed& p : placed) {
        if (p.cube->lockMoveInsideOfBall) continue;
        ++moved;
        EXPECT_NEAR(Distance(p.cube), p.distance * 0.8f, 1e-4f);
        // Not strictly greater, because cubes from the outermost shell have no further one to go
        // to.
        EXPECT_GE(p.cube->transform()->parent()->GetSiblingIndex(), p.shell->GetSiblingIndex());
    }
    // Without this the test would pass with nothing checked if all the cubes were held.
    EXPECT_GT(moved, 0);
}

TEST_F(AnchorTest, KillSequenceStopsOnlyATweenOfTheLatestMove) {
    MakeBall({{1, 0, 0.2f}});
    Transform* outer = controller->segmentAndDirections[0].segmentAndCubes[9].segment();
    Collectable* a = AttachCube(outer, {0, 0, 0});
    Collectable* b = AttachCube(outer, {0.02f, 0, 0});
    Collectable* untouched = AttachCube(outer, {0.04f, 0, 0});
    untouched->gameObject()->SetActive(false);  // hidden cubes are not moved
    const float start = Distance(a);
    const float startB = Distance(b);
    // Fixes the random draw so that neither a nor b is held; the assertions further down confirm
    // it.
    Random::Seed(1);
    generator->Move(1.0f, 10.0f);
    EXPECT_EQ(a->transform()->parent(), outer);  // the outermost shell is as far as it goes
    EXPECT_EQ(generator->ShellMovesRunning(), 2);
    // This cube has no tween, so the call must leave the other two running.
    generator->KillSequence(untouched->transform());
    // Six frames are about 0.1 s, which leaves a's tween partly done when it is killed.
    step(6);
    generator->KillSequence(a->transform());
    const float stoppedAt = Distance(a);
    simulate(0.3f);
    EXPECT_FLOAT_EQ(Distance(a), stoppedAt);
    ASSERT_FALSE(a->lockMoveInsideOfBall);  // the seed lets both move
    ASSERT_FALSE(b->lockMoveInsideOfBall);
    EXPECT_GT(stoppedAt, start);
    // The full move would end at 1.5 times the start; the margin shows that the tween was cut
    // short.
    EXPECT_LT(stoppedAt, start * 1.5f - 1e-3f);
    // b ran to its end: 1 + deltaRadius / 2 times as far out.
    EXPECT_NEAR(Distance(b), startB * 1.5f, 1e-4f);
}

TEST(HullDirections, AFibonacciListIsWellSpreadAndOffTheVerticalAxis) {
    for (int n : {20, 320}) {
        SCOPED_TRACE(n);
        const auto dirs = SphereObjectGenerator::FibonacciDirections(n);
        ASSERT_EQ(dirs.size(), static_cast<size_t>(n));
        // The spacing of n evenly spread points is about sqrt(4 pi / n) radians.
        const float even = std::sqrt(4.0f * 3.14159265f / static_cast<float>(n));
        float nearest = 10.0f;
        glm::vec3 sum(0.0f);
        for (size_t i = 0; i < dirs.size(); ++i) {
            EXPECT_NEAR(glm::length(dirs[i]), 1.0f, 1e-5f);
            // A direction parallel to y has no unique look rotation with y as the up vector.
            EXPECT_LT(std::abs(dirs[i].y), 0.9999f);
            sum += dirs[i];
            // Rounding can push the dot product of unit vectors just past 1, where acos returns
            // NaN, hence the clamp.
            for (size_t j = i + 1; j < dirs.size(); ++j) nearest = std::min(nearest, std::acos(std::clamp(glm::dot(dirs[i], dirs[j]), -1.0f, 1.0f)));
        }
        // For 20 directions the even spacing is about 0.79 radians and the limit 0.48; for 320
        // they are 0.20 and 0.12.
        EXPECT_GT(nearest, 0.6f * even);
        EXPECT_LT(glm::length(sum) / static_cast<float>(n), 0.05f);  // no side is favoured
    }
}

}  // namespace
}  // namespace br::test
