/*
 * Turns the ball's contacts into forces on a jointed wall and swaps the wall for its fragments
 * when the joint breaks. A hit on the ball's controller reaches OnBallHit, which computes a force
 * and stores it through Push; FixedUpdate applies it in the physics steps, and LateUpdate watches
 * the joint and calls FallApart. The isDead flag ends all of this after the break.
 */
#include "game/level_objects/Obstacle.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/services/Analytics.h"
#include "game/core/Services.h"
#include "game/level_objects/BallInPlay.h"

BR_REGISTER_COMPONENT(Obstacle) {
    t.Field("fragmentParent", &Obstacle::fragmentParent);
    t.Field("pushPerVolume", &Obstacle::pushPerVolume);
}

namespace {
// Collects every descendant depth first, leaving out the root itself, so bricks may be nested in
// groups.
void Below(br::Transform* t, std::vector<br::Ref<br::GameObject>>& out) {
    for (br::Transform* c : t->children()) {
        out.emplace_back(c->gameObject());
        Below(c, out);
    }
}
}  // namespace

void Obstacle::Start() {
    fixedJoint = GetComponent<br::FixedJoint>();
    isDead = false;
    fragments.clear();
    if (fragmentParent) Below(fragmentParent->transform(), fragments);
    for (auto& f : fragments)
        if (auto* rb = f ? f->GetComponent<br::Rigidbody>() : nullptr) rb->mass = kFragmentMass;
    if (fixedJoint) {
        fixedJoint->breakForce = kBreakForce;
        fixedJoint->breakTorque = kBreakTorque;
    }
    // The ball's mover reports what it runs into; it is the ball that pushes the wall.
    if (!subscribed_)
        if (BallInPlay* ball = Service<BallInPlay>::Instance())
            if (br::CharacterController* controller = ball->Controller()) {
                // Set only once a controller was found, so a Start without a ball leaves the
                // subscription open, while a repeated Start does not add a second one.
                subscribed_ = true;
                controller->onHit.Subscribe(this, [this](const br::ControllerColliderHit& h) { OnBallHit(h); });
            }
}

void Obstacle::OnBallHit(const br::ControllerColliderHit& hit) {
    // The controller reports whatever the ball touches, so hits on other objects are dropped here.
    if (isDead || !hit.collider || hit.collider->gameObject() != gameObject()) return;
    BallInPlay* ball = Service<BallInPlay>::Instance();
    if (!ball) return;
    // Into the wall, across the ground; the ball's fall is no push.
    glm::vec3 into(-hit.normal.x, 0.0f, -hit.normal.z);
    const float len = glm::length(into);
    // A contact straight from above or below has no horizontal part, and normalising it would
    // divide by zero.
    if (len < 1e-4f) return;
    const float throttle = std::min(1.0f, glm::length(ball->SmoothJoystick()));
    // With 120 per volume at speed 5, diameter 1.0 pushes with 600, above the break force of 500,
    // while diameter 0.9 gives only about 437.
    Push(into / len * PushForce(ball->Diameter(), ball->MoveSpeed() * throttle));
}

void Obstacle::Push(const glm::vec3& force) {
    push_ = force;
    pushFrame_ = br::Time::frameCount;
    const float len = glm::length(glm::vec3(force.x, 0.0f, force.z));
    if (len > 1e-4f) lastPush_ = glm::vec3(force.x, 0.0f, force.z) / len;
}

// A push made in frame 10 acts in the steps of frames 10 and 11 and is ignored from frame 12. The
// starting value of -10 keeps a wall that was never pushed idle even at frame 0.
void Obstacle::FixedUpdate() {
    // A force lasts one step: the steps of this frame and of the next push with the latest.
    if (isDead || br::Time::frameCount - pushFrame_ > 1) return;
    if (auto* rb = GetComponent<br::Rigidbody>()) rb->AddForce(push_, br::ForceMode::Force);
}

void Obstacle::LateUpdate() {
    if (isDead) return;
    // A wall without a joint counts as broken and falls apart at its first late update.
    if (fixedJoint && !fixedJoint->broken()) return;
    FallApart();
}

void Obstacle::FallApart() {
    transform()->SetParent(nullptr, true);
    isDead = true;
    // The wall's colliders go off before the fragments appear, because the bricks stand in the
    // same space and would collide with it.
    for (br::Collider* c : gameObject()->GetComponents<br::Collider>()) c->SetEnabled(false);
    if (auto* rb = GetComponent<br::Rigidbody>()) scene()->Destroy(rb);
    if (auto* r = GetComponent<br::MeshRenderer>()) r->SetEnabled(false);
    if (fragmentParent) {
        fragmentParent->SetActive(true);
        // The bricks burst on the way the ball came through, the higher ones the farther.
        const float base = transform()->position().y;
        for (auto& f : fragments) {
            auto* body = f ? f->GetComponent<br::Rigidbody>() : nullptr;
            if (!body) continue;
            // Height above the wall's origin plus 0.6, never negative: a brick 1.0 up gets 1.6, so
            // its forward speed is between 1.6 and 4.0. Bricks at 0.6 or more below the origin
            // only get the upward part.
            const float h = std::max(0.0f, f->transform()->position().y - base + 0.6f);
            // A velocity change does not depend on mass, so the light fragment mass has no effect
            // on the burst speed.
            body->AddForce(lastPush_ * br::Random::Range(1.0f, 2.5f) * h + glm::vec3(0, br::Random::Range(0.5f, 1.5f), 0),
                           br::ForceMode::VelocityChange);
        }
    }
    br::GameEvents::Emit({{"obstacle", "broken"}});
}
