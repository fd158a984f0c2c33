/*
 * Turns the ball's trigger contacts into game actions. Entering and leaving record the lasting
 * contacts (objects to push, the bridge to feed) and pass wind and pull on to BallMovement, while
 * bombs and holes act at once. LateUpdate then brings this object to the ball and works through
 * the recorded contacts, so pushing and feeding go by frames and not by physics steps. Being
 * swallowed switches the colliders off, and the level fails when the closing animation ends.
 */
#include "game/ball/BallCollisionController.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Collider.h"
#include "engine/resources/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/tween/Tween.h"
#include "game/audio/SoundManager.h"
#include "game/ball/BallMovement.h"
#include "game/camera/CameraManager.h"
#include "game/collection/CollectableParent.h"
#include "engine/services/Analytics.h"
#include "game/collection/CollectableController.h"
#include "game/core/GameManager.h"
#include "game/level_objects/Bomb.h"
#include "game/level_objects/Bridge.h"

BR_REGISTER_COMPONENT(BallCollisionController) {
    t.Field("ballMovement", &BallCollisionController::ballMovement);
    t.Field("collectableController", &BallCollisionController::collectableController);
    t.Field("holeDeathParticle", &BallCollisionController::holeDeathParticle);
}

namespace {
bool Holds(const std::vector<br::Ref<br::GameObject>>& list, const br::GameObject* go) {
    return std::any_of(list.begin(), list.end(), [&](const br::Ref<br::GameObject>& g) { return g.Get() == go; });
}
}  // namespace

void BallCollisionController::Awake() {
    // The touch volume is for objects, never for their single cubes: on the ball's layer it does
    // not meet the layers of cubes (an opened object's thousands would each be a pair, tested at
    // every step, whose enters and exits nobody hears).
    gameObject()->SetLayer(br::Layers::Add("Ball"));
}

void BallCollisionController::Start() {
    soundManager = SoundManager::Instance();
    // Only what the registered fields left empty is looked up. ballTransform comes from the
    // movement; without it position() falls back to this object's own place.
    if (!ballMovement) ballMovement = BallMovement::Instance();
    if (!collectableController) collectableController = CollectableController::Instance();
    if (ballMovement) ballTransform = ballMovement->gameObject();
    rigidbody = GetComponent<br::Rigidbody>();
}

void BallCollisionController::OnTriggerEnter(br::Collider& c) {
    br::GameObject* go = c.gameObject();
    if (go->CompareTag("TotalMesh")) {
        // One entry per volume, however often its entry is reported; a second one would push the
        // object twice in a frame.
        if (!Holds(insideTotalMeshTransforms, go)) insideTotalMeshTransforms.emplace_back(go);
    } else if (go->CompareTag("BlackHole")) {
        Swallow(go);
    } else if (go->CompareTag("Fan")) {
        // The wind takes its direction from the parent of the volume, but activeFan keeps the
        // volume itself, because that is what the exit reports.
        br::Transform* parent = go->transform()->parent();
        if (ballMovement) ballMovement->EnableFan(parent ? parent->gameObject() : nullptr);
        activeFan = go;
    } else if (go->CompareTag("Bomb")) {
        SetOffBomb(go);
    } else if (go->CompareTag("BlackHoleEnv")) {
        if (ballMovement) ballMovement->EnableBlackHoleEnv(go);
    } else if (go->CompareTag("Blocker")) {
        if (!onBlocker) {
            onBlocker = true;
            currentBridge = go->GetComponentInParent<Bridge>(true);
        }
    }
}

void BallCollisionController::OnTriggerExit(br::Collider& c) {
    br::GameObject* go = c.gameObject();
    if (go->CompareTag("Fan")) {
        // Where fans overlap, only the one entered last may stop the wind: enter A, enter B, leave
        // A, and B goes on blowing.
        if (activeFan.Get() == go && ballMovement) ballMovement->EnableFan(nullptr);
    } else if (go->CompareTag("BlackHoleEnv")) {
        if (ballMovement && ballMovement->blackHoleEnv.Get() == go) ballMovement->EnableBlackHoleEnv(nullptr);
    } else if (go->CompareTag("TotalMesh")) {
        std::erase_if(insideTotalMeshTransforms, [&](const br::Ref<br::GameObject>& g) { return g.Get() == go; });
    } else if (go->CompareTag("Blocker")) {
        if (onBlocker) {
            onBlocker = false;
            currentBridge = nullptr;
        }
    }
}

void BallCollisionController::LateUpdate() {
    if (ballTransform) {
        const glm::vec3 p = ballTransform->transform()->position();
        if (rigidbody) {
            rigidbody->MovePosition(p);
            // A resting ball must still feel what is next to it.
            rigidbody->WakeUp();
        } else {
            transform()->SetPosition(p);
        }
    }
    PushInside();
    if (onBlocker) FeedBridge();
}

