#pragma once
// The burst on the ball when it grows a size level by taking cubes (not at the start, not at
// the size booster's start): the effect is scaled by the level reached and played once. The
// node keeps one orientation in the world however the ball rolls.
//
// Sits on a child of the ball; the ball's growth controller is found on the parent.
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"

class LevelUpParticle : public br::Component {
public:
    br::Ref<br::ParticleSystem> levelUpParticle;  // found on the same object before the first frame

    // The scale factor for a size level (0.5 × factor is the node's local scale).
    static float Factor(float level);

    void Start() override;
    void LateUpdate() override;
    void LevelUp(float level, bool isNatural);
};
