#pragma once
// Moves the ball. Not simulated: every frame one displacement (the smoothed joystick direction
// at the current level's speed, a fan's wind, a speed area's push, a pull near a black hole and a
// constant fall) goes to the ball's character mover, which resolves the collisions. A ground pass
// casts rays straight down to tell whether the ball stands on the ground and probes its four
// edges for drops; the visible spin follows the measured horizontal speed, so the ball rolls
// without slipping.
//
// It sits on the ball's object with the growth controller and the character mover:
//   // given: BallMovement* ballMovement
//   ballMovement->movementLock = false;                // the growth controller, once play starts
//   const float push = ballMovement->currentMoveSpeed;  // the contacts push objects at this speed
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Routine.h"
#include "game/collection/BallMover.h"
#include "game/core/Singleton.h"
#include "game/level_objects/BallInPlay.h"

class JoyStickControl;
class JumpRamp;

class BallMovement : public Singleton<BallMovement>, public BallMover, public BallInPlay {
public:
    float currentMoveSpeed = 0.0f;
    std::vector<float> moveSpeeds;  // per size level, entry 0 for level 1
    float speedBoostTime = 0.5f;
    float speedBoostValue = 1.0f;
    float currentSpeedBoostValue = 1.0f;
    br::Ref<br::ParticleSystem> speedBoostParticle;
    br::Ref<JoyStickControl> joyStickControl;
    float diameter = 0.75f;
    bool movementLock = true;
    uint32_t groundLayerMask = 0;  // 0 in the scene: Default, ElevatorGround and RailGround
    glm::vec3 joystickDirection{0.0f};
    glm::vec3 smoothJoystickDirection{0.0f};
    bool onGround = true;
    glm::vec3 beforePos{0.0f};
    glm::vec3 currentVelocity{0.0f};
    bool onGame = false;
    br::AnimationCurve jumpCurve;
    bool isOnButton = false;
    float fanValue = 2.0f;
    glm::vec3 fanDirection{0.0f};
    bool isSpeedArea = false;
    glm::vec3 speedAreaVector{0.0f};
    int level = 0;
    br::Ref<br::CharacterController> characterController;
    std::vector<bool> fallOfValues;
    std::vector<glm::vec3> vectorList{{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    glm::vec3 lastHitPoint{0.0f};
    bool ignoreCliff = false;
    // The surroundings of a black hole the ball is in (none outside), and how strongly they draw
    // the ball toward the hole, in units per second.
    br::Ref<br::GameObject> blackHoleEnv;
    float blackHoleForce = 0.6f;

    // Thresholds of the ground pass: the ball's bottom above the ground.
    static constexpr float kAirborne = 0.25f;
    static constexpr float kGrounded = 0.1f;
    // Off the ground this long (nothing under it, or sunk below it), the ball is put back where it
    // last stood with ground under all four of its edges; only time is lost.
    static constexpr float kPutBackAfter = 0.5f;
    glm::vec3 lastStandPosition{0.0f};

    void Awake() override;
    void Start() override;
    void Update() override;

    void LevelUp(float level, bool isNatural);
    // The ground pass; the growth controller also calls it while the ball grows at the start.
    void VerticalPositionHandler() override;
    void ReleaseMovement() override { movementLock = false; }
    void EnableFan(br::GameObject* fan);
    void IgnoreCliff(bool enabled) { ignoreCliff = enabled; }
    void EnableBlackHoleEnv(br::GameObject* env) { blackHoleEnv = env; }
    // Jumps on an arc to a ramp's target point (landing on the ground under it), locked for 1 s.
    void JumpRamp(const glm::vec3& targetPoint);
    void JumpRamp(::JumpRamp* ramp);
    // The switch into the lane runner: the run controller on, the ball simulated by physics (a
    // solid sphere of its diameter, its mass by size level), steering locked; then `action`.
    void LevelDone(std::function<void()> action);

    br::GameObject* BallObject() override { return gameObject(); }
    br::CharacterController* Controller() override { return characterController.Get(); }
    float Diameter() const override { return diameter; }
    float MoveSpeed() const override { return currentMoveSpeed; }
    glm::vec3 SmoothJoystick() const override { return smoothJoystickDirection; }
    uint32_t GroundMask() const override { return groundLayerMask; }
    void LockMovement() override { movementLock = true; }
    void FinishLevel() override { LevelDone(nullptr); }
    bool laneRun() const { return laneRun_; }
    // Each moving frame: remembers where the ball stands safely, puts it back there once it has
    // been off the ground for kPutBackAfter.
    void PutBackIfOffGround();

    void JoystickSmoothing();
    void MoveStep();
    void RotateHandle();

private:
    br::Routine VelocitySampler();
    bool hasGrowth_ = false;
    bool laneRun_ = false;
    // The elevator or rails being ridden, so that a ride is reported once.
    const br::Object* riding_ = nullptr;
    int offRide_ = 0;
    static constexpr int kRideGap = 30;  // ground passes
    void Ride(const br::Object* what, const char* key, const char* value);
    bool hasStood_ = false;
    float offGroundTime_ = 0.0f;
    void OnBallHit(const br::ControllerColliderHit& hit) { lastHitPoint = hit.point; }
};
