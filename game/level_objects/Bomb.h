#pragma once
// A bomb on the ground: it swells and glows as the ball comes near (a designer's curve maps the
// distance to a swell value t: scale 1 + 0.25 t, emission colour from a gradient at t) and goes
// off when the ball touches its trigger (tag "Bomb"): the camera shakes, a rigid haptic pulse and
// a sound play, the explosion effect is left behind and the bomb is gone. The ball's contacts then
// knock cubes off the ball.
//
//   // given: Bomb* bomb, CollectableController* collectableController
//   #include "game/collection/CollectableController.h"
//   if (bomb->Destroy()) collectableController->BreakCubes();   // false once it has gone off
#include "engine/core/Curve.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"

class Bomb : public br::Component {
public:
    br::AnimationCurve sizeCurve;
    br::Gradient gradient;
    br::Ref<br::GameObject> ballTransform;
    br::Ref<br::MeshRenderer> meshRenderer;
    float distance = 0.0f;
    br::Ref<br::GameObject> explodeParticle;

    void Start() override;
    void Update() override;

    // Goes off: true the first time, false for a bomb that already has.
    bool Destroy();
    bool exploded() const { return exploded_; }

    // The camera shake of a blast.
    static constexpr float kShakeAmplitude = 1.75f;
    static constexpr float kShakeFrequency = 1.5f;
    static constexpr float kShakeTime = 0.3f;

private:
    bool exploded_ = false;
};
