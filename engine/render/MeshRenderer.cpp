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
    if (slot_ == SIZE_MAX) {
        // Not drawn: worked out each time it is asked for.
        static glm::mat4 scratch;
        scratch = glm::affineInverse(t->localToWorldMatrix());
        return scratch;
    }
    Inverse& inv = inverses_[slot_];
    const uint32_t version = t->worldVersion();
    if (!inv.valid || version != inv.version) {
        inv.matrix = glm::affineInverse(t->localToWorldMatrix());
        inv.version = version;
        inv.valid = true;
    }
    return inv.matrix;
}

void MeshRenderer::OnEnable() {
    if (slot_ != SIZE_MAX) return;
    slot_ = all_.size();
    all_.push_back(this);
    inverses_.emplace_back();
}

void MeshRenderer::OnDisable() {
    if (slot_ == SIZE_MAX) return;
    if (uint32_t& entry = inverses_[slot_].groupEntry; entry != UINT32_MAX) {
        groupEntries_[entry].root = nullptr;
        freeGroupEntries_.push_back(entry);
        entry = UINT32_MAX;
    }
    // Swap-remove: the order of renderers means nothing, batching regroups them anyway.
    all_[slot_] = all_.back();
    all_[slot_]->slot_ = slot_;
    all_.pop_back();
    inverses_[slot_] = inverses_.back();
    inverses_.pop_back();
    slot_ = SIZE_MAX;
    // A level's objects show all their cubes for a moment while they are placed; the lists give
    // that room back once most renderers are off again (a quarter full, so it seldom happens).
    if (inverses_.capacity() > 4096 && inverses_.size() < inverses_.capacity() / 4) {
        inverses_.shrink_to_fit();
        all_.shrink_to_fit();
    }
}

BR_REGISTER_COMPONENT(MeshFilter) { t.Field("mesh", &MeshFilter::mesh); }
BR_REGISTER_COMPONENT(MeshRenderer) {
    t.Field("materials", &MeshRenderer::materials);
    t.Field("shadowCasting", &MeshRenderer::shadowCasting);
    t.Field("receiveShadows", &MeshRenderer::receiveShadows);
}

}  // namespace br
