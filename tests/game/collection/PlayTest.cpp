// The play behaviour of collectable cubes and objects: the take rule, the 94 % break, the loose
// cube's settling, the black-hole push, and pushing an object the ball is too small for.
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableController.h"
#include "game/collection/CollectableParent.h"
#include "game/collection/TotalMeshCollisionControl.h"
#include "samples/Object.h"
#include "samples/Stage.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

// Drives collectable objects through their life against a floor and a bare ball controller: opened
// by a contact, taken cube by cube, broken once too few cubes remain, settled, or pushed whole.
// The tests call DisableNonStaticCollider, Take and Move directly where play would have the ball
// touch something, and set the ball's level by hand. Work that the code spreads over time is
// watched by advancing the fixture with step() or simulate() between checks. An object has to be
// opened before its cubes are taken, so MakeObject does that itself, while MakeBigObject leaves it
// to the test, which wants to see the opening happen.
class PlayTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        samples::BuildFloor(scene());
        controller = scene().CreateGameObject("Ball")->AddComponent<CollectableController>();
        step();
    }

    // An object like the voxel loader builds: merged mesh, movable mesh, a group of n cubes in
    // a row along x (0.15 apart, resting on the ground).
    CollectableParent* MakeObject(int n, int level, glm::vec3 at = {5, 0, 5}) {
        // Seven columns keep the rows short, so a larger n stacks upward or outward instead of
        // making one long line; tests that need a different shape call BuildObject themselves.
        auto* p = samples::BuildObject(scene(), {.at = at, .level = level, .cubes = n, .columns = 7, .size = 1.0f});
        step();
        p->DisableNonStaticCollider();  // open it, as the ball's contact does
        step();
        return p;
    }
    // A big object whose cubes draw themselves (the sample's cubes have no renderer).
    CollectableParent* MakeBigObject(int n, glm::vec3 at) {
        auto* p = samples::BuildObject(scene(), {.at = at, .level = 1, .cubes = n, .columns = 50, .size = 8.0f});
        // Without a renderer on each cube, the tests could not tell whether a cube draws itself or
        // is still drawn by the merged mesh.
        for (Transform* c : p->cubesParent->transform()->children()) c->gameObject()->AddComponent<MeshRenderer>();
        return p;
    }
    void SetBallLevel(float l) { controller->currentLevel = l; }
    int Layer(const char* name) { return Layers::NameToLayer(name); }

    CollectableController* controller = nullptr;
};

// A take succeeds when the ball's level is at least the object's: 3 against 3 passes, 2 against 3
// fails. A refused take must leave no trace, so layer, collider and list are checked in both
// outcomes. One cube of 100 is too few to break the object, which would change the layers of the
// others.
TEST_F(PlayTest, TakeRuleFollowsTheObjectLevel) {
    struct Case {
        int objectLevel, ballLevel;
        bool taken;
    };
    for (Case c : {Case{1, 1, true}, Case{3, 2, false}, Case{3, 3, true}, Case{2, 9, true}}) {
        SCOPED_TRACE(testing::Message() << "object " << c.objectLevel << " ball " << c.ballLevel);
        CollectableParent* p = MakeObject(100, c.objectLevel);
        Collectable* cube = p->collectables.front().Get();
        // Read before the take, because a refused take is compared with this value.
        const int layer = cube->gameObject()->layer();
        EXPECT_EQ(cube->Take(c.ballLevel), c.taken);
        EXPECT_EQ(cube->isTake, c.taken);
        EXPECT_EQ(cube->gameObject()->layer(), c.taken ? Layer("TakenCollectable") : layer);
        EXPECT_EQ(cube->col->enabled(), !c.taken);
        EXPECT_EQ(p->collectables.size(), c.taken ? 99u : 100u);
    }
}

