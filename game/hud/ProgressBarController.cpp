/*
 * Keeps a set of discs under the ball that show its size and its progress to the next level. Game
 * events switch the discs on and off, the ball's growth events set their radius and arc, and
 * LateUpdate moves the node using the diameter last reported.
 */
#include "game/hud/ProgressBarController.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "game/collection/CollectableController.h"
#include "game/core/GameManager.h"

BR_REGISTER_COMPONENT(ProgressBarController) {
    t.Field("ball", &ProgressBarController::ball)
        .Field("discs", &ProgressBarController::discs)
        .Field("minDiskRadius", &ProgressBarController::minDiskRadius)
        .Field("maskDiskRadius", &ProgressBarController::maskDiskRadius);
}

void ProgressBarController::Start() {
    // Hidden until the game-start event arrives.
    ShowDiscs(false);
    if (GameManager* gm = GameManager::Instance()) {
        gm->OnGameStart.Subscribe(this, [this] { ShowDiscs(true); });
        gm->OnGameFail.Subscribe(this, [this] { ShowDiscs(false); });
        gm->OnGameSuccess.Subscribe(this, [this] { ShowDiscs(false); });
    }
    if (!ball) return;
    if (auto* growth = ball->GetComponent<CollectableController>()) {
        growth->OnChangeDiameter.Subscribe(this, [this](float d) { OnChangeDiameter(d); });
        growth->OnChangeNextLevelRatio.Subscribe(this, [this](float r) { OnChangeNextLevelRatio(r); });
    }
}

void ProgressBarController::ShowDiscs(bool on) {
    for (auto& disc : discs)
        if (disc) disc->gameObject()->SetActive(on);
}

void ProgressBarController::OnChangeDiameter(float d) {
    // Maps diameters 0.75 to 2.75 onto 0 to 1: 1.75 gives 0.5, a radius halfway between the two
    // limits. Outside that range the radius stays at the nearer limit.
    const float t = std::clamp((d - 0.75f) / 2.0f, 0.0f, 1.0f);
    const float radius = minDiskRadius + t * (maskDiskRadius - minDiskRadius);
    for (auto& disc : discs)
        if (disc) disc->SetRadius(radius);
    // Stored unclamped, since the position needs the ball's real size.
    diameter = d;
}

void ProgressBarController::OnChangeNextLevelRatio(float ratio) {
    // The list is filled in the scene, so it may be too short or have this slot unset.
    if (static_cast<int>(discs.size()) <= kProgressDisc || !discs[kProgressDisc]) return;
    // Written as a negated test so that a ratio that is not a number reads as empty.
    const float r = !(ratio > 0.0f) ? 0.0f : std::min(ratio, 1.0f);
    discs[kProgressDisc]->SetArcEnd(kArcEmpty + r * kArcSpan);
}

void ProgressBarController::LateUpdate() {
    if (!ball) return;
    // Half the diameter below the centre is the ball's lowest point; kAboveBottom lifts the discs
    // from there.
    transform()->SetPosition(ball->transform()->position() + glm::vec3(0.0f, -0.5f * diameter + kAboveBottom, 0.0f));
}
