#include <gtest/gtest.h>

#include <functional>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/ball/JoyStickControl.h"
#include "game/core/GameManager.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

using Status = GameManager::GameStatus;

// A canvas with the joystick (base on its own object, knob and background below), a game
// manager in PLAY, a 1080 x 1920 screen (canvas scale 1: reference pixels are screen pixels).
class JoyStickTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Input::Reset();
        Input::SetScreenSize({1080, 1920});
        gm = scene().CreateGameObject("GameManager")->AddComponent<GameManager>();
        GameObject* canvas = scene().CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* stick = scene().CreateGameObject("JoyStick", canvas->transform());
        stick->AddComponent<RectTransform>();
        base = stick->AddComponent<Image>();
        GameObject* bg = scene().CreateGameObject("Background", stick->transform());
        bg->AddComponent<RectTransform>();
        background = bg->AddComponent<Image>();
        GameObject* knobGo = scene().CreateGameObject("Knob", stick->transform());
        knobGo->AddComponent<RectTransform>();
        knob = knobGo->AddComponent<Image>();
        joy = stick->AddComponent<JoyStickControl>();
        joy->inner = knobGo;
        joy->innerImage = knob;
        joy->backgroundImage = background;
        joy->maxDistance = 150.0f;
        step();
        gm->gameStatus = Status::PLAY;
    }
    void TearDown() override {
        Input::Reset();
        GameFixture::TearDown();
    }
    // One frame with the pointer fed as a finger would.
    void Frame(const std::function<void()>& feed = {}) {
        Input::BeginFrame();
        if (feed) feed();
        step();
    }
    void Down(glm::vec2 p) { Frame([p] { Input::PointerDown(p); }); }
    void Move(glm::vec2 p) { Frame([p] { Input::PointerMove(p); }); }
    void Up(glm::vec2 p) { Frame([p] { Input::PointerUp(p); }); }
    bool Shown() const { return base->enabled() && knob->enabled() && background->enabled(); }
    bool Hidden() const { return !base->enabled() && !knob->enabled() && !background->enabled(); }
    glm::vec3 KnobOffset() const { return joy->inner->transform()->position() - joy->transform()->position(); }

    GameManager* gm = nullptr;
    JoyStickControl* joy = nullptr;
    Image *base = nullptr, *knob = nullptr, *background = nullptr;
};

TEST_F(JoyStickTest, StrengthGrowsWithTheDragUpToMaxDistance) {
    struct Case {
        glm::vec2 drag;  // pixels from the press
        glm::vec3 direction;
        float knob;  // knob distance from the centre, pixels
    } cases[] = {
        {{0, 0}, {0, 0, 0}, 0},           // zero length: no direction at all
        {{75, 0}, {0.5f, 0, 0}, 75},      // half way: half strength
        {{0, -120}, {0, 0, -0.8f}, 120},  // screen down is ground -z
        {{0, 150}, {0, 0, 1}, 150},       // exactly at the rim: full
        {{-600, 0}, {-1, 0, 0}, 150},     // past the rim: full, knob stops at the rim
    };
    const glm::vec2 press{540, 400};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.drag.x << "," << c.drag.y);
        Down(press);
        EXPECT_TRUE(Shown());
        EXPECT_EQ(joy->joystickDirection, glm::vec3(0.0f)) << "the press frame does not steer";
        EXPECT_EQ(joy->transform()->position(), glm::vec3(540, 400, 0));
        Move(press + c.drag);
        EXPECT_NEAR(joy->joystickDirection.x, c.direction.x, 1e-5f);
        EXPECT_EQ(joy->joystickDirection.y, 0.0f);
        EXPECT_NEAR(joy->joystickDirection.z, c.direction.z, 1e-5f);
        EXPECT_NEAR(glm::length(KnobOffset()), c.knob, 1e-3f);
        Up(press + c.drag);
        EXPECT_TRUE(Hidden());
        EXPECT_EQ(joy->joystickDirection, glm::vec3(0.0f));
    }
}

TEST_F(JoyStickTest, DirectionIsTakenInViewportUnits) {
    // On a tall screen a 45 degree drag on the glass steers flatter: x counts 1/1080, y 1/1920.
    Down({300, 300});
    Move({400, 400});
    const glm::vec3 expected = glm::normalize(glm::vec3(100.0f / 1080, 0, 100.0f / 1920)) * (141.42136f / 150.0f);
    EXPECT_NEAR(joy->joystickDirection.x, expected.x, 1e-4f);
    EXPECT_NEAR(joy->joystickDirection.z, expected.z, 1e-4f);
}

TEST_F(JoyStickTest, ZeroMaxDistanceKeepsTheKnobAtTheCentre) {
    joy->maxDistance = 0.0f;
    Down({500, 500});
    Move({800, 900});
    EXPECT_TRUE(Shown());
    EXPECT_EQ(joy->joystickDirection, glm::vec3(0.0f));
    EXPECT_EQ(KnobOffset(), glm::vec3(0.0f));
}

TEST_F(JoyStickTest, MaxDistanceFollowsTheCanvasScale) {
    Input::SetScreenSize({540, 960});  // half the reference: 150 reference pixels are 75 on screen
    EXPECT_FLOAT_EQ(joy->maxDistancePixels(), 75.0f);
    Down({270, 200});
    Move({270 + 37.5f, 200});
    EXPECT_NEAR(joy->joystickDirection.x, 0.5f, 1e-5f);
    Move({270 + 200, 200});
    EXPECT_NEAR(joy->joystickDirection.x, 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(KnobOffset()), 75.0f, 1e-3f);
}

