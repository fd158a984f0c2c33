/*
 * Tracks the enabled camera sources and computes a virtual camera's view for a frame. UpdateState
 * settles the position first, aims from there, then copies the result into state_, where noise is
 * added. placed_ and snapped_ carry the position over to the next update's easing.
 */
#include "engine/camera/VirtualCamera.h"

#include <cmath>

#include "engine/camera/MixingCamera.h"
#include "engine/camera/NoiseChannel.h"

namespace br {

void CameraSource::OnEnable() {
    activation_ = ++counter_;
    // Unlisting first prevents duplicates and moves a source enabled again to the end, in step
    // with its new activation number.
    Unlist();
    enabled_.push_back(this);
}

void CameraSource::OnDisable() { Unlist(); }

// The list holds raw pointers, so a source must leave it before its memory goes.
CameraSource::~CameraSource() { Unlist(); }

void CameraSource::Unlist() { std::erase(enabled_, this); }

bool CameraSource::IsMixerChild() const {
    for (const Transform* t = transform()->parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<MixingCamera>()) return true;
    return false;
}

NoiseChannel* VirtualCamera::noise() const { return GetComponent<NoiseChannel>(); }

void VirtualCamera::UpdateState(float dt) {
    Transform* t = transform();
    glm::vec3 position = t->position();
    if (GameObject* target = follow.Get()) {
        const glm::vec3 desired = target->transform()->position() + followOffset;
        if (followDamping > 0.0f && snapped_) {
            // Exponential easing: with followDamping 0.5 and dt 0.5, k is 1 - 1/e, about 0.63. A
            // negative dt counts as zero and moves nothing.
            const float k = 1.0f - std::exp(-std::max(dt, 0.0f) / followDamping);
            position = placed_ + (desired - placed_) * k;
        } else {
            position = desired;
        }
        t->SetPosition(position);
    }
    placed_ = position;
    snapped_ = true;
    if (GameObject* target = lookAt.Get()) {
        const glm::vec3 at = target->transform()->position() + lookAtOffset;
        // A target at the camera's own position gives no direction, so the node keeps its
        // rotation.
        if (glm::length(at - position) > 1e-5f) t->LookAt(at);
    }

    state_.position = position;
    state_.rotation = t->rotation();
    state_.fieldOfView = fieldOfView;
    if (NoiseChannel* n = noise(); n && n->isActiveAndEnabled()) {
        n->Advance(dt);
        // Uses the rotation before shake, so this must precede the next line.
        state_.position += state_.rotation * n->PositionOffset();
        state_.rotation = state_.rotation * glm::quat(glm::radians(n->RotationOffset()));
    }
}

void VirtualCamera::Describe(TypeBuilder<VirtualCamera>& t) {
    t.Field("priority", &VirtualCamera::priority);
    t.Field("fieldOfView", &VirtualCamera::fieldOfView);
    t.Field("follow", &VirtualCamera::follow);
    t.Field("followOffset", &VirtualCamera::followOffset);
    t.Field("followDamping", &VirtualCamera::followDamping);
    t.Field("lookAt", &VirtualCamera::lookAt);
    t.Field("lookAtOffset", &VirtualCamera::lookAtOffset);
}

BR_REGISTER_COMPONENT(VirtualCamera) { VirtualCamera::Describe(t); }

}  // namespace br
