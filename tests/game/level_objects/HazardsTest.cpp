// The level objects that take cubes off the ball, and the ball's contacts that drive them: the
// bridge's slots, its two-cubes-a-slot rule and blocker, the feeding of at most 8 cubes a frame,
// a bomb that goes off once, a wall whose joint breaks once, and the black hole's swallow.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/camera/NoiseChannel.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/services/Haptics.h"
#include "game/ball/BallCollisionController.h"
#include "game/camera/CameraManager.h"
#include "game/camera/CameraShaker.h"
#include "game/core/GameManager.h"
#include "game/level_objects/Bomb.h"
#include "game/level_objects/Bridge.h"
#include "game/level_objects/Obstacle.h"
#include "tests/game/collection/GrowthFixture.h"

namespace br::test {
namespace {

// One group of the ball for each direction, in this order; Load relies on the index matching. The
// last two are longer than 1, so they are normalized before use as an offset.
const std::vector<glm::vec3> kDirections = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {1, 1, 0}, {0, 1, 1}};

// Base of the bomb and wall fixtures too. It provides a ball with six groups and builders for
// cubes and bridges; most tests then call the contact handlers themselves instead of rolling the
// ball into things.
class HazardsTest : public GrowthFixture {
protected:
    // The base fixture comes first because the ball is built in its scene. The frame at the end
    // runs before any test touches the ball.
    void SetUp() override {
        GrowthFixture::SetUp();
        MakeBall(kDirections, 0.5f);
        step();
    }
    // `n` cubes riding on the hull, counted and tallied as if they had landed.
    void Load(int n, ColorType color = ColorType::RED) {
        // Cubes go round the groups in turn: with 8 cubes, groups 0 and 1 get two and the other
        // four get one. Calling Load again adds to what is there.
        for (int i = 0; i < n; ++i) {
            const size_t g = static_cast<size_t>(i) % kDirections.size();
            Transform* seg = controller->segmentAndDirections[g].segmentAndCubes[0].segment();
            GameObject* c = scene().CreateGameObject("Cube", seg);
            // Each cube sits 0.001 further out than the one before, so no two share a place: cube
            // 0 at 0.3, cube 399 at 0.699.
            c->transform()->SetPosition(glm::normalize(kDirections[g]) * (0.3f + 0.001f * static_cast<float>(i)));
            c->transform()->SetLocalScale(glm::vec3(0.18f));
            // Disabled, so that the cubes riding along cause no contacts of their own.
            c->AddComponent<BoxCollider>()->SetEnabled(false);
            c->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
            c->AddComponent<MeshRenderer>();
            auto* cube = c->AddComponent<Collectable>();
            cube->colorType = color;
            // The flags a landed cube would carry are set by hand, since these cubes skip the
            // pickup.
            cube->isTake = true;
            cube->onBall = true;
            colors->AddCube(*cube);
        }
        // The ball's total and the tally by colour are separate numbers. Both must go up here,
        // because feeding a bridge lowers the first and leaves the second alone.
        controller->insideCubeCount += n;
    }
    // A bridge along +z at `at`, with its blocker volume.
    Bridge* MakeBridge(glm::vec2 size, glm::vec3 at = {0, 0, 5}) {
        // The size and blocker are set before the step, because the slots are there to read once
        // this returns. blockerVolume refers to the bridge made last; an earlier bridge's volume
        // is no longer reachable through it.
        GameObject* go = scene().CreateGameObject("Bridge");
        go->transform()->SetPosition(at);
        GameObject* b = scene().CreateGameObject("Blocker", go->transform());
        b->SetTag("Blocker");
        blockerVolume = b->AddComponent<BoxCollider>();
        blockerVolume->SetTrigger(true);
        auto* bridge = go->AddComponent<Bridge>();
        bridge->size = size;
        bridge->blocker = b;
        step();
        return bridge;
    }
    // A loose cube away from the bridge with its renderer off, so a test can see that AddCube
    // moves it into place and makes it visible.
    Transform* Cube() {
        GameObject* c = scene().CreateGameObject("Cube");
        c->transform()->SetPosition({0, 1, 0});
        c->AddComponent<MeshRenderer>()->SetEnabled(false);
        return c->transform();
    }
    // Matches on the key alone, whatever its value, so a second event of the same kind with
    // another value would be counted too.
    int Events(const std::string& key) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.contains(key); }));
    }

    BoxCollider* blockerVolume = nullptr;
};

