/*
 * Steers a rigidbody toward a sideways target on each physics step while pushing it forward.
 * InputStep turns pointer movement into xRatio and targetXValue, and FixedUpdate reads the target
 * to set the sideways velocity. OnTriggerEnter sets cutSpeed, after which FixedUpdate still steers
 * but no longer drives, and reports success once the body is slow. Start must run first, since it
 * finds the body and fixes the road's centre.
 */
#include "game/ball/BallRunController.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"
#include "engine/services/Analytics.h"
#include "game/core/GameManager.h"

BR_REGISTER_COMPONENT(BallRunController) {
    t.Field("roadWidth", &BallRunController::roadWidth);
    t.Field("brakeDrag", &BallRunController::brakeDrag);
}

namespace {
constexpr float kTinySq = 1e-10f;
}

// Mass 8 lies halfway: (8 - 1) / 14 = 0.5 gives 50 + 75 = 125.
float BallRunController::DriveFor(float mass) { return 50.0f + 150.0f * std::clamp((mass - 1.0f) / 14.0f, 0.0f, 1.0f); }

void BallRunController::Start() {
    xRatio = 0.5f;
    originXPos = targetXValue = transform()->position().x;
    rbs = GetComponent<br::Rigidbody>();
    if (rbs) rbs->AddForce({0.0f, 0.0f, 12.0f}, br::ForceMode::VelocityChange);
    cutSpeed = false;
    movementLock = false;
    started_ = true;
    if (GameManager* gm = GameManager::Instance()) {
        gm->OnGameFail.Subscribe(this, [this] { movementLock = true; });
        gm->OnGameSuccess.Subscribe(this, [this] { movementLock = true; });
    }
    br::GameEvents::Emit({{"laneRun", "start"}});
}

void BallRunController::InputStep(bool pressedNow, bool held, const glm::vec3& p) {
    if (pressedNow) {
        startInput = p;
        return;
    }
    if (!held) {
        startInput = currentInput = glm::vec3(0.0f);
        return;
    }
    // A zero startInput means there is no anchor yet, so a hold without one sets it and moves
    // nothing, which avoids a sideways jump.
    if (glm::dot(startInput, startInput) < kTinySq) {
        startInput = p;
        return;
    }
    currentInput = p;
    const glm::vec3 delta = currentInput - startInput;
    if (glm::dot(delta, delta) < kTinySq) return;
    // Moving the anchor makes each step add only the newest movement; otherwise a held offset
    // would be added again every step.
    startInput = currentInput;
    xRatio = std::clamp(xRatio + delta.x, 0.0f, 1.0f);
    const float left = originXPos - roadWidth * 0.5f, right = originXPos + roadWidth * 0.5f;
    targetXValue = left + (right - left) * xRatio;
}

void BallRunController::FixedUpdate() {
    if (movementLock || !rbs) return;
    const glm::vec2 screen = glm::max(br::Input::screenSize(), glm::vec2(1.0f));
    const glm::vec2 p = br::Input::mousePosition() / screen;
    InputStep(br::Input::GetMouseButtonDown(), br::Input::GetMouseButton(), {p.x, p.y, 0.0f});

    glm::vec3 v = rbs->velocity();
    // Scaled by forward speed, so a standing ball does not slide: a gap of 0.5 at speed 12 gives
    // 12 sideways.
    v.x = (targetXValue - rbs->position().x) * 2.0f * std::abs(v.z);
    rbs->SetVelocity(v);
    if (cutSpeed) {
        if (glm::length(rbs->velocity()) < 0.1f)
            if (GameManager* gm = GameManager::Instance()) gm->Success();
        return;
    }
    const float k = DriveFor(rbs->mass);
    rbs->AddForce({0.0f, 0.0f, k * br::Time::fixedDeltaTime}, br::ForceMode::Acceleration);
}

void BallRunController::OnTriggerEnter(br::Collider& other) {
    // Once cutSpeed is set, further triggers are ignored, so the end event goes out once.
    if (!other.gameObject()->CompareTag("EOL") || cutSpeed) return;
    cutSpeed = true;
    if (rbs) rbs->drag = rbs->angularDrag = brakeDrag;
    br::GameEvents::Emit({{"laneRun", "end"}});
}
