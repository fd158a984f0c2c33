/*
 * Drives a camera rig frame by frame and checks two things that move the real camera: a blend
 * between views chosen by the ball's diameter, and a shake made by raising noise gains. A diameter
 * goes into CameraManager, which smooths it over later frames and turns it into mixer weights; the
 * brain then copies the mixed pose, or that of a higher-priority view, to the real camera. Nothing
 * shows in the weights or the camera until a frame has run, so the tests call step() or simulate()
 * between a request and its check. CameraTest builds its own small rig, while GameSceneCameraTest
 * repeats the main checks on the loaded game scene.
 */
#include <gtest/gtest.h>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/MixingCamera.h"
#include "engine/camera/NoiseChannel.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraManager.h"
#include "game/camera/CameraShaker.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

// The game's rig in miniature: CameraRig [CameraManager, CameraShaker] with a mixer of two views
// and an inactive black-hole view, each with a quiet noise channel; a brain on the real camera.
class CameraTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Build();
    }
    // Views go in before the manager and the shaker, and the first step() comes last, so the whole
    // rig is in place when the first frame runs. The black-hole object is switched off only after
    // its view and noise channel exist. The 0.5 s blend time is why tests that switch views
    // simulate a full second before they compare positions.
    void Build() {
        GameObject* camGo = scene().CreateGameObject("Main Camera");
        camGo->SetTag("MainCamera");
        camera = camGo->AddComponent<Camera>();
        camGo->AddComponent<CameraBrain>()->blendTime = 0.5f;
        GameObject* rig = scene().CreateGameObject("CameraRig");
        GameObject* mixGo = scene().CreateGameObject("MixingCamera", rig->transform());
        mixer = mixGo->AddComponent<MixingCamera>();
        mixer->weights = {1.0f, 0.0f};
        small = View("SmallBallView", mixGo->transform(), {0, 7, -5}, 10);
        big = View("BigBallView", mixGo->transform(), {0, 16, -12}, 10);
        GameObject* holeGo = scene().CreateGameObject("BlackHoleCamera", rig->transform());
        hole = View("BlackHoleView", holeGo->transform(), {0, 4, -1}, 20);
        holeGo->SetActive(false);
        manager = rig->AddComponent<CameraManager>();
        manager->mixingCamera = mixer;
        manager->blackHoleCamera = holeGo;
        shaker = rig->AddComponent<CameraShaker>();
        step();
    }
    // Position and angles are the pose the tests compare the real camera with. The priority
    // decides between the mixer's side (10) and the black-hole view (20) once the latter is
    // active.
    VirtualCamera* View(const char* name, Transform* parent, glm::vec3 pos, int priority) {
        GameObject* go = scene().CreateGameObject(name, parent);
        go->transform()->SetPosition(pos);
        go->transform()->SetEulerAngles({50, 0, 0});
        auto* v = go->AddComponent<VirtualCamera>();
        v->priority = priority;
        auto* n = go->AddComponent<NoiseChannel>();
        n->positionAmplitude = {0.12f, 0.12f, 0.05f};
        n->positionFrequency = {8, 9, 7};
        n->rotationAmplitude = {1.2f, 1.0f, 1.5f};
        n->rotationFrequency = {7, 8, 6};
        // Fixed seeds make a shake repeatable, and they differ between views: 10 + 7 = 17 for the
        // small one, 10 + 16 = 26 for the big one, 20 + 4 = 24 for the black hole.
        n->seed = static_cast<uint32_t>(priority + pos.y);
        // With both gains at zero the amplitudes above have no effect, so the camera rests exactly
        // on its view until a shake raises the gains.
        n->amplitudeGain = n->frequencyGain = 0.0f;
        return v;
    }
    float W(size_t i) const { return mixer->weight(i); }
    // Leaves out the huge view, which is null except in the test that adds it.
    std::vector<NoiseChannel*> Channels() const { return {small->noise(), big->noise(), hole->noise()}; }

    Camera* camera = nullptr;
    MixingCamera* mixer = nullptr;
    VirtualCamera *small = nullptr, *big = nullptr, *hole = nullptr, *huge = nullptr;
    CameraManager* manager = nullptr;
    CameraShaker* shaker = nullptr;
};

