/*
 * Chooses one camera source per frame and writes its view to the node, easing over when the choice
 * changes. LateUpdate asks PickLive for the source, updates it, mixes in the outgoing view while a
 * blend runs, then stores the result in output_, which is where the next blend starts.
 */
#include "engine/camera/CameraBrain.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Time.h"
#include "engine/scene/Scene.h"

namespace br {

CameraSource* CameraBrain::PickLive(const Scene& scene) {
    CameraSource* best = nullptr;
    for (CameraSource* s : CameraSource::Enabled()) {
        if (s->scene() != &scene || !s->isActiveAndEnabled() || s->IsMixerChild()) continue;
        if (!best || s->priority > best->priority ||
            (s->priority == best->priority && s->activationOrder() > best->activationOrder()))
            best = s;
    }
    return best;
}

void CameraBrain::LateUpdate() {
    const float dt = Time::deltaTime;
    CameraSource* next = PickLive(*scene());
    if (!next) return;  // nothing to show: the camera keeps its own placement

    if (next != live_.Get()) {
        // The first source ever shown has nothing to ease from, so it cuts.
        if (live_ && blendTime > 0.0f) {
            // Blend from what is on screen now, which may itself be mid-blend.
            from_ = blending_ ? Ref<CameraSource>() : live_;
            // output_ still holds the last written view, so a blend cut short goes on without a
            // jump. from_ is then empty and fromState_ stays fixed.
            fromState_ = output_;
            blendElapsed_ = 0.0f;
            blending_ = true;
        } else {
            blending_ = false;
        }
        live_ = next;
    }

    next->UpdateState(dt);
    CameraState out = next->state();
    if (blending_) {
        blendElapsed_ += dt;
        if (CameraSource* from = from_.Get(); from && from->isActiveAndEnabled()) {
            from->UpdateState(dt);
            fromState_ = from->state();
        }
        const float u = std::clamp(blendElapsed_ / blendTime, 0.0f, 1.0f);
        // Slow at both ends: a quarter of the way in time, u = 0.25, gives s = 0.0625 × 2.5, about
        // 0.156.
        const float s = u * u * (3.0f - 2.0f * u);
        out.position = glm::mix(fromState_.position, out.position, s);
        out.rotation = glm::slerp(fromState_.rotation, out.rotation, s);
        out.fieldOfView = fromState_.fieldOfView + (out.fieldOfView - fromState_.fieldOfView) * s;
        if (u >= 1.0f) {
            blending_ = false;
            from_ = nullptr;
        }
    }
    output_ = out;
    transform()->SetPositionAndRotation(out.position, out.rotation);
    if (auto* cam = GetComponent<Camera>()) cam->fieldOfView = out.fieldOfView;
}

void CameraBrain::Describe(TypeBuilder<CameraBrain>& t) { t.Field("blendTime", &CameraBrain::blendTime); }

BR_REGISTER_COMPONENT(CameraBrain) { CameraBrain::Describe(t); }

}  // namespace br
