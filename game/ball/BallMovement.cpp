/*
 * Moves and turns the ball the player steers. Each unlocked frame of play smooths the joystick's
 * direction, moves the character controller by it together with wind, speed areas, a hole's pull
 * and a constant fall, and then casts rays down to learn what the ball is over. The move therefore
 * works with the ground state found a frame earlier. movementLock leaves the ball to others, such
 * as the ramp jump, while the turning goes on from the velocity sampled at the end of each frame.
 * LevelDone hands the ball to the physics simulation.
 */
#include "game/ball/BallMovement.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/services/Analytics.h"
#include "engine/tween/Tween.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Analytics.h"
#include "game/ball/BallRunController.h"
#include "game/ball/JoyStickControl.h"
#include "game/core/GameManager.h"
#include "game/collection/CollectableController.h"
#include "game/core/Maths.h"
#include "game/core/Services.h"
#include "game/level_objects/Elevator.h"
#include "game/level_objects/InteractiveButton.h"
#include "game/level_objects/JumpRamp.h"
#include "game/level_objects/SpeedArea.h"
#include "game/hud/ReactionTextManager.h"

BR_PROVIDE_SERVICE(BallInPlay, BallMovement);

BR_REGISTER_COMPONENT(BallMovement) {
    t.Field("currentMoveSpeed", &BallMovement::currentMoveSpeed);
    t.Field("moveSpeeds", &BallMovement::moveSpeeds);
    t.Field("speedBoostParticle", &BallMovement::speedBoostParticle);
    t.Field("diameter", &BallMovement::diameter);
    t.Field("groundLayerMask", &BallMovement::groundLayerMask);
    t.Field("jumpCurve", &BallMovement::jumpCurve);
    t.Field("fanValue", &BallMovement::fanValue);
    t.Field("ignoreCliff", &BallMovement::ignoreCliff);
    t.Field("blackHoleForce", &BallMovement::blackHoleForce);
}

namespace {
constexpr float kFall = 9.81f;       // units per second, constant (the mover holds the ball on the ground)
// Compared with squared lengths, so it stands for a length of 1e-5.
constexpr float kTinySq = 1e-10f;
}  // namespace

// The ball's layers: it rolls through the cubes it takes and the ones it carries.
static int SetUpBallLayers() {
    const int ball = br::Layers::Add("Ball");
    const int collectable = br::Layers::Add("Collectable");
    const int taken = br::Layers::Add("TakenCollectable");
    br::Layers::Add("ElevatorGround");
    br::Layers::Add("RailGround");
    br::Layers::SetCollision(ball, collectable, false);
    br::Layers::SetCollision(ball, taken, false);
    // BallCollisionController puts its touch sphere on this layer too, so this also keeps that
    // sphere from meeting the ball's own colliders.
    br::Layers::SetCollision(ball, ball, false);
    return ball;
}

void BallMovement::Awake() {
    onGround = true;
    movementLock = true;
    onGame = false;
    isOnButton = false;
    currentSpeedBoostValue = 1.0f;
    speedBoostTime = 0.5f;
    speedBoostValue = 1.0f;
    gameObject()->SetLayer(SetUpBallLayers());
    // Without a mask from the data the ground rays see only these layers, so neither the ball
    // itself nor a cube is taken for ground.
    if (groundLayerMask == 0) groundLayerMask = br::LayerMask::GetMask({"Default", "ElevatorGround", "RailGround"});

    hasGrowth_ = GetComponent<CollectableController>() != nullptr;
    if (auto* cc = GetComponent<CollectableController>()) {
        cc->OnChangeDiameter.Subscribe(this, [this](float d) { diameter = d; });
        cc->LevelUp.Subscribe(this, [this](float l, bool natural) { LevelUp(l, natural); });
    }
    if (GameManager* gm = GameManager::Instance()) {
        gm->OnGameStart.Subscribe(this, [this] {
            StartRoutine(VelocitySampler());
            onGame = true;
            // The growth controller unlocks the ball once its start-up is done; a ball without
            // one has nothing to wait for.
            if (!hasGrowth_) movementLock = false;
        });
        auto stop = [this] {
            movementLock = true;
            onGame = false;
        };
        gm->OnGameFail.Subscribe(this, stop);
        gm->OnGameSuccess.Subscribe(this, stop);
    }
    characterController = GetComponent<br::CharacterController>();
    if (characterController) {
        characterController->detectCollisions = true;
        characterController->onHit.Subscribe(this, [this](const br::ControllerColliderHit& h) { OnBallHit(h); });
    }
}

void BallMovement::Start() {
    joyStickControl = JoyStickControl::Instance();
    if (auto* cc = GetComponent<CollectableController>()) diameter = cc->diameter;
}