// ---- the bridge --------------------------------------------------------------------------------

TEST_F(HazardsTest, ABridgeSmallerThanOneCubeHasNoSlotAndStandsOpen) {
    // In each size at least one side is under the 0.3 of a cube. The long side of 3.0 would hold
    // ten, but ten times none is still no slot.
    for (glm::vec2 size : {glm::vec2(0.2f, 3.0f), glm::vec2(3.0f, 0.29f), glm::vec2(0.0f)}) {
        SCOPED_TRACE(size.x * 100 + size.y);
        Bridge* bridge = MakeBridge(size);
        EXPECT_TRUE(bridge->cubePoses.empty());
        EXPECT_FALSE(bridge->blocker->activeSelf()) << "the way is open: nothing could ever close it";
        Transform* cube = Cube();
        // With no slot the bridge reports complete for the very first cube and puts it away, so a
        // feeding ball stops at once.
        EXPECT_TRUE(bridge->AddCube(cube));
        EXPECT_FALSE(cube->gameObject()->activeSelf());
    }
}

TEST_F(HazardsTest, TheSlotsFillTheRectangleRowByRowFromTheStartEdge) {
    // Three cubes across and two along. In floats 0.9f / 0.3f comes out slightly under 3, so plain
    // truncation would lose a column; the count of six guards against that.
    Bridge* bridge = MakeBridge({0.9f, 0.6f});
    // Slot centres lie half a cube in from the edges: x starts at -0.45 + 0.15 = -0.3 and z at
    // -0.3 + 0.15 = -0.15. They are relative to the bridge's centre.
    const std::vector<glm::vec3> want = {{-0.3f, 0, -0.15f}, {0, 0, -0.15f}, {0.3f, 0, -0.15f},
                                         {-0.3f, 0, 0.15f},  {0, 0, 0.15f},  {0.3f, 0, 0.15f}};
    ASSERT_EQ(bridge->cubePoses.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(glm::distance(bridge->cubePoses[i], want[i]), 0.0f, 1e-5f) << i;
    EXPECT_NEAR(bridge->blocker->transform()->position().z, 5.0f - 0.3f, 1e-5f) << "at the start edge";
}

TEST_F(HazardsTest, ABridgeOfOneSlotCompletesWithItsFirstCube) {
    // The usual 2 x (N - 1) would give 0 cubes for one slot. This case needs one, and that cube
    // stays visible in the slot instead of being put away.
    Bridge* bridge = MakeBridge({0.3f, 0.3f});
    Transform* cube = Cube();
    EXPECT_TRUE(bridge->AddCube(cube));
    EXPECT_FALSE(bridge->blocker->activeSelf());
    simulate(0.2f);
    EXPECT_NEAR(glm::distance(cube->position(), glm::vec3(0, 0, 5)), 0.0f, 1e-4f);
    EXPECT_TRUE(cube->gameObject()->activeSelf());
    EXPECT_EQ(Count("bridge", "complete"), 1);
}

// 1 x 3: two cubes a slot, the blocker a third of the length on every second cube, and the last
// slot never filled: cube 4 completes it.
TEST_F(HazardsTest, AOneByThreeBridgeTakesFourCubesTwoASlot) {
    // The length of 0.9 centred on z = 5 puts the start edge at 4.55, and one third of it is 0.3,
    // which gives 4.85 for the second position.
    Bridge* bridge = MakeBridge({0.3f, 0.9f});
    ASSERT_EQ(bridge->cubePoses.size(), 3u);
    struct Step {
        int slot;
        bool hidden;  // put away in the slot
        int lastIndex;
        float blockerZ;
        bool complete;
    };
    // lastIndex moves on with the second cube of a slot, while the blocker follows one cube later.
    // Cube 2 raises the index to 1 with the blocker still at 4.55; cube 3 moves it to 4.85; cube 4
    // raises the index to 2 and completes the bridge.
    const Step steps[] = {{0, false, 0, 4.55f, false},
                          {0, true, 1, 4.55f, false},
                          {1, false, 1, 4.85f, false},
                          {1, true, 2, 4.85f, true}};
    std::vector<Transform*> cubes;
    for (const Step& s : steps) {
        SCOPED_TRACE(cubes.size());
        Transform* cube = Cube();
        cubes.push_back(cube);
        EXPECT_EQ(bridge->AddCube(cube), s.complete);
        EXPECT_EQ(bridge->lastIndex, s.lastIndex);
        // Read before any time passes: the index, the blocker and the cube's parent and scale
        // change inside AddCube, and only the cube's flight takes time.
        EXPECT_NEAR(bridge->blocker->transform()->position().z, s.blockerZ, 1e-4f);
        EXPECT_EQ(cube->parent(), bridge->transform());
        EXPECT_FLOAT_EQ(cube->localScale().x, 0.3f);
        EXPECT_TRUE(cube->gameObject()->GetComponent<MeshRenderer>()->enabled());
        EXPECT_EQ(bridge->blocker->activeSelf(), !s.complete);
        simulate(0.15f);
        // The bridge is neither turned nor scaled, so adding its position to the slot's local
        // place gives the world place.
        const glm::vec3 slot = glm::vec3(0, 0, 5) + bridge->cubePoses[static_cast<size_t>(s.slot)];
        EXPECT_NEAR(glm::distance(cube->position(), slot), 0.0f, 1e-4f) << "nothing flies off across the level";
        // Looked at after the flight: the second cube of a slot ends in the same place as the
        // first and is then switched off.
        EXPECT_EQ(cube->gameObject()->activeSelf(), !s.hidden);
    }
    EXPECT_EQ(Count("bridge", "complete"), 1);
}

TEST_F(HazardsTest, TheBlockerMovesAnNthOfTheLengthEveryTwoCubes) {
    // The share moved is one slot of ten and not one row of five, so each move is 1.5 / 10 = 0.15
    // long although a row is 0.3 deep.
    Bridge* bridge = MakeBridge({0.6f, 1.5f});  // 2 x 5 = 10 slots
    ASSERT_EQ(bridge->cubePoses.size(), 10u);
    int cubes = 0;
    while (!bridge->AddCube(Cube())) {
        ++cubes;
        // The whole-number division makes the steps: cubes 1 and 2 give 0, cubes 3 and 4 give 1 /
        // 10, and cube 17 gives 8 / 10.
        const float ratio = static_cast<float>((cubes - 1) / 2) / 10.0f;
        EXPECT_FLOAT_EQ(bridge->BridgeRatio(), ratio) << cubes;
        EXPECT_NEAR(bridge->blocker->transform()->position().z, 4.25f + 1.5f * ratio, 1e-4f) << cubes;
    }
    // The completing cube ends the loop before it is counted, so 17 cubes were counted and the
    // 18th closed the bridge. The blocker stops at 4.25 + 1.2 = 5.45, short of the far edge at
    // 5.75.
    EXPECT_EQ(cubes + 1, 18) << "2 x (N - 1)";
    EXPECT_FLOAT_EQ(bridge->BridgeRatio(), 8.0f / 10.0f) << "(N - 2) / N at the end";
}

// ---- feeding the bridge from the ball ---------------------------------------------------------------

TEST_F(HazardsTest, AtTheBlockerTheBallFeedsAtMostEightCubesAFrameUntilTheBridgeIsComplete) {
    StartPlay();
    // 0.9 / 0.3 = 3 across and 3.0 / 0.3 = 10 along make 30 slots, and 2 x (30 - 1) = 58 cubes.
    Bridge* bridge = MakeBridge({0.9f, 3.0f});  // 30 slots: 58 cubes
    Load(100);
    const int tallied = colors->Find(ColorType::RED)->count;
    contacts->OnTriggerEnter(*blockerVolume);
    ASSERT_TRUE(contacts->onBlocker);
    ASSERT_EQ(contacts->currentBridge.Get(), bridge);
    std::vector<int> perFrame;
    int before = controller->InsideCubeCount();
    // The limit of ten passes keeps the test from hanging if the bridge never completes; eight are
    // expected.
    for (int f = 0; f < 10 && contacts->onBlocker; ++f) {
        // Called directly with no step() between, so each pass is exactly one frame's feed.
        contacts->LateUpdate();
        perFrame.push_back(before - controller->InsideCubeCount());
        before = controller->InsideCubeCount();
    }
    // Seven full frames take 56 cubes. The eighth stops at 2 as soon as the bridge is complete,
    // even though the ball still has cubes to give.
    EXPECT_EQ(perFrame, (std::vector<int>{8, 8, 8, 8, 8, 8, 8, 2}));
    EXPECT_FALSE(contacts->onBlocker);
    EXPECT_EQ(contacts->currentBridge.Get(), nullptr);
    EXPECT_EQ(controller->InsideCubeCount(), 100 - 58);
    EXPECT_EQ(colors->Find(ColorType::RED)->count, tallied) << "cubes in a bridge still count for the targets";
    contacts->LateUpdate();
    EXPECT_EQ(controller->InsideCubeCount(), 42) << "a complete bridge is fed no more";
}

TEST_F(HazardsTest, AnEmptyBallAtTheBlockerChangesNothingAndLeavingStopsTheFeed) {
    StartPlay();
    Bridge* bridge = MakeBridge({0.9f, 3.0f});
    contacts->OnTriggerEnter(*blockerVolume);
    contacts->LateUpdate();
    EXPECT_TRUE(contacts->onBlocker);
    // Both numbers at 0 show that no cube was placed, while the ball stays registered at the
    // blocker and would start feeding once it had cubes.
    EXPECT_EQ(bridge->lastIndex, 0);
    EXPECT_EQ(bridge->tempLastIndexCount, 0);
    EXPECT_EQ(controller->InsideCubeCount(), 0);

    // Loaded while still at the blocker and with no frame before the exit, so the 20 left at the
    // end are kept by the exit and not by a lack of cubes.
    Load(20);
    contacts->OnTriggerExit(*blockerVolume);
    EXPECT_FALSE(contacts->onBlocker);
    contacts->LateUpdate();
    EXPECT_EQ(controller->InsideCubeCount(), 20);
}

// ---- bombs ----------------------------------------------------------------------------------------

class BombTest : public HazardsTest {
protected:
    // Unlike MakeBridge this runs no frame, which lets a test set fields such as ballTransform
    // before the bomb's first one. bombVolume refers to the bomb made last.
    Bomb* MakeBomb(glm::vec3 at) {
        GameObject* go = scene().CreateGameObject("Bomb");
        go->SetTag("Bomb");
        go->transform()->SetPosition(at);
        bombVolume = go->AddComponent<SphereCollider>();
        bombVolume->SetTrigger(true);
        GameObject* shell = scene().CreateGameObject("Shell", go->transform());
        shell->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
        shell->AddComponent<MeshRenderer>()->materials = {std::make_shared<Material>("Bomb_Body")};
        GameObject* fx = scene().CreateGameObject("Explosion", go->transform());
        // The effect is inactive and does not play on awake, so finding it playing later proves
        // that the explosion started it.
        fx->SetActive(false);
        auto* ps = fx->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->looping = false;
        ps->bursts = {{0.0f, 30}};
        auto* bomb = go->AddComponent<Bomb>();
        bomb->explodeParticle = fx;
        // Swells from 3 units in, fully at the touch; black to red.
        bomb->sizeCurve = AnimationCurve::Linear(0, 1, 3, 0);
        bomb->gradient = Gradient::FromTo({0, 0, 0, 1}, {1, 0, 0, 1});
        return bomb;
    }
    // The shaker sits on the parent and the noise on a camera below it. The channel is kept in
    // `noise` so tests can read the gains; it is null until this has run.
    GameObject* Shaker() {
        GameObject* rig = scene().CreateGameObject("Rig");
        rig->AddComponent<CameraShaker>();
        GameObject* v = scene().CreateGameObject("View", rig->transform());
        v->AddComponent<VirtualCamera>();
        noise = v->AddComponent<NoiseChannel>();
        return rig;
    }
    SphereCollider* bombVolume = nullptr;
    NoiseChannel* noise = nullptr;
};

TEST_F(BombTest, ItSwellsAndGlowsAsTheBallNears) {
    Bomb* bomb = MakeBomb({0, 0, 10});
    bomb->ballTransform = ball;  // no ball movement in this fixture
    struct Case {
        float z;
        float scale;
    };
    // Scale is 1 + 0.25 x the curve's value. At z = 8.5 the ball is 1.5 away, the curve gives 0.5
    // and the scale is 1.125. At z = 0 it is 10 away, beyond the curve's last key at 3, and the
    // value stays 0.
    for (const Case& k : {Case{0.0f, 1.0f}, Case{8.5f, 1.125f}, Case{10.0f, 1.25f}}) {
        ball->transform()->SetPosition({0, 0, k.z});
        step();
        EXPECT_NEAR(bomb->transform()->localScale().x, k.scale, 1e-4f) << k.z;
        const glm::vec4 glow = bomb->meshRenderer->sharedMaterial()->GetVector("_EmissionColor");
        // Undoing the scale formula gives the curve's value back: (1.125 - 1) x 4 = 0.5, which is
        // also the red of a black to red gradient at its middle.
        EXPECT_NEAR(glow.r, (k.scale - 1.0f) * 4.0f, 1e-3f) << k.z;
    }
}

TEST_F(BombTest, TouchedTwiceItGoesOffOnceShakingThrowingAndLeavingItsEffect) {
    Shaker();
    // Out of the ball's reach: the touches come from the test.
    Bomb* bomb = MakeBomb({0, 0, 20});
    // Fetched while the bomb exists: the effect outlives it, and the bomb can no longer be asked
    // after the next frame.
    GameObject* fx = bomb->explodeParticle.Get();
    step();
    StartPlay();
    Load(40);
    // The count is shared by the whole program, so anything played earlier has to be cleared
    // before expecting exactly 1.
    Haptics::ResetCount();
    contacts->OnTriggerEnter(*bombVolume);
    // The second touch comes in the same frame, while the bomb object still exists, so the bomb
    // itself has to remember that it went off.
    contacts->OnTriggerEnter(*bombVolume);
    EXPECT_EQ(controller->InsideCubeCount(), 0);
    EXPECT_EQ(Haptics::PlayedCount(), 1);
    EXPECT_FLOAT_EQ(noise->amplitudeGain, 1.75f);
    EXPECT_FLOAT_EQ(noise->frequencyGain, 1.5f);
    // The effect must leave the bomb's hierarchy, or it would be destroyed together with the bomb
    // at the end of the frame.
    EXPECT_EQ(fx->transform()->parent(), nullptr);
    EXPECT_TRUE(fx->activeSelf());
    EXPECT_TRUE(fx->GetComponent<ParticleSystem>()->isPlaying());
    ASSERT_EQ(Events("bomb"), 1);
    for (const auto& e : events)
        if (e.contains("bomb")) {
            EXPECT_EQ(e["bomb"], "exploded");
            // All 40 loaded cubes are reported as thrown, matching the ball's count of 0 above.
            EXPECT_EQ(e["thrown"], 40);
        }
    // The Ref turns empty when its object is destroyed; the plain pointer must not be used after
    // the step.
    Ref<Bomb> ref(bomb);
    step();
    EXPECT_FALSE(ref) << "gone at the end of the frame";
    simulate(0.35f);
    EXPECT_FLOAT_EQ(noise->amplitudeGain, 0.0f) << "the shake stops after 0.3 s";
}

// ---- walls ----------------------------------------------------------------------------------------------

class ObstacleTest : public HazardsTest {
protected:
    // The body and the fragments are siblings under one root, so hiding the body does not hide its
    // pieces. fragmentParent is set before the step, since the wall has gathered its fragments by
    // the time this returns.
    Obstacle* MakeWall() {
        GameObject* root = scene().CreateGameObject("Wall");
        GameObject* wall = scene().CreateGameObject("Body", root->transform());
        wall->transform()->SetPosition({0, 1, 3});
        wall->AddComponent<BoxCollider>()->SetSize({2, 1, 0.3f});
        auto* rb = wall->AddComponent<Rigidbody>();
        // Without gravity the joint carries only what the test pushes, so the force can be
        // compared with the limit directly.
        rb->useGravity = false;
        wall->AddComponent<FixedJoint>();
        wall->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
        wall->AddComponent<MeshRenderer>();
        GameObject* frags = scene().CreateGameObject("Fragments", root->transform());
        frags->SetActive(false);
        for (int i = 0; i < 4; ++i) {
            GameObject* f = scene().CreateGameObject("Fragment", frags->transform());
            // Four pieces in a row along the wall's width, at x = -0.75, -0.25, 0.25 and 0.75.
            f->transform()->SetPosition({-0.75f + 0.5f * static_cast<float>(i), 1, 3});
            f->transform()->SetLocalScale(glm::vec3(0.3f));
            f->AddComponent<BoxCollider>();
            f->AddComponent<Rigidbody>();
        }
        auto* o = wall->AddComponent<Obstacle>();
        o->fragmentParent = frags;
        step();
        return o;
    }
};

TEST_F(ObstacleTest, APushBelowTheJointsLimitHoldsAndOneAboveBreaksItOnce) {
    Obstacle* wall = MakeWall();
    ASSERT_EQ(wall->fragments.size(), 4u);
    // MakeWall sets no mass and no joint limits, so these values show that the wall applied its
    // own.
    for (auto& f : wall->fragments) EXPECT_FLOAT_EQ(f->GetComponent<Rigidbody>()->mass, 0.05f);
    EXPECT_FLOAT_EQ(wall->fixedJoint->breakForce, 500.0f);
    EXPECT_FLOAT_EQ(wall->fixedJoint->breakTorque, 500.0f);
    // Frames of 1/60 s and steps of 1/50: some frames have no step, some two.
    for (int i = 0; i < 30; ++i) {
        // Just under the limit of 500. Two such pushes added together would be 960 and break the
        // joint, so holding for 30 frames also shows that pushes from a frame without a physics
        // step do not pile up.
        wall->Push({0, 0, 480});
        step();
    }
    EXPECT_FALSE(wall->isDead);
    EXPECT_FALSE(wall->fragmentParent->activeSelf());

    int brokenAt = -1;
    // A frame may pass without a physics step, so the break can come a frame late. The loop stops
    // at the break, and nothing pushes the wall afterwards.
    for (int i = 0; i < 5 && brokenAt < 0; ++i) {
        wall->Push({0, 0, 560});
        step();
        if (wall->isDead) brokenAt = i;
    }
    ASSERT_GE(brokenAt, 0);
    // The broken wall leaves its root and loses its collider, renderer and rigidbody, but the
    // object itself stays, which is why it can still be read here.
    EXPECT_EQ(wall->transform()->parent(), nullptr);
    EXPECT_FALSE(wall->GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(wall->GetComponent<MeshRenderer>()->enabled());
    EXPECT_EQ(wall->GetComponent<Rigidbody>(), nullptr);
    EXPECT_TRUE(wall->fragmentParent->activeSelf());
    const float y0 = wall->fragments[0]->transform()->position().y;
    simulate(0.5f);
    EXPECT_LT(wall->fragments[0]->transform()->position().y, y0 - 0.3f) << "the fragments fall";
    // Counted after another half second of simulation, so a late second report would show as well.
    EXPECT_EQ(Count("obstacle", "broken"), 1) << "once, never again";
}

// ---- black holes ------------------------------------------------------------------------------------

TEST_F(HazardsTest, TheSwallowThrowsTwoBatchesTurnsTheCameraAndFailsOnlyAfterTheFall) {
    GameObject* rig = scene().CreateGameObject("CameraRig");
    GameObject* holeView = scene().CreateGameObject("BlackHoleCamera", rig->transform());
    holeView->SetActive(false);
    // The view starts inactive, so finding it active later means the swallow switched to it.
    rig->AddComponent<CameraManager>()->blackHoleCamera = holeView;
    GameObject* hole = scene().CreateGameObject("Hole");
    hole->SetTag("BlackHole");
    hole->transform()->SetPosition({3, 0, 0});
    auto* trigger = hole->AddComponent<SphereCollider>();
    trigger->SetTrigger(true);
    step();
    GameManager* gm = GameManager::Instance();
    // Play has to be running in the game manager as well, so that the FAIL read at the end is a
    // change made by the swallow.
    gm->gameStatus = GameManager::GameStatus::PLAY;
    StartPlay();
    // Every group shows: no camera turns the far side away.
    controller->cameraTransform = nullptr;
    // More than two batches hold, so the 100 left over show that the throw is limited and does not
    // simply empty the ball.
    Load(400);
    contacts->ballTransform = ball;
    // Events from the set-up are dropped, so the order searched below concerns the swallow alone.
    events.clear();

    contacts->OnTriggerEnter(*trigger);
    // The two waits bracket the fall: at 0.4 s nothing has happened yet, and by 0.6 s the throw,
    // the camera and the failure are all done.
    simulate(0.4f);
    EXPECT_EQ(controller->InsideCubeCount(), 400) << "nothing is thrown before the ball is in the hole";
    EXPECT_FALSE(holeView->activeSelf());
    EXPECT_EQ(Events("blackHole"), 0);
    simulate(0.2f);
    EXPECT_TRUE(holeView->activeSelf());
    EXPECT_EQ(controller->InsideCubeCount(), 100) << "two batches of 150";
    EXPECT_EQ(gm->gameStatus, GameManager::GameStatus::FAIL);
    // The thrown cubes are reported, then the failure.
    size_t swallowed = events.size(), failed = events.size();
    // Finds the first event of each kind; an index equal to events.size() means not found yet,
    // which also keeps later matches from replacing the first.
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].contains("blackHole") && swallowed == events.size()) swallowed = i;
        // Events without a state read as an empty string here, so they can be passed over without
        // a separate check.
        if (events[i].value("state", "") == "FAIL" && failed == events.size()) failed = i;
    }
    // Has to hold before the event is read, as the index would otherwise lie one past the end.
    ASSERT_LT(swallowed, events.size());
    EXPECT_EQ(events[swallowed]["blackHole"], "swallowed");
    // Two batches of 150 are reported together as a single event, not one event for each batch.
    EXPECT_EQ(events[swallowed]["thrown"], 300);
    EXPECT_LT(swallowed, failed);
    EXPECT_EQ(Events("blackHole"), 1);
}

}  // namespace
}  // namespace br::test
