// Hull attachment: the attachment step (eight takes a frame, the take rule, the flight and the
// arrival 0.2 s later, the centre while growing), the segment choice, the far-side visibility,
// the render sweep (its start at 350, thinning batches, the cap), an empty hull, colour tallies.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Collider.h"
#include "game/collection/CollectableParent.h"
#include "tests/game/collection/GrowthFixture.h"

namespace br::test {
namespace {

const std::vector<glm::vec3> kDirections = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {0, 0.5f, 1}, {1, 0, 1}, {1, 0, 0.5f}};

class HullTest : public GrowthFixture {
protected:
    void SetUp() override {
        GrowthFixture::SetUp();
        MakeBall(kDirections);
    }
    GameObject* DirectionNode(size_t group) { return controller->segmentAndDirections[group].directionNode(); }
    Transform* Segment(size_t group, size_t shell) {
        return controller->segmentAndDirections[group].segmentAndCubes[shell].segment();
    }
    int TakenCount(const std::vector<Collectable*>& cubes) {
        int n = 0;
        for (auto* c : cubes) n += c->isTake;
        return n;
    }
};

TEST_F(HullTest, AtMostEightCubesAreTakenPerFrame) {
    std::vector<Collectable*> cubes;
    for (int i = 0; i < 12; ++i) {
        const float a = static_cast<float>(i) * 0.5236f;
        cubes.push_back(MakeCube({0.45f * std::cos(a), 0.0f, 0.45f * std::sin(a)}));
    }
    StartPlay();
    step();
    EXPECT_EQ(TakenCount(cubes), 8);
    step();
    EXPECT_EQ(TakenCount(cubes), 12);
    for (auto* c : cubes) EXPECT_EQ(c->gameObject()->layer(), Layers::NameToLayer("TakenCollectable"));
}

TEST_F(HullTest, ACubeOfAnObjectAboveTheBallsLevelStaysPut) {
    GameObject* root = scene().CreateGameObject("Object");
    GameObject* total = scene().CreateGameObject("TotalMesh", root->transform());
    total->SetTag("TotalMesh");
    total->AddComponent<BoxCollider>();
    GameObject* group = scene().CreateGameObject("Cubes", root->transform());
    std::vector<Collectable*> cubes;
    for (int i = 0; i < 20; ++i) {
        GameObject* c = scene().CreateGameObject("Cube", group->transform());
        c->transform()->SetLocalPosition({0.3f, 0.05f * static_cast<float>(i), 0});
        c->transform()->SetLocalScale(glm::vec3(0.15f));
        c->AddComponent<BoxCollider>();
        cubes.push_back(c->AddComponent<Collectable>());
    }
    auto* parent = root->AddComponent<CollectableParent>();
    parent->level = 3;
    parent->totalMeshTransform = total;
    parent->cubesParent = group;
    step();
    group->SetActive(true);  // opened, as a big enough touch would
    StartPlay();
    const glm::vec3 before = cubes[0]->transform()->position();
    step(10);
    EXPECT_EQ(TakenCount(cubes), 0);
    EXPECT_EQ(cubes[0]->transform()->position(), before);
    EXPECT_EQ(controller->InsideCubeCount(), 0);

    parent->level = 1;
    step(3);
    EXPECT_GT(TakenCount(cubes), 0);
}

TEST_F(HullTest, ATakenCubeArrivesOnTheSurfaceAndIsCountedTwoTenthsLater) {
    Collectable* cube = MakeCube({0.5f, 0.0f, 0.02f}, ColorType::BLUE);
    StartPlay();
    step();
    ASSERT_TRUE(cube->isTake);
    EXPECT_EQ(cube->transform()->parent(), Segment(0, 0));  // direction +x, innermost shell
    EXPECT_EQ(controller->InsideCubeCount(), 0);
    EXPECT_EQ(colors->Find(ColorType::BLUE), nullptr);
    step(10);
    EXPECT_EQ(controller->InsideCubeCount(), 0);
    ratios.clear();
    step(3);
    EXPECT_EQ(controller->InsideCubeCount(), 1);
    ASSERT_NE(colors->Find(ColorType::BLUE), nullptr);
    EXPECT_EQ(colors->Find(ColorType::BLUE)->count, 1);
    EXPECT_EQ(ratios.size(), 1u);
    EXPECT_NEAR(glm::length(cube->transform()->position()), 0.375f, 1e-4f);
    EXPECT_FLOAT_EQ(cube->transform()->localScale().x, 0.18f);
    // The segment's list knows it from the take on.
    const auto& list = controller->segmentAndDirections[0].segmentAndCubes[0].cubes;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Get(), cube->gameObject());
}