void BallMovement::LevelUp(float newLevel, bool isNatural) {
    // Levels count from 1 and entries from 0: with five speeds, level 3 takes entry 2, and level 7
    // is held to entry 4.
    const int index = static_cast<int>(newLevel) - 1;
    // A level without an entry keeps the last speed that had one.
    if (!moveSpeeds.empty()) currentMoveSpeed = moveSpeeds[std::clamp(index, 0, static_cast<int>(moveSpeeds.size()) - 1)];
    // Only a natural level-up goes on to the boost and to the new value of `level`; the others
    // change the speed alone.
    if (!isNatural) return;
    currentSpeedBoostValue = speedBoostValue;
    if (speedBoostParticle) speedBoostParticle->Play();
    br::Tween::Sequence()
        .AppendInterval(speedBoostTime)
        .AppendCallback([this] {
            if (speedBoostParticle) speedBoostParticle->Stop();
        })
        .Append(br::Tween::To([this] { return currentSpeedBoostValue; }, [this](float v) { currentSpeedBoostValue = v; },
                              1.0f, 0.1f, this))
        .SetLink(this);
    level = static_cast<int>(newLevel);
}

void BallMovement::Update() {
    if (!onGame) return;
    if (!movementLock) {
        JoystickSmoothing();
        MoveStep();
        VerticalPositionHandler();
        PutBackIfOffGround();
    }
    // Outside the lock, so during a ramp jump the ball still rolls, by the velocity measured from
    // its position.
    RotateHandle();
}

void BallMovement::PutBackIfOffGround() {
    const glm::vec3 pos = transform()->position();
    const auto hit = br::PhysicsWorld::Get().Raycast(pos + glm::vec3(0, 50, 0), {0, -1, 0}, br::kInfinity, groundLayerMask,
                                                     br::QueryTriggers::Ignore);
    const float bottom = pos.y - diameter * 0.5f;
    // The half diameters cancel out: this asks whether the ball's centre is above the surface. The
    // ray starts 50 units up, so the ground is found even when the ball has sunk below it.
    if (hit && bottom > hit->point.y - diameter * 0.5f) {
        offGroundTime_ = 0.0f;
        // A probe that hits nothing adds no entry, so a short list already means a side over the
        // void. Only a place with ground on all probed sides is kept, as a ball put back at the
        // brink could fall again at once.
        bool allEdgesOnGround = fallOfValues.size() == vectorList.size();
        for (bool on : fallOfValues) allEdgesOnGround = allEdgesOnGround && on;
        if (bottom - hit->point.y < kAirborne && allEdgesOnGround) {
            lastStandPosition = pos;
            hasStood_ = true;
        }
        return;  // over the ground (in the air it comes down by itself)
    }
    offGroundTime_ += br::Time::deltaTime;
    // The ball gets some time to come back by itself, and until it has stood somewhere there is no
    // place to return it to.
    if (offGroundTime_ < kPutBackAfter || !hasStood_) return;
    offGroundTime_ = 0.0f;
    transform()->SetPosition(lastStandPosition);
    smoothJoystickDirection = glm::vec3(0.0f);
    br::GameEvents::Emit({{"ball", "put back"}});
}


void BallMovement::JoystickSmoothing() {
    joystickDirection = joyStickControl ? joyStickControl->joystickDirection : glm::vec3(0.0f);
    const bool idle = glm::dot(joystickDirection, joystickDirection) < kTinySq;
    smoothJoystickDirection = DampedStep(smoothJoystickDirection, joystickDirection, idle ? 0.05f : 0.001f, br::Time::deltaTime);
}

void BallMovement::MoveStep() {
    if (!characterController) return;
    const float dt = br::Time::deltaTime;
    const glm::vec3 pos = transform()->position();
    // In the air the ball is nudged away from lastHitPoint, toward the sides with no ground close
    // below, to get it clear of the edge it is leaving. The sum is normalised, so the nudge is one
    // unit per second however many sides are open.
    if (!onGround && !ignoreCliff) {
        glm::vec3 a = NormalisedOrZero(pos - lastHitPoint);
        a.y = 0.0f;
        a = NormalisedOrZero(a);
        // The lists match by index only when every probe hit something; with one missing, the
        // flags would belong to other directions.
        if (fallOfValues.size() == vectorList.size()) {
            glm::vec3 sum(0.0f);
            for (size_t i = 0; i < vectorList.size(); ++i)
                if (!fallOfValues[i] && glm::dot(vectorList[i], a) > 0.0f) sum += vectorList[i];
            characterController->Move(NormalisedOrZero(sum) * dt);
        }
    }
    // Each term is a speed times dt. The boost scales the steering alone, not the wind, the speed
    // area or the fall.
    glm::vec3 move = smoothJoystickDirection * dt * currentMoveSpeed * currentSpeedBoostValue +
                     fanDirection * fanValue * dt + speedAreaVector * dt + glm::vec3(0.0f, -kFall, 0.0f) * dt;
    // Near a black hole: a gentle draw toward it, small enough that steering away always wins.
    if (blackHoleEnv) {
        const glm::vec3 hole = blackHoleEnv->transform()->position();
        move += NormalisedOrZero(glm::vec3(hole.x - pos.x, 0.0f, hole.z - pos.z)) * blackHoleForce * dt;
    }
    characterController->Move(move);
}