void BallCollisionController::FeedBridge() {
    if (!currentBridge) {
        // A blocker with no bridge above it: nothing to feed.
        onBlocker = false;
        return;
    }
    for (int attempt = 0; attempt < kBridgeCubesPerFrame; ++attempt) {
        br::Transform* cube = collectableController ? collectableController->GetCubeTransform() : nullptr;
        // The attempt is spent but the contact stays, so cubes gathered later are still handed
        // over in the following frames.
        if (!cube) continue;
        if (currentBridge->AddCube(cube)) {
            // The bridge is complete. Dropping the contact keeps the remaining attempts and the
            // next frames from taking more cubes off the ball.
            onBlocker = false;
            currentBridge = nullptr;
            return;
        }
    }
}

void BallCollisionController::SetOffBomb(br::GameObject* go) {
    Bomb* bomb = go->GetComponent<Bomb>();
    // A bomb goes off once, however many volumes or steps report the touch.
    if (!bomb || !bomb->Destroy()) return;
    if (!collectableController) return;
    // The number thrown is the drop in held cubes, so it also fits a ball with few of them: 40
    // before and 0 after reports 40.
    const int before = collectableController->InsideCubeCount();
    collectableController->BreakCubes();
    br::GameEvents::Emit({{"bomb", "exploded"}, {"thrown", before - collectableController->InsideCubeCount()}});
}

glm::vec3 BallCollisionController::position() const {
    return ballTransform ? ballTransform->transform()->position() : transform()->position();
}

void BallCollisionController::PushInside() {
    const glm::vec3 from = position();
    const float speed = ballMovement ? ballMovement->currentMoveSpeed : 0.0f;
    // The index moves on only past objects that stay. Erasing B from A, B, C brings C to index 1,
    // which is looked at next; counting up there too would skip it.
    for (size_t i = 0; i < insideTotalMeshTransforms.size();) {
        br::GameObject* go = insideTotalMeshTransforms[i].Get();
        CollectableParent* parent = go ? go->GetComponentInParent<CollectableParent>(true) : nullptr;
        if (!parent) {
            insideTotalMeshTransforms.erase(insideTotalMeshTransforms.begin() + static_cast<long>(i));
            continue;
        }
        if (parent->Move(from, speed)) {
            ++i;
            continue;
        }
        parent->DisableNonStaticCollider();
        insideTotalMeshTransforms.erase(insideTotalMeshTransforms.begin() + static_cast<long>(i));
    }
}

void BallCollisionController::Swallow(br::GameObject* hole) {
    if (swallowed) return;
    swallowed = true;
    // Further touches end here, and the lock below stops BallMovement from working against the
    // tween that draws the ball in.
    for (br::Collider* c : gameObject()->GetComponents<br::Collider>()) c->SetEnabled(false);
    if (ballMovement) ballMovement->movementLock = true;
    if (!ballTransform) return;
    br::Transform* ball = ballTransform->transform();
    // Copied now because the callback runs half a second later, when the hole itself need not
    // exist any more.
    const glm::vec3 holePos = hole->transform()->position();
    // Join shrinks the ball while it moves, so both take 0.5 s together. The link ties the
    // sequence to this component, which the callback uses through `this`.
    br::Tween::Sequence()
        .Append(br::Tween::Move(ball, holePos, 0.5f).SetEase(br::Ease::InQuart))
        .Join(br::Tween::Scale(ball, 0.01f, 0.5f).SetEase(br::Ease::InQuart))
        .OnComplete([this, holePos] {
            if (CameraManager* cm = CameraManager::Instance()) cm->EnableBlackHoleCamera(true);
            int thrown = 0;
            if (collectableController) {
                // Two batches of cubes fly out of the hole.
                const int before = collectableController->InsideCubeCount();
                collectableController->BreakCubesBlackHole(false);
                collectableController->BreakCubesBlackHole(false);
                // Covers both batches, which is why the count before them is read only once.
                thrown = before - collectableController->InsideCubeCount();
            }
            br::GameEvents::Emit({{"blackHole", "swallowed"}, {"thrown", thrown}});
            if (soundManager) soundManager->PlaySound(SoundType::Pop);
            if (GameManager* gm = GameManager::Instance()) gm->Fail();
            if (!holeDeathParticle.empty())
                if (auto tpl = br::Resources::LoadTemplate(holeDeathParticle))
                    br::Instantiate(*tpl, *scene(), holePos, glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
        })
        .SetLink(this);
}