// The big view's weight is (diameter - 0.75) / 1.75, held between 0 and 1: 1.625 gives 0.875 /
// 1.75 = 0.5, while 0.3 gives 0 and 4.0 gives 1. The cases run in order on one manager, so the
// last two also check that the blend comes back as the ball shrinks.
TEST_F(CameraTest, BlendWeightsFollowTheDiameter) {
    struct Case {
        float diameter, bigWeight;
    } cases[] = {
        {0.3f, 0.0f}, {0.75f, 0.0f}, {1.0f, 0.25f / 1.75f}, {1.625f, 0.5f},
        {2.5f, 1.0f}, {4.0f, 1.0f},  {1.2f, 0.45f / 1.75f}, {0.75f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "diameter " << c.diameter);
        manager->DimaterChange(c.diameter);
        for (int i = 0; i < 300; ++i) {  // 5 s: the gap shrinks to nothing well before
            step();
            ASSERT_NEAR(W(0) + W(1), 1.0f, 1e-6f) << "frame " << i;
        }
        // The comparison is exact on purpose: coming very close to the target is not enough.
        EXPECT_EQ(manager->currentDiameter, c.diameter) << "the smoothing lands on the target and goes idle";
        EXPECT_NEAR(W(1), c.bigWeight, 1e-5f);
    }
}

TEST_F(CameraTest, AThirdViewTakesOverFromTheBigOneUpToTheHugeDiameter) {
    huge = View("HugeBallView", mixer->transform(), {0, 24, -16}, 10);
    // The weights need a third entry to go with the view just added under the mixer.
    mixer->weights = {1.0f, 0.0f, 0.0f};
    manager->hugeDiameter = 4.0f;
    // Up to 2.5 the split is between small and big as before; from there to hugeDiameter it is
    // between big and huge, so 3.25 gives (3.25 - 2.5) / 1.5 = 0.5 each. Past 4.0 the huge view
    // keeps the full weight.
    struct Case {
        float diameter, small, big, huge;
    } cases[] = {{0.75f, 1, 0, 0}, {1.625f, 0.5f, 0.5f, 0}, {2.5f, 0, 1, 0}, {3.25f, 0, 0.5f, 0.5f}, {4.0f, 0, 0, 1}, {5.0f, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "diameter " << c.diameter);
        manager->DimaterChange(c.diameter);
        simulate(2.0f);
        EXPECT_NEAR(W(0), c.small, 1e-5f);
        EXPECT_NEAR(W(1), c.big, 1e-5f);
        EXPECT_NEAR(W(2), c.huge, 1e-5f);
    }
    EXPECT_NEAR(glm::distance(camera->transform()->position(), glm::vec3(0, 24, -16)), 0.0f, 1e-4f);
}

TEST_F(CameraTest, SceneWeightsStayUntilTheFirstDiameterChange) {
    mixer->weights = {0.3f, 0.7f};
    simulate(1.0f);
    EXPECT_EQ(mixer->weights, (std::vector<float>{0.3f, 0.7f}));
    EXPECT_EQ(manager->currentDiameter, 0.75f);
    manager->DimaterChange(0.75f);  // no change from the start value: still idle
    step();
    EXPECT_EQ(mixer->weights, (std::vector<float>{0.3f, 0.7f}));
}