// The count is two full slices plus 300, so opening needs three rounds: one at the contact itself
// and one in each of the next two steps. The merged mesh may go only when the last cube is out,
// otherwise the cubes still waiting would vanish from view.
TEST_F(PlayTest, ABigObjectOpensASliceAFrameNearestTheBallFirstUnderItsMergedMesh) {
    const size_t slice = CollectableParent::kOpenPerFrame;
    auto* p = MakeBigObject(static_cast<int>(2 * slice + 300), {5, 0, 5});
    step();
    p->DisableNonStaticCollider();
    const glm::vec3 ball = controller->transform()->position();
    // Counts only cubes still in the object's list, so a taken cube drops out of the number even
    // though it remains active.
    const auto out = [&] {
        size_t k = 0;
        for (auto& c : p->collectables) k += c->gameObject()->activeInHierarchy() ? 1 : 0;
        return k;
    };
    ASSERT_EQ(out(), slice);
    // Starting values that any real cube replaces: the farthest cube already out must be no
    // farther from the ball than the nearest one still waiting.
    float farthestOut = 0.0f, nearestIn = 1e9f;
    Collectable* first = nullptr;
    for (auto& c : p->collectables) {
        const float d = glm::distance(c->transform()->position(), ball);
        if (c->gameObject()->activeInHierarchy()) {
            farthestOut = std::max(farthestOut, d);
            if (!first) first = c.Get();
        } else {
            nearestIn = std::min(nearestIn, d);
        }
    }
    EXPECT_LE(farthestOut, nearestIn);
    // A take while it opens: the taken cube shows, the merged mesh goes on drawing the rest.
    ASSERT_TRUE(first && first->Take(1));
    EXPECT_TRUE(p->totalMeshTransform->activeSelf());
    EXPECT_TRUE(first->renderer()->enabled());
    EXPECT_FALSE(p->collectables.back()->renderer()->enabled());
    step();
    // The first slice lost its taken cube and the second came out whole, hence two slices less
    // one.
    EXPECT_EQ(out(), 2 * slice - 1);
    EXPECT_TRUE(p->totalMeshTransform->activeSelf());
    step();
    EXPECT_EQ(out(), p->collectables.size());
    EXPECT_FALSE(p->totalMeshTransform->activeSelf());
    for (auto& c : p->collectables) EXPECT_TRUE(c->renderer()->enabled());
    // Opened once: a second contact changes nothing.
    p->DisableNonStaticCollider();
    EXPECT_EQ(out(), p->collectables.size());
}

// Two ways an opening can end. Object p breaks halfway, which must release the waiting cubes at
// once because the merged mesh disappears with the break. Object q is never touched again and
// finishes opening by itself.
TEST_F(PlayTest, ABreakWhileOpeningLetsEveryCubeOutAndANoTakeOpeningKeepsTheMergedMesh) {
    const int n = static_cast<int>(3 * CollectableParent::kOpenPerFrame);
    auto* p = MakeBigObject(n, {5, 0, 5});
    auto* q = MakeBigObject(n, {-5, 0, -5});
    step();
    p->DisableNonStaticCollider();
    q->DisableNonStaticCollider();
    // Taken from outside the frame (no slice between): the object breaks before it is out.
    while (!p->isDestroyed) {
        Collectable* c = nullptr;
        for (auto& cube : p->collectables)
            if (cube->gameObject()->activeInHierarchy()) c = cube.Get();
        ASSERT_TRUE(c && c->Take(1));
    }
    EXPECT_FALSE(p->opening());
    for (auto& c : p->collectables) EXPECT_TRUE(c->gameObject()->activeInHierarchy());
    EXPECT_FALSE(p->totalMeshTransform->activeSelf());
    // Object q had one slice out at the contact and needs two more steps; the third is spare.
    for (int i = 0; i < 3; ++i) step();
    EXPECT_FALSE(q->opening());
    // Nothing taken: the merged mesh stays until the first take, as for a small object.
    EXPECT_TRUE(q->totalMeshTransform->activeSelf());
    EXPECT_FALSE(q->collectables.front()->renderer()->enabled());
}

