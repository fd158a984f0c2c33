#include "game/collection/Collectable.h"

#include "engine/scene/GameObject.h"
#include "game/collection/CollectableParent.h"

BR_REGISTER_COMPONENT(Collectable) {
    t.Field("colorType", &Collectable::colorType);
    t.Field("color", &Collectable::color);
    t.Field("isTake", &Collectable::isTake);
    t.Field("lockMoveInsideOfBall", &Collectable::lockMoveInsideOfBall);
    t.Field("minY", &Collectable::minY);
}

void Collectable::Start() {
    col = GetComponent<br::Collider>();
    // Its object may sit above an inactive group: look through inactive ancestors too.
    collectableParent = gameObject()->GetComponentInParent<CollectableParent>(true);
    isTake = false;
    renderer();
}

br::MeshRenderer* Collectable::renderer() {
    if (!meshRenderer) meshRenderer = GetComponent<br::MeshRenderer>();
    return meshRenderer.Get();
}

void Collectable::EnableMeshRenderer(bool enable) {
    if (br::MeshRenderer* r = renderer()) r->SetEnabled(enable);
}
