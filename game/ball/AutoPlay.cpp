#include "game/ball/AutoPlay.h"

#include <cmath>
#include <limits>

#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/input/Script.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/ball/BallMovement.h"
#include "game/ball/JoyStickControl.h"
#include "game/collection/CollectableParent.h"
#include "game/core/GameManager.h"
#include "game/levels/Level.h"

namespace {
glm::vec2 Flat(const glm::vec3& v) { return {v.x, v.z}; }
glm::vec2 Unit(const glm::vec2& v) {
    const float l = glm::length(v);
    return l > 1e-5f ? v / l : glm::vec2(0.0f);
}
// The object's footprint centre: its movable mesh moves while pushed.
glm::vec3 Where(const CollectableParent& p) {
    if (p.nonStaticTotalMeshTransform && p.nonStaticTotalMeshTransform->GetComponent<br::MeshRenderer>() &&
        p.nonStaticTotalMeshTransform->GetComponent<br::MeshRenderer>()->enabled())
        return p.nonStaticTotalMeshTransform->transform()->position();
    return p.transform()->position();
}
}  // namespace

void AutoPlay::Refresh() {
    if (refreshIn_-- > 0) return;
    refreshIn_ = 30;
    br::Scene* scene = br::SceneManager::ActiveScene();
    objects_.clear();
    if (!scene) return;
    for (CollectableParent* p : scene->FindObjectsOfType<CollectableParent>()) objects_.emplace_back(p);
    if (holes_.empty())
        for (br::Collider* c : scene->FindObjectsOfType<br::Collider>())
            if (c->gameObject()->CompareTag("BlackHole")) holes_.push_back(c->transform()->position());
}

glm::vec2 AutoPlay::ChooseDirection(const glm::vec3& ball, float ballLevel, float ballDiameter) {
    Refresh();
    const glm::vec2 me = Flat(ball);
    const CollectableParent* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    std::vector<const CollectableParent*> tooBig;
    for (const auto& ref : objects_) {
        const CollectableParent* p = ref.Get();
        if (!p || p->isDestroyed || p->collectables.empty()) continue;
        const bool takeable = static_cast<float>(p->level) <= ballLevel;
        if (!takeable) tooBig.push_back(p);
        // Takeable ones by distance; otherwise the smallest level, then the nearest.
        const float d = glm::distance(Flat(Where(*p)), me);
        const float score = takeable ? d : 1e4f * static_cast<float>(p->level) + d;
        if (score < bestScore) {
            bestScore = score;
            best = p;
        }
    }
    glm::vec2 dir(0.0f);
    const glm::vec2 target = best ? Flat(Where(*best)) : me;
    if (best) dir = Unit(target - me);
    // Go round what cannot be taken (unless it is the target), and keep off black holes.
    const float reach = ballDiameter * 0.5f + 1.2f;
    glm::vec2 away(0.0f);
    for (const CollectableParent* p : tooBig) {
        if (p == best) continue;
        const glm::vec2 off = me - Flat(Where(*p));
        const float d = glm::length(off);
        if (d < reach && d > 1e-4f) away += off / d * (reach - d) / reach;
    }
    for (const glm::vec3& hole : holes_) {
        const glm::vec2 off = me - Flat(hole);
        const float d = glm::length(off);
        if (d < 3.0f && d > 1e-4f) away += off / d * (3.0f - d) * 2.0f;
    }
    return Unit(dir + away * 1.5f);
}

void AutoPlay::Steer(const glm::vec2& dir) {
    const glm::vec2 screen = br::Input::screenSize();
    const glm::vec2 press = anchor * screen;
    JoyStickControl* joy = JoyStickControl::Instance();
    const float radius = joy ? std::max(joy->maxDistancePixels(), 1.0f) : 0.1f * screen.x;
    if (!down_) {
        br::Input::PointerDown(press);
        down_ = true;
        return;
    }
    // Screen right is ground +x and screen up is ground +z, as the joystick reads them.
    br::Input::PointerMove(press + dir * radius * dragReach);
    direction_ = dir;
    ++framesSteered_;
}

void AutoPlay::OnPhase(br::FramePhase phase) {
    if (phase != br::FramePhase::Input) return;
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (gm->gameStatus == GameManager::GameStatus::MENU) {
        br::Scene* scene = br::SceneManager::ActiveScene();
        Level* level = scene ? scene->FindObjectOfType<Level>() : nullptr;
        if (!started_ && level && level->isLoaded()) {
            started_ = true;
            br::ScriptActions::Run("start");
        }
        return;
    }
    if (gm->gameStatus != GameManager::GameStatus::PLAY) {
        if (down_) br::Input::PointerUp(anchor * br::Input::screenSize());
        down_ = false;
        return;
    }
    BallMovement* ball = BallMovement::Instance();
    if (!ball || !ball->onGame) return;
    glm::vec2 dir = ChooseDirection(ball->transform()->position(), static_cast<float>(std::max(ball->level, 1)), ball->diameter);
    if (dir == glm::vec2(0.0f)) {
        // Nothing left: wander, turning a little now and then.
        if (br::Random::Value() < 0.02f) {
            const float a = br::Random::Range(-1.0f, 1.0f);
            wander_ = Unit(glm::vec2(wander_.x * std::cos(a) - wander_.y * std::sin(a), wander_.x * std::sin(a) + wander_.y * std::cos(a)));
        }
        dir = wander_;
    }
    Steer(dir);
}

void AutoPlay::OnSceneUnload(br::Scene&) {
    down_ = false;
    started_ = false;
    objects_.clear();
    holes_.clear();
    refreshIn_ = 0;
}
