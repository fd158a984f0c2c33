/*
 * Drives a bomb's look from its distance to the ball and sets it off once. Start finds the ball
 * and gives the bomb its own material, Update writes scale and emission from one curve value each
 * frame, and Destroy plays the blast and removes the object.
 */
#include "game/level_objects/Bomb.h"

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/services/Haptics.h"
#include "game/audio/SoundManager.h"
#include "game/camera/CameraShaker.h"
#include "game/core/Services.h"
#include "game/level_objects/BallInPlay.h"

BR_REGISTER_COMPONENT(Bomb) {
    t.Field("sizeCurve", &Bomb::sizeCurve);
    t.Field("gradient", &Bomb::gradient);
    t.Field("explodeParticle", &Bomb::explodeParticle);
}

void Bomb::Start() {
    std::vector<br::MeshRenderer*> renderers = gameObject()->GetComponentsInChildren<br::MeshRenderer>(true);
    if (!renderers.empty()) meshRenderer = renderers.front();
    // A ball set beforehand is kept; otherwise it comes from the service. If neither gives one,
    // Update leaves the bomb at rest.
    if (!ballTransform)
        if (BallInPlay* ball = Service<BallInPlay>::Instance()) ballTransform = ball->BallObject();
    // The glow goes on a copy of the material, so each bomb glows on its own; the cubes of the
    // shell that share the first renderer's material glow with it.
    if (meshRenderer && meshRenderer->sharedMaterial()) {
        const std::shared_ptr<br::Material> shared = meshRenderer->sharedMaterial();
        const std::shared_ptr<br::Material> own = shared->Clone();
        for (br::MeshRenderer* r : renderers)
            for (auto& m : r->materials)
                if (m == shared) m = own;
    }
}

void Bomb::Update() {
    if (!ballTransform) return;
    distance = glm::distance(transform()->position(), ballTransform->transform()->position());
    // Without a curve t is 0: scale 1 and the gradient's first colour. At t = 1 the scale is 1.25.
    const float t = sizeCurve.Empty() ? 0.0f : sizeCurve.Evaluate(distance);
    transform()->SetLocalScale(glm::vec3(1.0f + 0.25f * t));
    if (meshRenderer && meshRenderer->sharedMaterial())
        meshRenderer->sharedMaterial()->SetColor("_EmissionColor", gradient.Evaluate(t));
}

bool Bomb::Destroy() {
    // The flag is set before any effect, so a repeated call plays nothing and returns false, and
    // the caller does not break cubes twice.
    if (exploded_) return false;
    exploded_ = true;
    // Nothing else may touch it in the steps left in this frame.
    for (br::Collider* c : gameObject()->GetComponents<br::Collider>()) c->SetEnabled(false);
    if (CameraShaker* shaker = CameraShaker::Instance()) shaker->ShakeCamera(kShakeAmplitude, kShakeFrequency, kShakeTime);
    br::Haptics::Play(br::HapticType::RigidImpact);
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(SoundType::Break);
    if (explodeParticle) {
        // The effect leaves the bomb's hierarchy, keeping its world place, before the bomb is
        // destroyed; as a child it would go with it.
        explodeParticle->transform()->SetParent(nullptr, true);
        explodeParticle->SetActive(true);
        if (auto* fx = explodeParticle->GetComponent<br::ParticleSystem>()) fx->Play();
    }
    scene()->Destroy(gameObject());
    return true;
}