TEST_F(JoyStickTest, OnlyPressesInTheLowerBandSteer) {
    // 1344 / 1920 is exactly 0.7: still the lower band.
    Down({540, 1344});
    EXPECT_TRUE(Shown());
    Move({540, 1000});
    EXPECT_NEAR(joy->joystickDirection.z, -1.0f, 1e-5f);
    Up({540, 1000});

    // One pixel higher: not shown, not moved, and the whole drag leaves the ball alone.
    const glm::vec3 before = joy->transform()->position();
    Down({540, 1345});
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(joy->start, glm::vec3(0.0f));
    EXPECT_EQ(joy->transform()->position(), before);
    for (glm::vec2 p : {glm::vec2{540, 1200}, glm::vec2{900, 300}, glm::vec2{20, 20}}) {
        Move(p);
        EXPECT_EQ(joy->joystickDirection, glm::vec3(0.0f));
        EXPECT_TRUE(Hidden());
    }
    Up({20, 20});
    Down({540, 300});  // a fresh press in the band works again
    Move({700, 300});
    EXPECT_NEAR(joy->joystickDirection.x, 1.0f, 1e-5f);
}

TEST_F(JoyStickTest, IgnoresInputOutsidePlayAndDropsADragWhenTheLevelEnds) {
    gm->gameStatus = Status::MENU;
    Down({540, 400});
    EXPECT_TRUE(Hidden());
    Move({800, 400});
    EXPECT_EQ(joy->joystickDirection, glm::vec3(0.0f));
    // Play begins while that finger is still down: it must not start steering.
    gm->gameStatus = Status::PLAY;
    Move({900, 400});
    Move({100, 400});
    EXPECT_EQ(joy->joystickDirection, glm::vec3(0.0f));
    EXPECT_TRUE(Hidden());
    Up({100, 400});

    for (Status end : {Status::SUCCESS, Status::FAIL}) {
        SCOPED_TRACE(GameManager::StatusName(end));
        gm->gameStatus = Status::PLAY;
        Down({540, 400});
        Move({540, 700});
        ASSERT_NEAR(joy->joystickDirection.z, 1.0f, 1e-5f);
        gm->gameStatus = end;
        Move({540, 800});  // the next frame hides and zeroes
        EXPECT_TRUE(Hidden());
        EXPECT_EQ(joy->joystickDirection, glm::vec3(0.0f));
        Up({540, 800});
    }
}

TEST_F(JoyStickTest, PauseHidesAtOnceAndResumeWaitsForAFreshPress) {
    Down({540, 400});
    Move({690, 400});
    ASSERT_NEAR(joy->joystickDirection.x, 1.0f, 1e-5f);
    joy->Pause(true);
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(joy->joystickDirection, glm::vec3(0.0f));
    EXPECT_EQ(joy->start, glm::vec3(0.0f));
    Move({700, 500});
    EXPECT_EQ(joy->joystickDirection, glm::vec3(0.0f));
    joy->Pause(false);
    Move({800, 500});  // still the finger from before the pause
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(joy->joystickDirection, glm::vec3(0.0f));
    Up({800, 500});
    Down({300, 300});
    EXPECT_TRUE(Shown());
}

TEST_F(JoyStickTest, TapWithinOneFrameLeavesNothingShown) {
    Frame([] {
        Input::PointerDown({540, 400});
        Input::PointerUp({540, 400});
    });
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(joy->joystickDirection, glm::vec3(0.0f));
}

// The shipped scene's joystick: found by the singleton (not made bare), hidden until played.
class GameSceneJoyStickTest : public GameFixture {};

TEST_F(GameSceneJoyStickTest, ShippedJoystickShowsOnlyInPlay) {
    Input::Reset();
    Input::SetScreenSize({1080, 1920});
    LoadGame();
    step();
    JoyStickControl* joy = JoyStickControl::Instance();
    ASSERT_TRUE(joy);
    EXPECT_EQ(joy->gameObject()->name(), "JoyStick");
    ASSERT_TRUE(joy->outImage && joy->innerImage && joy->backgroundImage && joy->inner);
    EXPECT_GT(joy->maxDistance, 0.0f);
    EXPECT_FALSE(joy->outImage->enabled());
    auto press = [&](glm::vec2 p) {
        Input::BeginFrame();
        Input::PointerDown(p);
        step();
    };
    press({540, 500});  // in the menu: nothing
    EXPECT_FALSE(joy->outImage->enabled());
    Input::BeginFrame();
    Input::PointerUp({540, 500});
    step();
    GameManager::Instance()->gameStatus = GameManager::GameStatus::PLAY;
    press({540, 500});
    EXPECT_TRUE(joy->outImage->enabled() && joy->innerImage->enabled() && joy->backgroundImage->enabled());
    Input::BeginFrame();
    Input::PointerMove({540 + 2 * joy->maxDistance, 500});
    step();
    EXPECT_NEAR(joy->joystickDirection.x, 1.0f, 1e-5f);
    Input::Reset();
}

}  // namespace
}  // namespace br::test