// A second take is refused whatever the ball's level, and it must not shrink the list again. A
// cube that belongs to no object has no level to compare with, so level 1 is enough.
TEST_F(PlayTest, ATakenCubeCannotBeTakenAgainAndACubeWithoutObjectAlwaysCan) {
    CollectableParent* p = MakeObject(100, 1);
    Collectable* cube = p->collectables.front().Get();
    ASSERT_TRUE(cube->Take(1));
    EXPECT_FALSE(cube->Take(10));
    EXPECT_EQ(p->collectables.size(), 99u);

    GameObject* lone = scene().CreateGameObject("Lone");
    lone->AddComponent<BoxCollider>();
    auto* free = lone->AddComponent<Collectable>();
    step();
    EXPECT_TRUE(free->Take(1));
}

TEST_F(PlayTest, AKnockedOffCubeRemembersItsObject) {
    CollectableParent* p = MakeObject(100, 3);
    SetBallLevel(3);
    Collectable* cube = p->collectables.front().Get();
    ASSERT_TRUE(cube->Take(3));
    cube->transform()->SetParent(nullptr, true);  // it rode on the ball, then fell off
    // Cleared by hand because a cube still marked as taken is refused for that reason alone, and
    // the level rule would not be reached.
    cube->isTake = false;
    // The cube has left both the object's list and its hierarchy, yet level 3 is still demanded of
    // the ball.
    EXPECT_FALSE(cube->Take(2));
    EXPECT_TRUE(cube->Take(3));
}

// The limit is strict: exactly 94 % still holds. With 16 cubes one take leaves 15, or 93.75 %, and
// breaks it. With 17 the first take leaves 94.1 % and the second 88.2 %. With 100 the sixth take
// leaves exactly 94 and the seventh breaks it.
TEST_F(PlayTest, ObjectBreaksOnceFewerThan94PercentRemain) {
    struct Case {
        int cubes, takesToBreak;
    };
    for (Case c : {Case{16, 1}, Case{17, 2}, Case{100, 7}}) {
        SCOPED_TRACE(c.cubes);
        CollectableParent* p = MakeObject(c.cubes, 1);
        for (int i = 1; i <= c.takesToBreak; ++i) {
            EXPECT_FALSE(p->isDestroyed) << "before take " << i;
            ASSERT_TRUE(p->collectables.front()->Take(1));
        }
        EXPECT_TRUE(p->isDestroyed);
        EXPECT_FALSE(p->totalMeshTransform->activeSelf());
        // Every cube left is loose: a body, and the settling window's layer.
        for (auto& cube : p->collectables) {
            EXPECT_NE(cube->body(), nullptr);
            EXPECT_EQ(cube->gameObject()->layer(), Layer("Default"));
        }
        EXPECT_FALSE(p->Move({0, 0, 0}, 3.0f)) << "a broken object is never pushed";
    }
}

