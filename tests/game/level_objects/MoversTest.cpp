// Buttons and their platforms, both elevators, rails, ramps, speed areas and the lane runner,
// each with the ball's ground pass that reads them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "game/ball/BallMovement.h"
#include "game/ball/BallRunController.h"
#include "game/ball/JoyStickControl.h"
#include "game/collection/CollectableController.h"
#include "game/core/GameManager.h"
#include "game/level_objects/ButtonPlatform.h"
#include "game/level_objects/Elevator.h"
#include "game/level_objects/HorizontalElevator.h"
#include "game/level_objects/InteractiveButton.h"
#include "game/level_objects/JumpRamp.h"
#include "game/level_objects/Rails.h"
#include "game/level_objects/SpeedArea.h"
#include "samples/Ball.h"
#include "support/RollingBallFixture.h"

namespace br::test {
namespace {

// The rolling ball, and the boxes and places the movers need.
class MoversTest : public RollingBallFixture {
public:
    // The place is local to the parent, so without a parent it is a world position. The extent
    // goes into the collider, not the transform, so the object keeps a scale of 1 and children
    // under it are not stretched.
    GameObject* Box(const char* name, glm::vec3 at, glm::vec3 size, Transform* parent = nullptr) {
        GameObject* g = scene().CreateGameObject(name);
        if (parent) g->transform()->SetParent(parent, false);
        g->transform()->SetLocalPosition(at);
        g->AddComponent<BoxCollider>()->SetSize(size);
        return g;
    }
    // The ball standing with its bottom on y = `floor` at (x, z).
    void Place(float x, float z, float floor = 0.0f) {
        // The transform is the ball's centre, so it sits half a diameter above the floor: the
        // starting ball of 0.75 on a floor of 0.1 goes to y 0.475. The diameter is read at each
        // call, so after a growth the ball must be placed again.
        ball->transform()->SetPosition({x, floor + bm->diameter * 0.5f, z});
    }
    int Count(const char* key, const char* value) const { return GameFixture::Count(key, value); }
};

// A button with its cap and the cap's pressed place, and a platform it raises.
struct ButtonRig {
    InteractiveButton* button;
    ButtonPlatform* platform;
    GameObject* deck;
};
// Builds both halves and wires them before the caller's first step(), when the components first
// see their fields. The cap is 0.1 high around a local y of 0.05, so its top is 0.1 above the
// root; tests that stand the ball on the button pass that 0.1 as the floor.
ButtonRig MakeButton(MoversTest& t, Scene& scene, glm::vec3 at) {
    GameObject* root = scene.CreateGameObject("Button");
    root->transform()->SetPosition(at);
    GameObject* cap = t.Box("Cap", {0, 0.05f, 0}, {1, 0.1f, 1}, root->transform());
    auto* r = cap->AddComponent<MeshRenderer>();
    // The tests read the button's colour back from this material, through the button's own
    // meshRenderer, which nothing here assigns.
    r->materials = {std::make_shared<Material>("Cap")};
    GameObject* down = scene.CreateGameObject("CapDown");
    down->transform()->SetParent(root->transform(), false);
    down->transform()->SetLocalPosition({0, -0.03f, 0});
    auto* b = root->AddComponent<InteractiveButton>();
    b->buttonTransform = cap;
    b->activeTransform = down;
    // Red is the start of the gradient and green its end, so the r and g channels alone tell an
    // idle cap from a pressed one.
    b->colorGradient = Gradient::FromTo(Color{1, 0, 0, 1}, Color{0, 1, 0, 1});

    // The deck is left at the origin, which is neither stop's place, so finding it at y -3 after a
    // step shows that the platform itself lowered it.
    GameObject* deck = scene.CreateGameObject("Deck");
    GameObject* up = scene.CreateGameObject("Up");
    up->transform()->SetPosition({0, 0, 10});
    GameObject* low = scene.CreateGameObject("Low");
    low->transform()->SetPosition({0, -3, 10});
    auto* p = scene.CreateGameObject("Platform")->AddComponent<ButtonPlatform>();
    p->elevatorTransform = deck;
    p->elevatorActiveTransform = up;
    p->elevatorDisableTransform = low;
    p->interactiveButton = b;
    return {b, p, deck};
}

TEST_F(MoversTest, AButtonFiresOnceAfterItsPressAndItsPlatformRisesOnlyThen) {
    ButtonRig rig = MakeButton(*this, scene(), {5, 0, 5});
    int fired = 0;
    rig.button->buttonPressed.Subscribe([&] { ++fired; });
    step();
    EXPECT_FLOAT_EQ(rig.deck->transform()->position().y, -3.0f) << "the platform waits lowered";
    // This reference is read again after the press, so the check holds only while the button
    // recolours this same material and does not put another in its slot.
    const Material& cap = *rig.button->meshRenderer->materials[0];
    EXPECT_NEAR(cap.color().r, 1.0f, 1e-3f) << "idle colour";

    // Both presses come before any step, so the second one meets a cap that has not begun to move;
    // it must not queue a second event.
    rig.button->Pressed();
    rig.button->Pressed();
    simulate(0.15f);
    EXPECT_EQ(fired, 0) << "the cap is still sinking";
    EXPECT_FLOAT_EQ(rig.deck->transform()->position().y, -3.0f);
    simulate(0.1f);
    EXPECT_EQ(fired, 1);
    EXPECT_NEAR(cap.color().g, 1.0f, 1e-3f) << "pressed colour";
    EXPECT_NEAR(rig.button->buttonTransform->transform()->position().y, -0.03f, 1e-3f);
    simulate(1.1f);
    rig.button->Pressed();
    simulate(0.3f);
    EXPECT_EQ(fired, 1) << "only the first press counts";
    EXPECT_EQ(Count("button", "pressed"), 1);
    EXPECT_NEAR(rig.deck->transform()->position().y, 0.0f, 1e-3f);
}

// The "too small" report belongs to an arrival, not to a ground pass: three passes on the cap give
// one report, and only a pass over other ground in between allows the next.
TEST_F(MoversTest, TooSmallOnAButtonOncePerArrivalThenPressedAfterGrowing) {
    ButtonRig rig = MakeButton(*this, scene(), {5, 0, 5});
    step();
    Play();
    Place(5, 5, 0.1f);
    for (int i = 0; i < 3; ++i) bm->VerticalPositionHandler();
    EXPECT_EQ(Count("button", "too small"), 1) << "once while standing on it";
    EXPECT_FALSE(rig.button->isPressed);
    Place(0, 0);
    bm->VerticalPositionHandler();  // ordinary ground in between
    Place(5, 5, 0.1f);
    bm->VerticalPositionHandler();
    EXPECT_EQ(Count("button", "too small"), 2);

    // Growing comes before Place, which needs the new diameter to put the ball's bottom on the
    // cap. The detour over plain ground then makes the next pass on the button a fresh arrival.
    bm->LevelUp(5, true);
    Place(0, 0);
    bm->VerticalPositionHandler();
    Place(5, 5, 0.1f);
    bm->VerticalPositionHandler();
    EXPECT_TRUE(rig.button->isPressed);
    EXPECT_EQ(Count("button", "too small"), 2);
    // Long enough for the cap to sink and the platform to rise from -3 to 0, so the press made by
    // the ball goes the same way as a direct call to Pressed().
    simulate(1.5f);
    EXPECT_NEAR(rig.deck->transform()->position().y, 0.0f, 1e-3f) << "the same button opened its platform";
}

// The ride is checked through two traces taken at each step: the elevator's vertical velocity,
// which must change sign gently at the top, and the highest point the ball reaches.
TEST_F(MoversTest, TheElevatorTurnsCarriesTheBallAndStartsOnce) {
    GameObject* root = scene().CreateGameObject("Elevator");
    root->transform()->SetPosition({6, 0, 0});
    // Centred at -0.1 with a height of 0.2, the platform has its top at the root's own y, so the
    // stops at 0 and 2 are also the heights of the surface under the ball.
    Box("Platform", {0, -0.1f, 0}, {3, 0.2f, 3}, root->transform());
    auto* e = root->AddComponent<Elevator>();
    e->elevatorOffPosY = 0.0f;
    e->elevatorOnPosY = 2.0f;
    step();
    // Box sets no layer, so this one was given by the elevator to its child.
    EXPECT_EQ(root->transform()->GetChild(0)->gameObject()->layer(), Layers::NameToLayer("ElevatorGround"));
    EXPECT_EQ(e->velocity, glm::vec3(0.0f)) << "still before the level starts";

    Play();
    gm->OnGameStart.Invoke();  // a second start does not start a second stroke
    Place(6, 0);
    float top = 0.0f, lastDy = 0.0f;
    bool flipped = false;
    for (int i = 0; i < 90; ++i) {
        step();
        const float dy = e->velocity.y;
        // The turn counts only when a rising step is followed directly by a falling one, so both
        // speeds are samples from either side of the top stop.
        if (lastDy > 0.0f && dy < 0.0f) {
            flipped = true;
            EXPECT_LT(std::abs(dy), 0.01f) << "slow at the turn";
        }
        lastDy = dy;
        top = std::max(top, ball->transform()->position().y);
    }
    EXPECT_TRUE(flipped);
    // The centre rides half a diameter above the platform: 2 + 0.75 / 2 = 2.375.
    EXPECT_NEAR(top, 2.0f + 0.375f, 0.15f) << "carried up to the top stop";
    EXPECT_EQ(Count("elevator", "carrying"), 1) << "once per ride";
    EXPECT_NEAR(ball->transform()->position().x, 6.0f, 0.05f);
}

TEST_F(MoversTest, TheHorizontalElevatorShuttlesAndAnEmptyStrokeStaysPut) {
    auto* h = scene().CreateGameObject("Slider")->AddComponent<HorizontalElevator>();
    h->elevatorOffPosX = -2.0f;
    h->elevatorOnPosX = 2.0f;
    h->speed = 4.0f;  // one second a way
    auto* still = scene().CreateGameObject("Still")->AddComponent<HorizontalElevator>();
    // Both ends are the same, so the stroke has no length. A division by that length would give a
    // value that is not a number, and the exact comparison with 1.5 below would then fail.
    still->elevatorOffPosX = still->elevatorOnPosX = 1.5f;
    step();
    gm->OnGameStart.Invoke();
    // From -2 to 2 is 4 units, at speed 4 one second. The first check therefore falls at the far
    // end and the second back at the start, with 0.1 allowed for the step in which the turn
    // happens.
    simulate(1.0f);
    EXPECT_NEAR(h->transform()->localPosition().x, 2.0f, 0.1f);
    simulate(1.0f);
    EXPECT_NEAR(h->transform()->localPosition().x, -2.0f, 0.1f);
    EXPECT_FLOAT_EQ(still->transform()->localPosition().x, 1.5f);
}

// The push is taken on when the ball comes from plain ground and held until it is back on plain
// ground. Crossing straight into another area changes neither the vector nor the count of entries.
TEST_F(MoversTest, ASpeedAreaPushesBackwardAndTheFirstOneEnteredKeepsItsPush) {
    // The strip's top is at -0.24 + 0.25 = 0.01, just above the ground at 0, so a look downward
    // from the ball meets the strip first.
    GameObject* a = Box("Strip", {3, -0.24f, 0}, {2, 0.5f, 4});
    a->AddComponent<SpeedArea>()->speed = 3.0f;
    GameObject* b = Box("Strip2", {7, -0.24f, 0}, {2, 0.5f, 4});
    // Turned by 90 degrees, this strip's backward direction is -x. Had it taken over, the push
    // would be 5 along -x with z near 0, so a z still at -3 shows that the first push was kept.
    b->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    b->AddComponent<SpeedArea>()->speed = 5.0f;
    step();
    Play();
    Place(3, 0);
    bm->VerticalPositionHandler();
    EXPECT_TRUE(bm->isSpeedArea);
    EXPECT_NEAR(bm->speedAreaVector.z, -3.0f, 1e-4f);
    Place(7, 0);
    bm->VerticalPositionHandler();
    EXPECT_NEAR(bm->speedAreaVector.z, -3.0f, 1e-4f) << "straight from one area onto another";
    Place(-5, 0);
    bm->VerticalPositionHandler();
    EXPECT_FALSE(bm->isSpeedArea);
    EXPECT_EQ(bm->speedAreaVector, glm::vec3(0.0f));
    EXPECT_EQ(Count("speedArea", "enter"), 1);

    // The push moves the ball but does not roll it.
    Place(3, 0);
    bm->VerticalPositionHandler();
    const float z0 = ball->transform()->position().z;
    // A push of 3 for half a second is about 1.5 units, which keeps the ball on a strip reaching 2
    // units back from its centre; the check asks for more than 1.
    simulate(0.5f);
    EXPECT_LT(ball->transform()->position().z, z0 - 1.0f);
}

// For the length of the jump the ramp owns the ball: movementLock is set on contact and released
// on landing, and the stick held over in between must leave no trace in the landing place.
TEST_F(MoversTest, ARampThrowsTheBallToItsTargetWhateverTheStick) {
    GameObject* ramp = Box("Ramp", {0, 0.05f, 3}, {2, 0.2f, 2});
    GameObject* target = scene().CreateGameObject("Target");
    // The marker's y is 0 while the ledge under it tops out at 1, so the final height of 1.375 can
    // come only from the ground found there, not from the marker.
    target->transform()->SetPosition({4, 0, 12});
    target->AddComponent<MeshRenderer>();
    auto* j = ramp->AddComponent<JumpRamp>();
    j->targetPoint = target;
    Box("Landing", {4, 0.75f, 12}, {3, 0.5f, 3});  // a raised ledge with its top at 1
    step();
    EXPECT_FALSE(target->GetComponent<MeshRenderer>()->enabled()) << "the marker is hidden in play";
    Play();
    // The stick points to -x while the target lies at +x, so steering that leaked into the flight
    // would show as an x short of 4.
    joy->joystickDirection = {-1, 0, 0};
    // The ramp's top is 0.05 + 0.1 = 0.15, the floor used here.
    Place(0, 3, 0.15f);
    step();
    EXPECT_TRUE(bm->movementLock);
    EXPECT_EQ(Count("ramp", "jump"), 1);
    simulate(0.5f);
    // A straight line would climb from 0.525 at the ramp to 1.375 at the ledge, so a height above
    // 2.375 halfway through means an arc.
    EXPECT_GT(ball->transform()->position().y, 1.375f + 1.0f) << "in the air, above the straight path";
    // Stops at the step that frees the ball, so the position below is the landing itself; the
    // limit of 40 keeps a lock that never opens from hanging the test.
    for (int i = 0; i < 40 && bm->movementLock; ++i) step();
    EXPECT_FALSE(bm->movementLock) << "free again after the 1 s jump";
    const glm::vec3 p = ball->transform()->position();
    EXPECT_NEAR(p.x, 4.0f, 0.1f);
    EXPECT_NEAR(p.z, 12.0f, 0.1f);
    EXPECT_NEAR(p.y, 1.0f + 0.375f, 0.1f) << "landed on the ground under the target";
}

// Rails for a level-3 ball over a gap: two rails 0.2 wide, their floor hidden until then.
TEST_F(MoversTest, RailsDropASmallerBallAndCarryABiggerOne) {
    GameObject* root = scene().CreateGameObject("Rails");
    root->transform()->SetPosition({10, 0.3f, 0});
    auto* rails = root->AddComponent<Rails>();
    rails->level = 3;
    // The rails start at -1 and 1, not at their final 0.625, so the positions checked later are
    // the component's own work.
    for (float x : {-1.0f, 1.0f}) {
        GameObject* r = scene().CreateGameObject("Rail");
        r->transform()->SetParent(root->transform(), false);
        r->transform()->SetLocalPosition({x, 0, 0});
        r->transform()->SetLocalScale({0.2f, 0.1f, 8});
        rails->railTransforms.emplace_back(r);
    }
    GameObject* floor = Box("Floor", {0, 0, 0}, {1, 1, 1}, root->transform());
    floor->transform()->SetLocalScale({1, 1, 8});
    floor->SetLayer(Layers::NameToLayer("RailGround"));
    rails->groundTransform = floor;
    GameObject* helper = scene().CreateGameObject("Cross");
    helper->transform()->SetParent(root->transform(), false);
    rails->helperTransforms.emplace_back(helper);
    step();

    // A level-3 ball is 1.15 across, and the open gap is 0.1 less, 1.05. Adding one rail's width
    // of 0.2 gives 1.25 between the rails' middles, so each stands 0.625 from the centre and the
    // cross piece is scaled to 1.25.
    EXPECT_NEAR(rails->absdistance, 1.15f - 0.1f, 1e-5f);
    EXPECT_NEAR(rails->betweenDistance, 1.05f + 0.2f, 1e-5f);
    EXPECT_NEAR(rails->railTransforms[1]->transform()->localPosition().x, 0.625f, 1e-5f);
    EXPECT_NEAR(helper->transform()->localScale().x, 1.25f, 1e-5f);
    EXPECT_FALSE(floor->activeSelf());
    // The value comes from the root of diameter squared minus gap squared. For 1.0 over 1.05 that
    // is negative, and -1 is returned instead of a root that does not exist.
    EXPECT_FLOAT_EQ(rails->GetCircleValue(1.0f), -1.0f) << "narrower than the gap: falls through";

    controller->LevelUp.Invoke(2, true);
    EXPECT_FALSE(floor->activeSelf()) << "a smaller ball drops between them";
    controller->LevelUp.Invoke(3, true);
    EXPECT_TRUE(floor->activeSelf());
    // A ball of diameter d over a gap g hangs (d - sqrt(d * d - g * g)) / 2 below the rails' line
    // at 0.3. For 1.15 that is about 0.34, so the floor goes to -0.04; for 1.65 it is about 0.19,
    // which puts the floor at 0.11.
    const float c3 = std::sqrt(1.15f * 1.15f - 1.05f * 1.05f);
    EXPECT_NEAR(floor->transform()->position().y, 0.3f - (1.15f - c3) / 2, 1e-4f);
    controller->LevelUp.Invoke(5, true);
    const float c5 = std::sqrt(1.65f * 1.65f - 1.05f * 1.05f);
    EXPECT_NEAR(floor->transform()->position().y, 0.3f - (1.65f - c5) / 2, 1e-4f) << "a bigger ball rides higher";
    controller->LevelUp.Invoke(42, true);
    EXPECT_NEAR(floor->transform()->position().y, 0.3f - (1.65f - c5) / 2, 1e-4f) << "no size: left where it was";

    // Riding it: the ground pass stands the ball on the rails' floor and says so once.
    Play();
    // The diameter is set by hand to the level-5 size the floor was last fitted to, so ball and
    // floor agree.
    bm->diameter = 1.65f;
    Place(10, 0, floor->transform()->position().y + 0.05f);
    for (int i = 0; i < 3; ++i) bm->VerticalPositionHandler();
    EXPECT_EQ(Count("rails", "riding"), 1);
}

TEST_F(MoversTest, TheLaneRunSteersWithinTheRoadAndDrivesByMass) {
    auto* run = ball->AddComponent<BallRunController>();
    // Switched off so that only the direct InputStep calls below move the lane.
    run->SetEnabled(false);
    run->roadWidth = 4.0f;
    run->originXPos = 1.0f;
    struct Swipe {
        bool down, held;
        float x;
        float ratio;
    };
    // Down at the middle, then drags: the lane follows the finger's sideways travel, clamped.
    for (Swipe s : {Swipe{true, true, 0.5f, 0.5f}, Swipe{false, true, 0.75f, 0.75f}, Swipe{false, true, 2.0f, 1.0f},
                    Swipe{false, true, 1.1f, 0.1f}, Swipe{false, true, -5.0f, 0.0f}, Swipe{false, false, 0.0f, 0.0f},
                    Swipe{false, true, 0.3f, 0.0f}, Swipe{false, true, 0.6f, 0.3f}}) {
        // From 0.5 a drag of +0.25 gives 0.75, and +1.25 more is cut to 1. The cut part is not
        // remembered: going back from 2.0 to 1.1 takes off 0.9 at once and leaves 0.1. After the
        // release, the first held step at 0.3 only sets a new starting point, so the ratio stays
        // 0, and the next one at 0.6 adds 0.3.
        run->InputStep(s.down, s.held, {s.x, 0.4f, 0});
        EXPECT_NEAR(run->xRatio, s.ratio, 1e-5f) << s.x;
    }
    // The road runs from 1 - 2 = -1 to 3, and a ratio of 0.3 lies at 0.2.
    EXPECT_NEAR(run->targetXValue, 1.0f - 2.0f + 4.0f * 0.3f, 1e-5f);
    // The drive is 50 up to mass 1 and 200 from mass 15, with a straight line between: mass 8 is
    // halfway, so 125.
    for (auto [mass, k] : {std::pair{0.5f, 50.0f}, {1.0f, 50.0f}, {8.0f, 125.0f}, {15.0f, 200.0f}, {30.0f, 200.0f}})
        EXPECT_FLOAT_EQ(BallRunController::DriveFor(mass), k);
}

// Winning takes two things in order: passing the tagged volume, which sets cutSpeed, and then
// coming to rest. The checks at 0.5, 3.5 and 11.5 s catch the run before, between and after them.
TEST_F(MoversTest, TheLaneRunWinsOnlyAfterTheEndAndAtRest) {
    // A long road with an "EOL" volume 25 units ahead and a wall past it.
    Box("Road", {0, -0.25f, 40}, {6, 0.5f, 80});
    GameObject* eol = Box("EOL", {0, 1, 25}, {6, 2, 1});
    // A trigger does not stop the ball, which has to roll through it and on along the road.
    eol->GetComponent<BoxCollider>()->SetTrigger(true);
    eol->SetTag("EOL");
    Box("End", {0, 1, 60}, {6, 2, 1});
    step();
    Play();
    gm->gameStatus = GameManager::GameStatus::PLAY;
    int won = 0;
    gm->OnGameSuccess.Subscribe([&] { ++won; });
    bm->level = 3;
    // Hands the ball over to the lane run: stick movement is locked, and the runner and a
    // non-kinematic body are then found on the ball, so both are looked up only after this call.
    bm->LevelDone(nullptr);
    EXPECT_TRUE(bm->movementLock);
    auto* run = ball->GetComponent<BallRunController>();
    ASSERT_NE(run, nullptr);
    simulate(0.5f);
    auto* body = ball->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_GT(body->velocity().z, 8.0f) << "launched along +z";
    EXPECT_FALSE(run->cutSpeed);
    simulate(3.0f);
    EXPECT_TRUE(run->cutSpeed) << "through the end of the line";
    EXPECT_EQ(Count("laneRun", "end"), 1);
    EXPECT_EQ(won, 0) << "still rolling";
    simulate(8.0f);
    EXPECT_EQ(won, 1);
    // Short of the wall at 60, so the ball came to rest by losing its speed and not by being
    // stopped there.
    EXPECT_LT(ball->transform()->position().z, 60.0f);
    const glm::vec3 at = ball->transform()->position();
    simulate(0.5f);
    // Compared exactly, since even a slight creep after the win would mean that the run is still
    // stepping the ball.
    EXPECT_EQ(ball->transform()->position(), at) << "after the win the steps do nothing";
}

// There is no "EOL" volume in this scene and the wall blocks the way at z 5.5, so cutSpeed stays
// false and a halted ball must not be taken for a finished run.
TEST_F(MoversTest, ALaneRunThatStopsShortDoesNotWin) {
    Box("Wall", {0, 1, 6}, {6, 2, 1});
    step();
    Play();
    gm->gameStatus = GameManager::GameStatus::PLAY;
    int won = 0;
    gm->OnGameSuccess.Subscribe([&] { ++won; });
    bm->LevelDone(nullptr);
    simulate(4.0f);
    EXPECT_EQ(won, 0);
    EXPECT_FALSE(ball->GetComponent<BallRunController>()->cutSpeed);
}

}  // namespace
}  // namespace br::test