void BallMovement::VerticalPositionHandler() {
    auto& physics = br::PhysicsWorld::Get();
    const glm::vec3 pos = transform()->position();
    const auto hit = physics.Raycast(pos + glm::vec3(0, 50, 0), {0, -1, 0}, br::kInfinity, groundLayerMask,
                                     br::QueryTriggers::Ignore);
    // With no ground at all the state of the last frame stays as it is, and PutBackIfOffGround
    // deals with the fall.
    if (!hit) return;

    br::GameObject* ground = hit->collider->gameObject();
    bool carried = false;
    // The leading :: is needed, because inside this class JumpRamp names the member functions and
    // not the type.
    if (::JumpRamp* ramp = ground->GetComponentInParent<::JumpRamp>()) {
        isOnButton = false;
        JumpRamp(ramp);
        return;
    }
    if (InteractiveButton* button = ground->GetComponentInParent<InteractiveButton>()) {
        if (!isOnButton) {
            isOnButton = true;
            if (level < 5) {
                br::GameEvents::Emit({{"button", "too small"}});
                if (ReactionTextManager* m = ReactionTextManager::Instance())
                    m->CreateReactionText("Too Small!", br::Color{1.0f, 1.0f, 1.0f, 1.0f}, [] {});
            } else {
                button->Pressed();
            }
        }
    } else if (ground->layer() == br::Layers::NameToLayer("ElevatorGround")) {
        carried = true;
    } else {
        if (SpeedArea* area = ground->GetComponent<SpeedArea>()) {
            if (!isSpeedArea) {
                isSpeedArea = true;
                // The minus sign makes the area carry the ball against its own forward direction.
                // MoveStep adds the vector from the next frame on, and RotateHandle takes it out
                // of the rolling.
                speedAreaVector = area->transform()->forward() * -area->speed;
                br::GameEvents::Emit({{"speedArea", "enter"}});
            }
        } else if (isSpeedArea) {
            isSpeedArea = false;
            speedAreaVector = glm::vec3(0.0f);
        }
        isOnButton = false;
    }
    // A ride ends after a moment off what was ridden (the ground at the ends of the rails, a
    // bounce on a lift do not end it).
    if (riding_ && ++offRide_ > kRideGap) riding_ = nullptr;

    // The gap under the ball: centre at 2.6, diameter 1 and ground at 2.0 give 0.1. A gap between
    // the two limits runs neither branch and onGround keeps its value, so it does not flicker on
    // small bumps.
    const float h = pos.y - diameter * 0.5f - hit->point.y;
    if (h > kAirborne) {
        onGround = false;
    } else if (h < kGrounded) {
        onGround = true;
        if (carried) {
            // Carried by the elevator's last displacement, as it is (not per second).
            if (Elevator* e = ground->GetComponentInParent<Elevator>()) {
                Ride(e, "elevator", "carrying");
                if (characterController) characterController->Move(e->velocity);
            }
        } else if (ground->layer() == br::Layers::NameToLayer("RailGround")) {
            Ride(ground, "rails", "riding");
        }
    }

    fallOfValues.clear();
    br::Collider* lastProbe = nullptr;
    for (const glm::vec3& v : vectorList) {
        // Cleared in each round, so only the last direction's hit sets the step height below; if
        // that probe misses, the old height stays.
        lastProbe = nullptr;
        const auto probe = physics.Raycast(pos + v * diameter * 0.5f, {0, -1, 0}, br::kInfinity, groundLayerMask,
                                           br::QueryTriggers::Ignore);
        if (!probe) continue;
        fallOfValues.push_back(probe->distance < diameter * 0.5f + 0.1f);
        lastProbe = probe->collider;
    }
    if (lastProbe && characterController)
        characterController->stepOffset =
            lastProbe->gameObject()->layer() == br::Layers::NameToLayer("RailGround") ? 0.2f : 0.1f;
}

void BallMovement::Ride(const br::Object* what, const char* key, const char* value) {
    // Each grounded frame on the ride sets the count back, while the event goes out only when the
    // ride is a new one. The pointer serves for comparison alone.
    offRide_ = 0;
    if (riding_ == what) return;
    riding_ = what;
    br::GameEvents::Emit({{key, value}});
}