TEST_F(HullTest, ACubeTakenWhileGrowingEndsAtTheCentre) {
    StartPlay();
    ball->transform()->SetPosition({2, 0, 0});
    controller->SetInsideCubeCount(50);  // level 2: growing from now on
    ASSERT_TRUE(controller->calculatePhysicsLock);
    Collectable* cube = MakeCube({2.45f, 0.0f, 0.0f});
    step();
    ASSERT_TRUE(cube->isTake);
    EXPECT_EQ(cube->transform()->parent(), ball->transform());
    simulate(1.0f);
    EXPECT_EQ(controller->InsideCubeCount(), 51);
    EXPECT_EQ(cube->transform()->parent()->parent()->parent(), hull->transform());
    EXPECT_NEAR(glm::distance(cube->transform()->position(), glm::vec3(2, 0, 0)), 0.0f, 1e-4f);
}

TEST_F(HullTest, SegmentChoiceTakesTheNearestDirectionThenTheNearestShell) {
    struct Case {
        glm::vec3 point;
        size_t group, shell;
    };
    // Shell radii: half of 0.75, 0.95, 1.15, 1.35, 1.65, 2, 2.25, 3, 3.5, 4.
    const Case cases[] = {
        {{0.4f, 0, 0}, 0, 0},
        {{1.0f, 0.05f, 0}, 0, 5},
        {{0.1f, 0, 2.1f}, 1, 9},
        {{-0.6f, 0, 0.01f}, 2, 2},
        {{0, 0.2f, 0.4f}, 4, 1},
        {{0.5f, 0, 0.5f}, 5, 3},
        {{0.3f, 0, 0.3f}, 5, 0},
        {{0.7f, 0, 0.7f}, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << "," << c.point.z);
        SegmentAndCubes* s = controller->GetCubeSegments(c.point);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->segment(), Segment(c.group, c.shell));
    }
    // Exactly between +x and +z (with only the four axes left): the earlier group wins.
    controller->segmentAndDirections.resize(4);
    EXPECT_EQ(controller->GetCubeSegments({0.3f, 0, 0.3f})->segment(), Segment(0, 0));
    EXPECT_EQ(controller->GetCubeSegments({-0.3f, 0, -0.3f})->segment(), Segment(2, 0));
}

TEST_F(HullTest, TheFarSideOfTheBallIsHiddenWhileNotGrowing) {
    // Camera forward is +z. Angles to it: +x 90, +z 0, -x 90, -z 180, (0,.5,1) 26.6, (1,0,1) 45,
    // (1,0,.5) 63.4; the visibility angle is 60.
    const bool shown[] = {true, false, true, true, false, false, true};
    StartPlay();
    step();
    for (size_t g = 0; g < kDirections.size(); ++g) EXPECT_EQ(DirectionNode(g)->activeSelf(), shown[g]) << g;
    // A growth shows the whole hull until the lock lifts, then hides the far side again.
    controller->SetInsideCubeCount(50);
    simulate(0.3f);
    for (size_t g = 0; g < kDirections.size(); ++g) EXPECT_TRUE(DirectionNode(g)->activeSelf()) << g;
    simulate(0.6f);
    for (size_t g = 0; g < kDirections.size(); ++g) EXPECT_EQ(DirectionNode(g)->activeSelf(), shown[g]) << g;
    // Hidden cubes are still inside the ball.
    EXPECT_EQ(controller->InsideCubeCount(), 50);
}

TEST_F(HullTest, TheCapKeepsAFewCubesOnInnerShellsAndCutsTheRest) {
    struct Case {
        int cap;
        std::vector<size_t> left;
    };
    const Case cases[] = {
        {30, {3, 4, 8, 15}},   // 53 cubes, 23 over
        {53, {10, 8, 20, 15}}, // at the cap: nothing lost
        {52, {9, 8, 20, 15}},
        {20, {3, 4, 5, 8}},
    };
    const int counts[] = {10, 8, 20, 15};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        for (size_t k = 0; k < 4; ++k) {
            Transform* seg = Segment(0, k);
            while (seg->childCount()) scene().DestroyImmediate(seg->GetChild(0)->gameObject());
            // Innermost segment: the first five held, the rest still moving outward.
            for (int i = 0; i < counts[k]; ++i) AttachCube(seg, {0.0f, 0.01f * static_cast<float>(i), 0}, k == 0 && i < 5);
        }
        controller->maxCubeCountSegment = c.cap;
        controller->RebuildAndCap(controller->segmentAndDirections[0]);
        for (size_t k = 0; k < 4; ++k) {
            size_t active = 0;
            for (Transform* t : Segment(0, k)->children()) active += t->gameObject()->activeSelf();
            EXPECT_EQ(active, c.left[k]) << k;
            EXPECT_EQ(controller->segmentAndDirections[0].segmentAndCubes[k].cubes.size(), c.left[k]) << k;
        }
        if (c.cap == 30) {
            // Moving cubes went first: of the held five, the first two were needed as well.
            Transform* inner = Segment(0, 0);
            for (int i = 0; i < 10; ++i) EXPECT_EQ(inner->GetChild(static_cast<size_t>(i))->gameObject()->activeSelf(), i >= 2 && i < 5) << i;
            // The third segment held more than the excess: its first 12 went.
            for (int i = 0; i < 20; ++i) EXPECT_EQ(Segment(0, 2)->GetChild(static_cast<size_t>(i))->gameObject()->activeSelf(), i >= 12) << i;
        }
    }
}