TEST_F(CameraTest, JumpToABigBallReachesTheBigViewWithinAFewFrames) {
    manager->DimaterChange(4.0f);
    step();
    // One smoothing step at 1/60 s leaves 0.8552 of the gap: 4 - 3.25 * 0.8552 = 1.2207.
    EXPECT_NEAR(manager->currentDiameter, 1.2207f, 1e-3f);
    EXPECT_NEAR(W(1), (1.2207f - 0.75f) / 1.75f, 1e-3f);
    int frames = 1;
    // The weight is full once the diameter passes 2.5, when the gap to 4 is below 1.5. After four
    // steps the gap is about 1.74, after five about 1.49, so five frames do it and the limit of
    // six leaves one spare. The cap of 60 ends the loop if the weight never gets there.
    while (W(1) < 1.0f && frames < 60) {
        step();
        ++frames;
    }
    EXPECT_LE(frames, 6);
    // The diameter is still climbing from about 2.5 to 4 here, yet the weights must hold at
    // exactly 1 and 0.
    for (int i = 0; i < 120; ++i) {
        step();
        ASSERT_EQ(W(1), 1.0f);
        ASSERT_EQ(W(0), 0.0f);
    }
    // The real camera shows the big-ball view.
    EXPECT_NEAR(glm::distance(camera->transform()->position(), glm::vec3(0, 16, -12)), 0.0f, 1e-4f);
}

TEST_F(CameraTest, BlackHoleCameraTakesOver) {
    EXPECT_FALSE(hole->gameObject()->activeInHierarchy());
    manager->EnableBlackHoleCamera(true);
    EXPECT_TRUE(hole->gameObject()->activeInHierarchy());
    simulate(1.0f);
    EXPECT_NEAR(glm::distance(camera->transform()->position(), glm::vec3(0, 4, -1)), 0.0f, 1e-4f);
    // With the higher-priority view inactive again the brain returns to the mixer, whose weights
    // are still 1 and 0, hence the small view's position.
    manager->EnableBlackHoleCamera(false);
    simulate(1.0f);
    EXPECT_NEAR(glm::distance(camera->transform()->position(), glm::vec3(0, 7, -5)), 0.0f, 1e-4f);
}

TEST_F(CameraTest, ShakeRaisesEveryChannelAndTheFirstStopEndsIt) {
    ASSERT_EQ(shaker->virtualCameras.size(), 3u) << "the inactive black-hole view belongs to the rig too";
    ASSERT_EQ(shaker->multiChannelPerlins.size(), 3u);
    shaker->ShakeCamera(1.75f, 1.5f, 0.3f);  // a bomb
    for (NoiseChannel* n : Channels()) {
        EXPECT_EQ(n->amplitudeGain, 1.75f);
        EXPECT_EQ(n->frequencyGain, 1.5f);
    }
    // Time runs from the first shake: the second starts at 0.2 s, is still on at 0.25 s, and is
    // cut at 0.3 s by the first one's stop, which the check at 0.35 s sees.
    simulate(0.2f);
    shaker->ShakeCamera(0.5f, 1.0f, 0.3f);  // its own stop would be at 0.5 s
    EXPECT_EQ(small->noise()->amplitudeGain, 0.5f);
    simulate(0.05f);
    EXPECT_EQ(small->noise()->amplitudeGain, 0.5f);
    simulate(0.1f);  // past 0.3 s: the first stop ends the second shake too
    for (NoiseChannel* n : Channels()) {
        EXPECT_EQ(n->amplitudeGain, 0.0f);
        EXPECT_EQ(n->frequencyGain, 0.0f);
    }
    simulate(0.3f);  // the second stop finds nothing to do
    EXPECT_EQ(small->noise()->amplitudeGain, 0.0f);
}

