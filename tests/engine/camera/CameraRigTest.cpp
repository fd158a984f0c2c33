/*
 * Checks the camera stack from the noise function up to the pose on the real camera. The Perlin
 * and noise channel tests call the code directly and advance the noise clock by hand, without
 * stepping the engine. The rig tests place two child views under a mixer and a brain on the main
 * camera, so a pose travels from view to mixer to brain to camera. After each change to a view,
 * weight, target or gain they step the engine, and only then read the camera's transform and field
 * of view.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/MixingCamera.h"
#include "engine/camera/NoiseChannel.h"
#include "engine/camera/Perlin.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/render/Camera.h"
#include "support/EngineFixture.h"

namespace br::test {
namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Turns local +Z by q and measures its heading in the XZ plane, so yaw 0 looks along +Z and a
// forward of (1, 0, 0) gives atan2(1, 0) = 90 degrees. The result lies between -180 and 180.
float YawOf(const glm::quat& q) {
    const glm::vec3 f = q * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}

TEST(PerlinTest, SeededTablesAreRepeatableAndBounded) {
    const Perlin a(7), b(7), c(8);
    int differing = 0;
    float maxAbs = 0.0f, maxStep = 0.0f;
    // Walks x from 0 to about 26. The fixed y and z are fractional, since whole coordinates on all
    // three axes would hit lattice points where the noise is zero.
    for (int i = 0; i < 2000; ++i) {
        const float x = i * 0.013f, y = 0.37f, z = 1.7f;
        EXPECT_EQ(a.Noise(x, y, z), b.Noise(x, y, z));
        if (a.Noise(x, y, z) != c.Noise(x, y, z)) ++differing;
        maxAbs = std::max(maxAbs, std::abs(a.Noise(x, y, z)));
        maxStep = std::max(maxStep, std::abs(a.Noise(x + 0.001f, y, z) - a.Noise(x, y, z)));
    }
    // At most 99 of the 2000 samples may agree by chance.
    EXPECT_GT(differing, 1900) << "another seed is another field";
    EXPECT_LE(maxAbs, 1.05f);
    EXPECT_GT(maxAbs, 0.2f) << "the field is not flat";
    EXPECT_LT(maxStep, 0.01f) << "smooth: a tiny step moves the value a tiny bit";
    // Starts below zero and ends at 286, so negative cells and cells past the 256-entry period are
    // both visited. The offset from a lattice point is zero there, hence the exact comparison.
    for (int x = -3; x < 300; x += 17) EXPECT_EQ(a.Noise(float(x), 2.0f, 5.0f), 0.0f) << "zero on the lattice";
    // The table repeats every 256 along x, so wrapping the clock is seamless.
    EXPECT_FLOAT_EQ(a.Noise(3.25f, 0.37f, 0.53f), a.Noise(259.25f, 0.37f, 0.53f));
}

class NoiseChannelTest : public EngineFixture {
protected:
    // Two channels made with the same seed differ only in what the test sets afterwards, so at
    // equal noise time and equal gains their offsets agree.
    NoiseChannel* Make(uint32_t seed = 3) {
        auto* n = scene().CreateGameObject("noise")->AddComponent<NoiseChannel>();
        n->positionAmplitude = {0.2f, 0.3f, 0.1f};
        n->positionFrequency = {5, 6, 7};
        n->rotationAmplitude = {1.5f, 1.0f, 2.0f};
        n->rotationFrequency = {4, 5, 6};
        n->seed = seed;
        return n;
    }
    // Moves the channel's clock directly, 1/60 s per call, so the noise time depends on nothing
    // but the number of calls and the frequency gain.
    static void Run(NoiseChannel* n, int frames) {
        for (int i = 0; i < frames; ++i) n->Advance(1.0f / 60.0f);
    }
};

TEST_F(NoiseChannelTest, AmplitudeGainScalesAndFrequencyGainSpeedsTheClock) {
    struct Case {
        float amp, freq;
        // frames * freq has to be a whole number, because the reference channel can only run whole
        // frames: 30 * 1.5 = 45, 20 * 1.5 = 30.
        int frames;
        float ampRef;  // same offsets as a gain-1 channel scaled by this, after frames * freq
    } cases[] = {
        {0.0f, 0.0f, 30, 0.0f},  // quiet
        {0.0f, 1.5f, 30, 0.0f},  // clock runs, nothing shows
        {1.0f, 1.0f, 30, 1.0f},
        {1.75f, 1.0f, 30, 1.75f},
        {1.0f, 2.0f, 15, 1.0f},  // twice as fast: 15 frames reach the 30-frame noise time
        {1.75f, 1.5f, 20, 1.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "amp " << c.amp << " freq " << c.freq);
        NoiseChannel* n = Make();
        n->amplitudeGain = c.amp;
        n->frequencyGain = c.freq;
        Run(n, c.frames);
        NoiseChannel* ref = Make();
        ref->amplitudeGain = 1.0f;
        ref->frequencyGain = 1.0f;
        // Brings the reference to the same noise time at gain 1: 20 frames at 1.5 and 30 frames at
        // 1 both make 0.5 s. With a frequency gain of 0 the reference does not advance at all.
        Run(ref, static_cast<int>(std::lround(c.frames * c.freq)));
        EXPECT_NEAR(n->noiseTime(), ref->noiseTime(), 1e-9);
        ExpectNear(n->PositionOffset(), ref->PositionOffset() * c.ampRef, 1e-6f);
        ExpectNear(n->RotationOffset(), ref->RotationOffset() * c.ampRef, 1e-6f);
        // Gain 0 has to give exactly zero, not just something small. The other branch makes sure
        // there is an offset at all, since two flat channels would also match each other.
        if (c.amp == 0.0f) {
            EXPECT_EQ(n->PositionOffset(), glm::vec3(0.0f));
            EXPECT_EQ(n->RotationOffset(), glm::vec3(0.0f));
        } else {
            EXPECT_GT(glm::length(n->PositionOffset()), 0.0f);
        }
    }
}

TEST_F(NoiseChannelTest, FrozenClockHoldsAndSeedsDecorrelate) {
    NoiseChannel* n = Make(3);
    Run(n, 10);
    const glm::vec3 held = n->PositionOffset();
    // Stops the clock but leaves the amplitude gain alone, so the offset stays at its last value
    // instead of dropping to zero.
    n->frequencyGain = 0.0f;
    Run(n, 50);
    EXPECT_EQ(n->PositionOffset(), held);
    // Same number of frames and same settings, so the seed alone accounts for the difference.
    NoiseChannel* other = Make(4);
    Run(other, 10);
    EXPECT_NE(other->PositionOffset(), held);
}

// A rig like the game's: a mixer with two views, a brain on the real camera.
class RigTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GameObject* camGo = scene().CreateGameObject("Main Camera");
        camGo->SetTag("MainCamera");
        camera = camGo->AddComponent<Camera>();
        brain = camGo->AddComponent<CameraBrain>();
        brain->blendTime = 0.5f;
        GameObject* mixGo = scene().CreateGameObject("Mixer");
        mixer = mixGo->AddComponent<MixingCamera>();
        // Creation order under the mixer decides the weight index: small is 0 and big is 1.
        small = View("Small", mixGo->transform(), {0, 6, -5}, 0.0f, 40.0f);
        big = View("Big", mixGo->transform(), {0, 16, -14}, 90.0f, 60.0f);
        // Small starts fully live, so the camera shows (0, 6, -5) at 40 degrees until a test
        // changes a weight.
        mixer->weights = {1.0f, 0.0f};
    }
    VirtualCamera* View(const char* name, Transform* parent, glm::vec3 pos, float yaw, float fov) {
        GameObject* go = scene().CreateGameObject(name, parent);
        go->transform()->SetPosition(pos);
        go->transform()->SetEulerAngles({0, yaw, 0});
        auto* v = go->AddComponent<VirtualCamera>();
        v->fieldOfView = fov;
        return v;
    }
    Camera* camera = nullptr;
    CameraBrain* brain = nullptr;
    MixingCamera* mixer = nullptr;
    VirtualCamera *small = nullptr, *big = nullptr;
};

// Negative weights become 0, then each is divided by the sum. For {2, 2} both shares are 0.5,
// which gives position (0, 11, -9.5), field of view 50 and yaw 45.
TEST_F(RigTest, MixerBlendsByNormalisedWeights) {
    struct Case {
        std::vector<float> weights;
        float t;  // expected share of the big view
    } cases[] = {
        {{1, 0}, 0.0f}, {{0, 1}, 1.0f},    {{0.75f, 0.25f}, 0.25f}, {{2, 2}, 0.5f},
        {{0, 0}, 0.0f},  // nothing weighted: the first child
        {{1}, 0.0f},     // a missing weight counts as 0
        {{-1, 1}, 1.0f}, // negative counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weights size " << c.weights.size() << " t " << c.t);
        mixer->weights = c.weights;
        step();
        ExpectNear(camera->transform()->position(), glm::mix(glm::vec3(0, 6, -5), glm::vec3(0, 16, -14), c.t));
        EXPECT_NEAR(camera->fieldOfView, 40.0f + 20.0f * c.t, 1e-4f);
        // Yaw has to grow evenly with the share, as a slerp does: t = 0.25 gives 22.5 degrees,
        // while a normalised linear mix of the two quaternions would give about 21.6.
        EXPECT_NEAR(YawOf(camera->transform()->rotation()), 90.0f * c.t, 1e-2f);
    }
}

TEST_F(RigTest, InactiveChildKeepsItsSlot) {
    VirtualCamera* third = View("Third", mixer->transform(), {10, 0, 0}, 0.0f, 70.0f);
    mixer->weights = {0.5f, 0.0f, 0.5f};
    step();
    // Half of (0, 6, -5) plus half of (10, 0, 0).
    ExpectNear(camera->transform()->position(), {5, 3, -2.5f});
    // With the big view hidden the third keeps weight index 2; nothing moves.
    big->gameObject()->SetActive(false);
    // If the hidden child gave up its slot, the third view would slide to index 1 with weight 0
    // and the camera would jump to (0, 6, -5).
    step();
    ExpectNear(camera->transform()->position(), {5, 3, -2.5f});
    third->gameObject()->SetActive(false);
    step();
    // Only small still counts, and its 0.5 normalises to a full share.
    ExpectNear(camera->transform()->position(), {0, 6, -5});
}

TEST_F(RigTest, HigherPriorityViewTakesOverWithABlend) {
    step();
    EXPECT_EQ(brain->liveSource(), mixer);
    ExpectNear(camera->transform()->position(), {0, 6, -5});
    GameObject* holeGo = scene().CreateGameObject("BlackHole");
    holeGo->transform()->SetPosition({0, 4, 0});
    auto* hole = holeGo->AddComponent<VirtualCamera>();
    hole->priority = 20;
    hole->fieldOfView = 30.0f;
    // This step both starts the blend and advances it by one dt, which is why the next wait is
    // shortened by dt.
    step();  // the first blend frame
    EXPECT_EQ(brain->liveSource(), hole);
    EXPECT_TRUE(brain->isBlending());
    simulate(0.25f - dt);  // half way: smoothstep(0.5) = 0.5
    // Half of the 0.5 s blend has passed: the middle of (0, 6, -5) and (0, 4, 0), and of 40 and 30
    // degrees.
    ExpectNear(camera->transform()->position(), {0, 5, -2.5f}, 1e-3f);
    EXPECT_NEAR(camera->fieldOfView, 35.0f, 1e-3f);
    simulate(0.25f);
    EXPECT_FALSE(brain->isBlending());
    ExpectNear(camera->transform()->position(), {0, 4, 0});
    EXPECT_FLOAT_EQ(camera->fieldOfView, 30.0f);
    // The mixer's children are never picked on their own, whatever their priority.
    small->priority = 100;
    step();
    EXPECT_EQ(brain->liveSource(), hole);
}

TEST_F(RigTest, FollowLookAtAndNoiseOnTheRealCamera) {
    GameObject* ball = scene().CreateGameObject("Ball");
    ball->transform()->SetPosition({3, 0, 4});
    small->follow = ball;
    small->followOffset = {0, 6, -5};
    small->lookAt = ball;
    auto* noise = small->gameObject()->AddComponent<NoiseChannel>();
    noise->positionAmplitude = {0.2f, 0.2f, 0.1f};
    noise->positionFrequency = {8, 9, 7};
    noise->rotationAmplitude = {1, 1, 1};
    // With both gains at 0 the channel adds nothing, so follow and look-at can be checked exactly
    // first.
    noise->amplitudeGain = 0.0f;
    noise->frequencyGain = 0.0f;
    step();
    ExpectNear(camera->transform()->position(), {3, 6, -1});
    // Ball minus camera: (3, 0, 4) - (3, 6, -1) = (0, -6, 5).
    const glm::vec3 toBall = glm::normalize(glm::vec3(0, -6, 5));
    ExpectNear(camera->transform()->forward(), toBall);
    ExpectNear(small->transform()->position(), {3, 6, -1});  // the node shows the view
    ball->transform()->SetPosition({5, 0, 4});
    step();
    ExpectNear(camera->transform()->position(), {5, 6, -1});

    noise->amplitudeGain = 1.75f;
    noise->frequencyGain = 1.5f;
    step(6);
    const glm::vec3 shaken = camera->transform()->position();
    EXPECT_GT(glm::length(shaken - glm::vec3(5, 6, -1)), 1e-4f);
    ExpectNear(small->transform()->position(), {5, 6, -1});  // the shake stays off the node
    // The offset is the channel's, rotated into the view.
    ExpectNear(shaken, glm::vec3(5, 6, -1) + small->transform()->rotation() * noise->PositionOffset(), 1e-5f);
    // The clock keeps running, yet the camera is back on the view at once, so the shake must not
    // build up in the position from frame to frame.
    noise->amplitudeGain = 0.0f;
    step();
    ExpectNear(camera->transform()->position(), {5, 6, -1});
}

TEST_F(RigTest, FollowDampingEasesTowardTheTarget) {
    GameObject* ball = scene().CreateGameObject("Ball");
    small->follow = ball;
    small->followOffset = {0, 6, -5};
    small->followDamping = 0.1f;
    step();  // the first update lands on the target
    ExpectNear(camera->transform()->position(), {0, 6, -5});
    ball->transform()->SetPosition({1, 0, 0});
    step();
    // One step covers 1 - e^(-dt / damping) of the remaining distance. The ball moved by exactly
    // 1, so the camera's x equals that share.
    const float k = 1.0f - std::exp(-dt / 0.1f);
    EXPECT_NEAR(camera->transform()->position().x, k, 1e-5f);
    // 2 s is twenty damping times, which leaves about 2e-9 of the distance, far below the
    // tolerance.
    simulate(2.0f);
    EXPECT_NEAR(camera->transform()->position().x, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace br::test