// Breaking 700 cubes starts near 657 left, since 94 % of 700 is 658. Bodies are then handed out
// 256 at a time: 256 within the breaking take, 512 after one step, and the remainder after the
// second.
TEST_F(PlayTest, ABigObjectBreaksASliceAFrame) {
    CollectableParent* p = MakeObject(700, 1);
    while (!p->isDestroyed) ASSERT_TRUE(p->collectables.front()->Take(1));
    const int left = static_cast<int>(p->collectables.size());
    // More than two slices must remain, or the third round would have nothing to do.
    ASSERT_GT(left, 2 * 256);
    const auto loose = [&] {
        int n = 0;
        for (auto& cube : p->collectables) n += cube->body() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(loose(), 256) << "the first slice at once";
    // A cube still waiting may be taken meanwhile; a take does not end the break.
    ASSERT_TRUE(p->collectables.back()->Take(1));
    step();
    EXPECT_EQ(loose(), 512);
    step();
    EXPECT_EQ(loose(), left - 1) << "every cube left is loose by the third frame";
}

// For an object of level 1 the window stays at 0.4 s up to ball level 3 and halves at level 4.
// During the window the loose cube sits on the Default layer, which keeps it out of queries for
// Collectable.
TEST_F(PlayTest, SettlingWindowIsShorterForAMuchBiggerBall) {
    struct Case {
        float ballLevel;
        float window;
    };
    for (Case c : {Case{1, 0.4f}, Case{3, 0.4f}, Case{4, 0.2f}}) {
        SCOPED_TRACE(c.ballLevel);
        SetBallLevel(c.ballLevel);
        CollectableParent* p = MakeObject(10, 1);
        ASSERT_TRUE(p->collectables.front()->Take(static_cast<int>(c.ballLevel)));
        EXPECT_FLOAT_EQ(p->activateTime, c.window);
        Collectable* loose = p->collectables.back().Get();
        // Neighbouring cubes may also lie within the sphere, so the result is searched for this
        // cube's own collider instead of being tested for emptiness.
        auto seen = [&] {
            const auto found = PhysicsWorld::Get().OverlapSphere(loose->transform()->position(), 0.05f,
                                                                 LayerMask::GetMask({"Collectable"}));
            return std::find(found.begin(), found.end(), loose->col.Get()) != found.end();
        };
        // Checks on both sides of the change: for a 0.4 s window the first look is at 0.35 s and
        // the second at 0.45 s.
        simulate(c.window - 0.05f);
        EXPECT_EQ(loose->gameObject()->layer(), Layer("Default"));
        EXPECT_FALSE(seen()) << "the attachment query cannot see it yet";
        simulate(0.1f);
        EXPECT_EQ(loose->gameObject()->layer(), Layer("Collectable"));
        EXPECT_TRUE(seen());
    }
}

// Settling needs two things: the cube has come to rest, and it lies no more than 0.75 above its
// minY. Only then is the body removed, leaving a plain collectable that can be picked up.
TEST_F(PlayTest, ALooseCubeSettlesAndLosesItsBody) {
    CollectableParent* p = MakeObject(10, 1);
    Collectable* cube = p->collectables.back().Get();
    p->collectables.front()->Take(1);  // breaks: 9 of 10 left
    ASSERT_NE(cube->body(), nullptr);
    const float minY = cube->minY;
    simulate(3.0f);
    EXPECT_EQ(cube->body(), nullptr) << "came to rest";
    EXPECT_LE(cube->transform()->position().y, minY + 0.75f);
    EXPECT_EQ(cube->gameObject()->layer(), Layer("Collectable"));
}

TEST_F(PlayTest, ACubeBelowItsFloorIsPutBackOnIt) {
    CollectableParent* p = MakeObject(10, 1);
    Collectable* cube = p->collectables.back().Get();
    p->collectables.front()->Take(1);
    // Falling fast below its floor (as through a gap): put back at minY + 0.15, body removed.
    cube->body()->SetPosition(cube->transform()->position() - glm::vec3(0, 3, 0));
    cube->body()->SetVelocity({0, -5, 0});
    simulate(0.6f);
    EXPECT_EQ(cube->body(), nullptr);
    // The tolerance accepts heights from 0.05 below minY to 0.35 above it, far from the 3 units it
    // was dropped.
    EXPECT_NEAR(cube->transform()->position().y, cube->minY + 0.15f, 0.2f);
}

// A loose cube asleep high on a heap keeps its body: it is not low enough to settle. Once it
// wakes (pushed off, or what held it up taken) and comes to rest low enough, its body goes; a
// new floor under it is looked at at once, asleep or not.
TEST_F(PlayTest, ACubeAsleepHighOnAHeapKeepsItsBodyUntilItWakesAndRestsLow) {
    enum How { Pushed, SupportTaken, FloorMoved };
    for (How how : {Pushed, SupportTaken, FloorMoved}) {
        SCOPED_TRACE(how);
        // A column of 10 cubes; taking the top one breaks it, and the 9 left stand asleep.
        auto* p = samples::BuildObject(scene(), {.at = {5.0f + 4.0f * static_cast<float>(how), 0, 5}, .level = 1, .cubes = 10, .columns = 1});
        step();
        p->DisableNonStaticCollider();
        step();
        ASSERT_TRUE(p->collectables.back()->Take(1));
        // Copied because taking cubes removes them from the object's own list, which would upset
        // the indices used below.
        std::vector<Ref<Collectable>> column(p->collectables.begin(), p->collectables.end());
        ASSERT_EQ(column.size(), 9u);
        Collectable* top = column.back().Get();
        simulate(2.0f);
        EXPECT_EQ(column.front()->body(), nullptr) << "the bottom one settled";
        ASSERT_NE(top->body(), nullptr) << "too high to settle";
        EXPECT_TRUE(top->body()->IsSleeping());
        const float y = top->body()->position().y;
        EXPECT_GT(y, top->minY + 0.75f);
        switch (how) {
            case Pushed: top->body()->AddForce({1.5f, 0, 0}, ForceMode::VelocityChange); break;
            case SupportTaken:
                // Stops one short, taking the eight cubes beneath and leaving the top one to fall.
                for (size_t i = 0; i + 1 < column.size(); ++i) ASSERT_TRUE(column[i]->Take(1));
                break;
            case FloorMoved:
                // Puts the floor 0.5 under the sleeping cube, inside the 0.75 limit, so it
                // qualifies without moving and one step is enough.
                top->Activate(0.4f, y - 0.5f);
                step();
                EXPECT_EQ(top->body(), nullptr) << "asleep and low enough over its new floor";
                // Moves on to the next case: this cube has already lost its body and has no fall
                // to wait for.
                continue;
        }
        simulate(3.0f);
        EXPECT_EQ(top->body(), nullptr) << "woke, fell and came to rest low enough";
        EXPECT_LE(top->transform()->position().y, top->minY + 0.75f);
    }
}

// The two halves of settling are separate: the layer change still happens on a deactivated cube,
// while the removal of its body does not.
TEST_F(PlayTest, AnInactiveCubeBecomesTakeableButDoesNotSettle) {
    CollectableParent* p = MakeObject(10, 1);
    Collectable* cube = p->collectables.back().Get();
    p->collectables.front()->Take(1);
    cube->gameObject()->SetActive(false);
    simulate(0.5f);
    EXPECT_EQ(cube->gameObject()->layer(), Layer("Collectable"));
    EXPECT_NE(cube->GetComponent<Rigidbody>(), nullptr) << "no settling routine removed it";
}

// The hole lies 0.5 from the row's starting line, so the broken cubes begin within its reach. No
// step runs between the take and the first checks, so the break itself has to mark the cubes and
// clear their drag.
TEST_F(PlayTest, CubesNearABlackHoleArePushedOutNeverDown) {
    GameObject* hole = scene().CreateGameObject("Hole");
    hole->SetTag("BlackHole");
    hole->transform()->SetPosition({5, 0, 4.5f});
    auto* trigger = hole->AddComponent<SphereCollider>();
    trigger->SetTrigger(true);
    step();
    CollectableParent* p = MakeObject(10, 1);
    p->collectables.front()->Take(1);
    std::vector<Ref<Collectable>> loose(p->collectables.begin(), p->collectables.end());
    for (auto& c : loose) {
        EXPECT_TRUE(c->inBlackHole);
        EXPECT_FLOAT_EQ(c->body()->drag, 0.0f);
    }
    simulate(6.0f);
    for (auto& c : loose) {
        const glm::vec3 d = c->transform()->position() - glm::vec3(5, 0, 4.5f);
        // Measured in the ground plane only, so a cube's height cannot make it seem farther away
        // than it is.
        EXPECT_GE(glm::length(glm::vec2(d.x, d.z)), 2.5f) << "pushed out of reach";
        EXPECT_FALSE(c->inBlackHole);
        EXPECT_GE(c->transform()->position().y, c->minY) << "never pushed into the floor";
    }
}

// The offset from ball to object is (2, -0.9, 2). The push drops the height and then scales to
// full speed, giving about (2.12, 0, 2.12), still 3 long. Scaling before dropping the height would
// leave it slower than asked.
TEST_F(PlayTest, PushGoesAwayFromTheBallInThePlaneAndNeverTips) {
    SetBallLevel(1);
    CollectableParent* q = MakeObject(100, 3, {6, 0, 0});
    const glm::vec3 ball(4, 0.9f, -2);  // below and to the side, higher than the object
    ASSERT_TRUE(q->Move(ball, 3.0f));
    Rigidbody* rb = q->rigidbody.Get();
    ASSERT_NE(rb, nullptr);
    EXPECT_FLOAT_EQ(rb->mass, 250.0f);
    // Sliding in the plane and turning about the vertical axis stay free; lifting and tipping are
    // locked.
    EXPECT_EQ(rb->constraints, kFreezePositionY | kFreezeRotationX | kFreezeRotationZ);
    EXPECT_NE(q->nonStaticTotalMeshTransform->GetComponent<TotalMeshCollisionControl>(), nullptr);
    const glm::vec3 v = rb->velocity();
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(v), 3.0f, 1e-4f);
    const glm::vec3 away = glm::normalize(glm::vec3(2, 0, 2));
    EXPECT_NEAR(glm::dot(glm::normalize(v), away), 1.0f, 1e-4f);
    EXPECT_FALSE(q->totalMeshTransform->activeSelf()) << "the movable mesh shows while pushed";

    const float y = q->nonStaticTotalMeshTransform->transform()->position().y;
    for (int i = 0; i < 30; ++i) {
        q->Move(ball, 3.0f);
        step();
    }
    const glm::quat r = q->nonStaticTotalMeshTransform->transform()->rotation();
    EXPECT_NEAR(q->nonStaticTotalMeshTransform->transform()->position().y, y, 1e-3f);
    // The object's up axis is compared with the world's, so turning about the vertical passes and
    // any lean lowers the value.
    EXPECT_NEAR(std::abs(glm::dot(r * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0))), 1.0f, 1e-3f) << "stays upright";
    const glm::vec3 moved = q->nonStaticTotalMeshTransform->transform()->position() - glm::vec3(6, 0, 0);
    EXPECT_GT(glm::dot(moved, away), 0.5f);
}

