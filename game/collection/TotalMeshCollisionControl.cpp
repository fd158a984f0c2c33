/*
 * Passes movability on by contact: a newly touched "TotalMesh" object gets its parent's rigidbody
 * enabled and stays in `collisions` until contact ends.
 */
#include "game/collection/TotalMeshCollisionControl.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "game/collection/CollectableParent.h"

BR_REGISTER_COMPONENT(TotalMeshCollisionControl) {}

namespace {
bool Holds(const std::vector<br::Ref<br::GameObject>>& list, const br::GameObject* go) {
    return std::any_of(list.begin(), list.end(), [&](const br::Ref<br::GameObject>& g) { return g.Get() == go; });
}
}  // namespace

void TotalMeshCollisionControl::OnCollisionEnter(const br::Collision& collision) {
    for (const br::ContactPoint& p : collision.contacts) {
        // A contact point without its own collider falls back to the collision's.
        br::Collider* other = p.otherCollider ? p.otherCollider : collision.collider;
        if (!other) continue;
        br::GameObject* go = other->gameObject();
        // The list check makes several contact points on one object wake it once.
        if (!go->CompareTag("TotalMesh") || Holds(collisions, go)) continue;
        if (auto* parent = go->GetComponentInParent<CollectableParent>()) parent->EnableRigidbody();
        collisions.emplace_back(go);
    }
}

void TotalMeshCollisionControl::OnCollisionExit(const br::Collision& collision) {
    // Exits carry no contact points: the other collider names the node.
    br::GameObject* go = collision.gameObject;
    // References whose object is gone are swept out on the same pass, whichever object left.
    std::erase_if(collisions, [&](const br::Ref<br::GameObject>& g) { return !g || g.Get() == go; });
}