void BallMovement::EnableFan(br::GameObject* fan) {
    fanDirection = fan && !fan->IsBeingDestroyed() ? fan->transform()->forward() : glm::vec3(0.0f);
}

void BallMovement::JumpRamp(const glm::vec3& target) {
    movementLock = true;
    const auto hit = br::PhysicsWorld::Get().Raycast(target + glm::vec3(0, 15, 0), {0, -1, 0}, 100.0f, groundLayerMask,
                                                     br::QueryTriggers::Ignore);
    // This is the height of the ball's centre: ground at 2 and a diameter of 1 give 2.5. The lock
    // set above keeps Update from moving the ball against the tween until it ends.
    const float landing = hit ? hit->point.y + diameter * 0.5f : 0.0f;
    auto jump = br::Tween::Jump(transform(), {target.x, landing, target.z}, 2.0f, 1, 1.0f);
    if (!jumpCurve.Empty()) jump.SetEase(jumpCurve);
    jump.OnComplete([this] { movementLock = false; }).SetLink(this);
}

void BallMovement::JumpRamp(::JumpRamp* ramp) {
    if (!ramp) return;
    br::GameEvents::Emit({{"ramp", "jump"}});
    JumpRamp(ramp->targetPoint ? ramp->targetPoint->transform()->position() : ramp->transform()->position());
}

void BallMovement::LevelDone(std::function<void()> action) {
    laneRun_ = true;
    BallRunController* run = GetComponent<BallRunController>();
    if (!run) run = gameObject()->AddComponent<BallRunController>();
    run->SetEnabled(true);
    // The mover's capsule gives way to a simulated sphere of the ball's size.
    if (characterController) characterController->SetEnabled(false);
    br::SphereCollider* solid = nullptr;
    for (br::SphereCollider* c : gameObject()->GetComponents<br::SphereCollider>())
        if (!c->isTrigger) solid = c;
    if (!solid) solid = gameObject()->AddComponent<br::SphereCollider>();
    solid->SetRadius(diameter * 0.5f);
    br::Rigidbody* body = GetComponent<br::Rigidbody>();
    if (!body) body = gameObject()->AddComponent<br::Rigidbody>();
    // Heavier with every size level: 1.5 at the first, 15 at the tenth.
    body->mass = 1.5f * static_cast<float>(std::clamp(level, 1, 10));
    body->angularDrag = 0.5f;
    body->useGravity = true;
    body->isKinematic = false;
    // The body moves the ball from here on, so Update's own steps must stay off. The caller's
    // action comes last, when the body is set up.
    movementLock = true;
    if (action) action();
}

void BallMovement::RotateHandle() {
    // On the lane run the physics turns the ball.
    if (laneRun_) return;
    if (glm::dot(currentVelocity, currentVelocity) < kTinySq) return;
    // A speed area carries the ball without rolling it. Changing the stored velocity is fine here,
    // as the sampler measures it anew at the frame's end.
    currentVelocity -= speedAreaVector;
    // The axis lies flat, at a right angle to the motion: a ball moving along +z turns about +x.
    const glm::vec3 axis = NormalisedOrZero(glm::vec3(currentVelocity.z, 0.0f, -currentVelocity.x));
    // Speed over circumference is turns per second: a ball of diameter 1 at 3.14 units per second
    // makes about one turn, 360 degrees.
    const float rate = glm::length(currentVelocity) / (diameter * 0.5f * 6.2831855f) * 360.0f;
    const float dt = br::Time::deltaTime;
    if (glm::dot(axis * rate, axis * rate) < kTinySq || dt <= 0.0f) return;
    br::Transform* t = transform();
    // The new turn stands on the left to act in world axes; on the right it would follow the
    // ball's own turned axes, and the ball would seem to roll askew.
    t->SetRotation(glm::angleAxis(glm::radians(rate * dt), axis) * t->rotation());
}

br::Routine BallMovement::VelocitySampler() {
    beforePos = transform()->position();
    while (true) {
        // Waiting for the frame's end measures the movement that really happened, not the one
        // asked for, so a ball held by a wall does not spin.
        co_await br::EndOfFrame{};
        const float dt = br::Time::deltaTime;
        const glm::vec3 p = transform()->position();
        // Height is left out so that falling does not turn the ball. Moving 0.1 along x in 0.02 s
        // gives 5 units per second; a frame of no length keeps the last value.
        if (dt > 0.0f) currentVelocity = {(p.x - beforePos.x) / dt, 0.0f, (p.z - beforePos.z) / dt};
        beforePos = p;
    }
}
