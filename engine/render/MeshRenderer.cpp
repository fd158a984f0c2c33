#include "engine/render/MeshRenderer.h"

#include <glm/gtc/matrix_inverse.hpp>

#include "engine/scene/GameObject.h"

namespace br {

Mesh* MeshRenderer::mesh() const {
    // Asked for every drawn renderer every frame: one liveness check, the lookup only when it fails.
    MeshFilter* f = filter_.Get();
    if (!f) {
        f = gameObject()->GetComponent<MeshFilter>();
        filter_ = f;
    }
    return f ? f->mesh.get() : nullptr;
}

const glm::mat4& MeshRenderer::worldInverse() const {
    const Transform* t = transform();
    const uint32_t version = t->worldVersion();
    if (!inverseValid_ || version != inverseVersion_) {
        inverse_ = glm::affineInverse(t->localToWorldMatrix());
        inverseVersion_ = version;
        inverseValid_ = true;
    }
    return inverse_;
}

void MeshRenderer::OnEnable() {
    if (slot_ != SIZE_MAX) return;
    slot_ = all_.size();
    all_.push_back(this);
}

void MeshRenderer::OnDisable() {
    if (slot_ == SIZE_MAX) return;
    // Swap-remove: the order of renderers means nothing, batching regroups them anyway.
    all_[slot_] = all_.back();
    all_[slot_]->slot_ = slot_;
    all_.pop_back();
    slot_ = SIZE_MAX;
}

BR_REGISTER_COMPONENT(MeshFilter) { t.Field("mesh", &MeshFilter::mesh); }
BR_REGISTER_COMPONENT(MeshRenderer) {
    t.Field("materials", &MeshRenderer::materials);
    t.Field("shadowCasting", &MeshRenderer::shadowCasting);
    t.Field("receiveShadows", &MeshRenderer::receiveShadows);
}

}  // namespace br
