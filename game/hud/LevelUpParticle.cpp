/*
 * Plays a scaled particle burst when the parent's growth controller reports a natural level-up.
 * Start finds the effect and subscribes; without a parent or a controller on it, no burst is
 * triggered from here.
 */
#include "game/hud/LevelUpParticle.h"

#include "engine/scene/GameObject.h"
#include "game/collection/CollectableController.h"

BR_REGISTER_COMPONENT(LevelUpParticle) { t.Field("levelUpParticle", &LevelUpParticle::levelUpParticle); }

float LevelUpParticle::Factor(float level) {
    // The cast drops any fraction, so 3.5 would read as 3; LevelUp therefore filters such levels
    // out before calling.
    switch (static_cast<int>(level)) {
        case 1: return 1.25f;
        case 2: return 1.5f;
        case 3: return 1.75f;
        case 4: return 2.0f;
        case 5:
        case 7:
        case 8:
        case 9:
        case 10: return 2.25f;
        default: return 1.0f;  // size 6 too: its burst stays small
    }
}

void LevelUpParticle::Start() {
    levelUpParticle = GetComponent<br::ParticleSystem>();
    br::Transform* parent = transform()->parent();
    if (!parent) return;
    if (auto* growth = parent->gameObject()->GetComponent<CollectableController>())
        growth->LevelUp.Subscribe(this, [this](float level, bool natural) { LevelUp(level, natural); });
}

void LevelUpParticle::LevelUp(float level, bool isNatural) {
    if (!isNatural) return;
    // Whole levels only: a level of 3.5 is not one of the table's.
    const float factor = level == static_cast<float>(static_cast<int>(level)) ? Factor(level) : 1.0f;
    // Level 2 gives 0.5 × 1.5 = 0.75, and a fractional level gives 0.5.
    transform()->SetLocalScale(glm::vec3(0.5f * factor));
    if (levelUpParticle) levelUpParticle->Play();
}

// Set again every frame because the node inherits the ball's rotation.
void LevelUpParticle::LateUpdate() { transform()->SetEulerAngles({90.0f, 0.0f, 0.0f}); }