// At equal levels the ball can take the cubes, so Move declines and creates no body.
// EnableRigidbody gives a light body of mass 1 at rest, to be moved by whatever bumped it, where
// Move sets up mass 250 and a velocity.
TEST_F(PlayTest, MoveRefusesABigEnoughBallAndTheShoveIgnoresTheLevel) {
    CollectableParent* p = MakeObject(30, 2);
    SetBallLevel(2);
    EXPECT_FALSE(p->Move({0, 0, 0}, 3.0f));
    EXPECT_FALSE(p->rigidbody);

    SetBallLevel(1);
    p->EnableRigidbody();  // bumped by another pushed object
    ASSERT_TRUE(p->rigidbody);
    EXPECT_FLOAT_EQ(p->rigidbody->mass, 1.0f);
    EXPECT_NEAR(glm::length(p->rigidbody->velocity()), 0.0f, 1e-5f);
}

TEST_F(PlayTest, PushBodyIsRemovedAfterRestingHalfASecond) {
    SetBallLevel(1);
    CollectableParent* p = MakeObject(30, 3);
    ASSERT_TRUE(p->Move({5, 0, 3}, 1.0f));
    step();
    EXPECT_TRUE(p->rigidbody);
    simulate(1.5f);  // drag 5 after 0.25 s brings it to rest; 0.5 s at rest removes the body
    EXPECT_FALSE(p->rigidbody);
    // Looks on the mesh object itself, since an emptied reference alone would not prove that the
    // component is gone.
    EXPECT_EQ(p->nonStaticTotalMeshTransform->GetComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(p->nonStaticTotalMeshTransform->GetComponent<TotalMeshCollisionControl>(), nullptr);
    // The next push builds a new body.
    EXPECT_TRUE(p->Move({5, 0, 3}, 1.0f));
    // The removal must leave the object ready to be pushed again, with a fresh body behind the
    // same reference.
    EXPECT_TRUE(p->rigidbody);
}

}  // namespace
}  // namespace br::test