TEST_F(HullTest, TheSweepStartsAt350AndKeepsGoingWhenTheCountFalls) {
    controller->maxCubeCountSegment = 5;
    StartPlay();
    for (int i = 0; i < 20; ++i) AttachCube(Segment(0, 0), {0.0f, 0.1f * static_cast<float>(i), 0});
    auto activeOnShell = [&] {
        int n = 0;
        for (Transform* t : Segment(0, 0)->children()) n += t->gameObject()->activeSelf();
        return n;
    };
    controller->insideCubeCount = 349;
    simulate(0.5f);
    EXPECT_EQ(activeOnShell(), 20);
    controller->insideCubeCount = 350;
    simulate(0.5f);
    EXPECT_EQ(activeOnShell(), 5);
    controller->insideCubeCount = 10;
    for (int i = 0; i < 20; ++i) AttachCube(Segment(0, 0), {0.05f, 0.1f * static_cast<float>(i), 0});
    simulate(0.5f);
    EXPECT_EQ(activeOnShell(), 5);
}

TEST_F(HullTest, ThinningHidesNearDuplicatesOnlyInsideOneBatchAndOnlyOffTheCamerasSide) {
    struct Case {
        int second;              // index of the cube placed 0.05 from the one before it
        glm::vec3 cameraForward;
        bool secondHidden;
    };
    const Case cases[] = {
        {11, {0, 0, 1}, true},    // same batch, the +x group is sideways to the camera
        {80, {0, 0, 1}, false},   // the pair straddles two batches
        {11, {-1, 0, 0}, false},  // the group faces the camera: not thinned
    };
    controller->maxCubeCountSegment = 1000;
    StartPlay();
    controller->insideCubeCount = 350;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        Transform* seg = Segment(0, 0);
        while (seg->childCount()) scene().DestroyImmediate(seg->GetChild(0)->gameObject());
        auto& list = controller->segmentAndDirections[0].segmentAndCubes[0].cubes;
        list.clear();
        for (int i = 0; i < 100; ++i) {
            const float y = i == c.second ? 0.1f * static_cast<float>(i - 1) + 0.05f : 0.1f * static_cast<float>(i);
            list.emplace_back(AttachCube(seg, {0, y, 0})->gameObject());
        }
        camera->transform()->SetRotation(glm::quatLookAt(-c.cameraForward, glm::vec3(0, 1, 0)));
        ASSERT_NEAR(glm::distance(camera->transform()->forward(), c.cameraForward), 0.0f, 1e-5f);
        simulate(0.5f);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(seg->GetChild(static_cast<size_t>(i))->gameObject()->activeSelf(), !(i == c.second && c.secondHidden)) << i;
    }
}

TEST_F(HullTest, TalliesCountByColourAndKeepEmptiedEntries) {
    Collectable* red = MakeCube({5, 0, 5}, ColorType::RED);
    Collectable* green = MakeCube({6, 0, 5}, ColorType::GREEN);
    colors->AddCube(*red);
    colors->AddCube(*green);
    colors->AddCube(*red);
    ASSERT_EQ(colors->colorTypeAndCounts.size(), 2u);
    EXPECT_EQ(colors->colorTypeAndCounts[0].colorType, ColorType::RED);
    EXPECT_EQ(colors->colorTypeAndCounts[0].count, 2);
    EXPECT_EQ(colors->colorTypeAndCounts[1].count, 1);
    colors->RemoveCube(*green);
    EXPECT_EQ(colors->colorTypeAndCounts[1].count, 0);
    ASSERT_EQ(colors->colorTypeAndCounts.size(), 2u);
    // A colour without an entry gets none from a removal.
    Collectable* blue = MakeCube({7, 0, 5}, ColorType::BLUE);
    colors->RemoveCube(*blue);
    EXPECT_EQ(colors->colorTypeAndCounts.size(), 2u);
}

class EmptyHullTest : public GrowthFixture {};

TEST_F(EmptyHullTest, NothingIsTakenWithoutASegment) {
    MakeBall({});
    Collectable* cube = MakeCube({0.4f, 0, 0});
    const glm::vec3 at = cube->transform()->position();
    controller->OnGameStart();
    controller->insideCubeCount = 400;  // the sweep waits for a hull instead of failing
    simulate(0.5f);
    EXPECT_FALSE(cube->isTake);
    EXPECT_EQ(cube->transform()->position(), at);
    EXPECT_TRUE(controller->segmentAndDirections.empty());
}

}  // namespace
}  // namespace br::test
