#include "engine/camera/MixingCamera.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

namespace br {

void MixingCamera::SetWeight(size_t child, float w) {
    if (weights.size() <= child) weights.resize(child + 1, 0.0f);
    weights[child] = w;
}

std::vector<VirtualCamera*> MixingCamera::children() const {
    std::vector<VirtualCamera*> out;
    for (Transform* ch : transform()->children()) {
        if (auto* v = ch->gameObject()->GetComponent<VirtualCamera>()) out.push_back(v);
    }
    return out;
}

void MixingCamera::UpdateState(float dt) {
    // Weights follow child order among the nodes that hold a camera, active or not, so hiding
    // one view does not shift the others' weights onto it.
    std::vector<std::pair<VirtualCamera*, float>> parts;
    size_t slot = 0;
    for (Transform* ch : transform()->children()) {
        auto* v = ch->gameObject()->GetComponent<VirtualCamera>();
        if (!v) continue;
        const size_t index = slot++;
        if (!ch->gameObject()->activeInHierarchy() || !v->enabled()) continue;
        v->UpdateState(dt);  // every live child, weighted or not, so its noise clock keeps running
        parts.emplace_back(v, std::max(weight(index), 0.0f));
    }
    if (parts.empty()) {
        state_.position = transform()->position();
        state_.rotation = transform()->rotation();
        return;
    }
    float total = 0.0f;
    for (auto& p : parts) total += p.second;
    if (total <= 0.0f) {
        state_ = parts.front().first->state();
        return;
    }
    // A running blend: each part is mixed in by its share of the weight seen so far. Positions and
    // fields of view come out as the weighted mean; rotations turn at an even rate (slerp), so
    // half the weight means half the angle.
    CameraState mixed;
    float seen = 0.0f;
    for (auto& [v, w] : parts) {
        if (w <= 0.0f) continue;
        seen += w;
        const float f = w / seen;
        const CameraState& s = v->state();
        mixed.position = glm::mix(mixed.position, s.position, f);
        mixed.fieldOfView += (s.fieldOfView - mixed.fieldOfView) * f;
        mixed.rotation = glm::slerp(mixed.rotation, s.rotation, f);
    }
    state_ = mixed;
}

void MixingCamera::Describe(TypeBuilder<MixingCamera>& t) {
    t.Field("priority", &MixingCamera::priority);
    t.Field("weights", &MixingCamera::weights);
}

BR_REGISTER_COMPONENT(MixingCamera) { MixingCamera::Describe(t); }

}  // namespace br