TEST_F(CameraTest, ShakeMovesTheRealCameraTheSameWayEveryRun) {
    // Records 24 frames, or 0.4 s, so the path covers the 0.3 s shake and a few still frames after
    // it.
    auto run = [this] {
        std::vector<glm::vec3> path;
        shaker->ShakeCamera(1.75f, 1.5f, 0.3f);
        for (int i = 0; i < 24; ++i) {
            step();
            path.push_back(camera->transform()->position());
        }
        return path;
    };
    const std::vector<glm::vec3> first = run();
    float maxOffset = 0.0f;
    // Only the first 17 frames count, as the shake stops around frame 18.
    for (int i = 0; i < 17; ++i) maxOffset = std::max(maxOffset, glm::distance(first[i], glm::vec3(0, 7, -5)));
    EXPECT_GT(maxOffset, 0.02f) << "a bomb's shake shows";
    EXPECT_LT(maxOffset, 0.5f) << "and keeps the ball in view";
    EXPECT_NEAR(glm::distance(first.back(), glm::vec3(0, 7, -5)), 0.0f, 1e-5f) << "still again after the stop";

    // Rebuilds the scene by hand for a second run. The lambda captures this, so it reads the
    // shaker and camera pointers that Build() has just replaced; the two paths must then match
    // exactly, not nearly.
    TearDown();
    SetUp();
    EXPECT_EQ(run(), first);
}

// The shipped game scene carries the rig: a quiet shake on every view, the small-ball view live.
class GameSceneCameraTest : public GameFixture {};

TEST_F(GameSceneCameraTest, ShippedRigIsWiredAndQuiet) {
    LoadGame();
    step();
    CameraManager* cm = CameraManager::Instance();
    ASSERT_TRUE(cm);
    // rfind with position 0 looks only at the start of the name, so 0 would mean that the name
    // begins with that prefix.
    EXPECT_NE(cm->gameObject()->name().rfind("(singleton)", 0), 0u) << "found in the scene, not made bare";
    ASSERT_TRUE(cm->mixingCamera);
    ASSERT_EQ(cm->mixingCamera->children().size(), 3u);
    ASSERT_TRUE(cm->blackHoleCamera);
    EXPECT_FALSE(cm->blackHoleCamera->activeSelf());
    CameraShaker* shaker = CameraShaker::Instance();
    ASSERT_EQ(shaker->multiChannelPerlins.size(), 4u);
    for (auto& n : shaker->multiChannelPerlins) {
        ASSERT_TRUE(n);
        EXPECT_EQ(n->amplitudeGain, 0.0f);
        EXPECT_EQ(n->frequencyGain, 0.0f);
    }
    auto* brain = Camera::main()->GetComponent<CameraBrain>();
    ASSERT_TRUE(brain);
    // The live source is the mixer itself, not one of the views below it; the brain sees their
    // blend as a single camera.
    EXPECT_EQ(brain->liveSource(), cm->mixingCamera.Get());
    const glm::vec3 small = cm->mixingCamera->children()[0]->transform()->position();
    EXPECT_NEAR(glm::distance(Camera::main()->transform()->position(), small), 0.0f, 1e-4f);

    // Growing pulls the camera back and up, all the way to the biggest ball; a shake settles
    // back onto the view.
    cm->DimaterChange(2.5f);
    simulate(2.0f);
    const glm::vec3 big = cm->mixingCamera->children()[1]->transform()->position();
    EXPECT_NEAR(glm::distance(Camera::main()->transform()->position(), big), 0.0f, 1e-2f);
    cm->DimaterChange(4.5f);  // past the huge view's diameter, so the blend ends exactly on it
    simulate(1.0f);
    const glm::vec3 bigPos = cm->mixingCamera->children()[2]->transform()->position();
    EXPECT_GT(bigPos.y, big.y);
    EXPECT_NEAR(glm::distance(Camera::main()->transform()->position(), bigPos), 0.0f, 1e-4f);
    EXPECT_GT(bigPos.y, small.y);
    shaker->ShakeCamera(1.75f, 1.5f, 0.3f);
    simulate(0.15f);
    EXPECT_GT(glm::distance(Camera::main()->transform()->position(), bigPos), 1e-3f);
    // 0.45 s after the shake began, so its 0.3 s stop has passed and the camera must be back on
    // the view.
    simulate(0.3f);
    EXPECT_NEAR(glm::distance(Camera::main()->transform()->position(), bigPos), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace br::test
