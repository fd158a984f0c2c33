#include "game/collection/InstantiateCopy.h"

#include <typeindex>

#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Scene.h"
#include "game/collection/Collectable.h"

namespace {

// A written reference to another object ("@?"): it cannot be read back, so the field is left out.
bool HoldsReference(const br::json& j) {
    if (j.is_string()) return j.get_ref<const std::string&>() == "@?";
    if (j.is_array() || j.is_object())
        for (const auto& v : j)
            if (HoldsReference(v)) return true;
    return false;
}

void CopyRegisteredFields(const br::TypeInfo& info, const br::Component& from, br::Component& to) {
    for (const br::TypeInfo* t = &info; t; t = t->base ? br::TypeRegistry::Find(*t->base) : nullptr) {
        for (const br::FieldInfo& f : t->fields) {
            const br::json value = f.write(from);
            if (HoldsReference(value)) continue;
            br::LoadContext ctx;
            ctx.file = "copy of " + from.gameObject()->name();
            ctx.path = "/" + f.name;
            f.read(to, value, ctx);
        }
    }
}

void CopyCollider(const br::Collider& from, br::Collider& to) {
    to.center = from.center;
    to.isTrigger = from.isTrigger;
    to.material = from.material;
}

// The copy of one component on `to`, or null when the kind cannot be made by name.
br::Component* CopyComponent(const br::Component& from, br::GameObject& to) {
    if (auto* c = dynamic_cast<const Collectable*>(&from)) {
        auto* d = to.AddComponent<Collectable>();
        d->colorType = c->colorType;
        d->color = c->color;
        d->isTake = c->isTake;
        d->collectableParent = c->collectableParent;  // another object: the same one
        d->lockMoveInsideOfBall = c->lockMoveInsideOfBall;
        d->minY = c->minY;
        d->inBlackHole = c->inBlackHole;
        return d;
    }
    if (auto* c = dynamic_cast<const br::BoxCollider*>(&from)) {
        auto* d = to.AddComponent<br::BoxCollider>();
        CopyCollider(*c, *d);
        d->size = c->size;
        return d;
    }
    if (auto* c = dynamic_cast<const br::SphereCollider*>(&from)) {
        auto* d = to.AddComponent<br::SphereCollider>();
        CopyCollider(*c, *d);
        d->radius = c->radius;
        return d;
    }
    if (auto* c = dynamic_cast<const br::MeshFilter*>(&from)) {
        auto* d = to.AddComponent<br::MeshFilter>();
        d->mesh = c->mesh;
        return d;
    }
    if (auto* c = dynamic_cast<const br::MeshRenderer*>(&from)) {
        auto* d = to.AddComponent<br::MeshRenderer>();
        d->materials = c->materials;  // shared, as the original's: the per-object colour copies stay one
        d->shadowCasting = c->shadowCasting;
        d->receiveShadows = c->receiveShadows;
        return d;
    }
    const br::TypeInfo* info = br::TypeRegistry::Find(std::type_index(typeid(from)));
    if (!info || !info->add) return nullptr;
    br::Component* d = info->add(to);
    if (d) CopyRegisteredFields(*info, from, *d);
    return d;
}

// Builds the copy of `from` into the inactive `to` (and below it); `to` keeps its placement.
void CopyInto(const br::GameObject& from, br::GameObject& to) {
    to.SetTag(from.tag());
    to.SetLayer(from.layer());
    for (const br::Component* c : from.GetComponents<br::Component>())
        if (br::Component* d = CopyComponent(*c, to)) d->SetEnabled(c->enabled());
    // References inside the copied object point at the copy's own parts.
    const auto* original = from.GetComponent<Collectable>();
    if (auto* cube = to.GetComponent<Collectable>(); cube && original) {
        if (original->col) cube->col = to.GetComponent<br::Collider>();
        if (original->meshRenderer) cube->meshRenderer = to.GetComponent<br::MeshRenderer>();
    }
    for (br::Transform* child : from.transform()->children()) {
        const br::GameObject& src = *child->gameObject();
        br::GameObject* dst = to.scene()->CreateGameObject(src.name(), to.transform());
        dst->transform()->SetLocalPosition(child->localPosition());
        dst->transform()->SetLocalRotation(child->localRotation());
        dst->transform()->SetLocalScale(child->localScale());
        dst->SetActive(src.activeSelf());
        CopyInto(src, *dst);
    }
}

}  // namespace

br::GameObject* InstantiateCopy(const br::GameObject& original, const glm::vec3& position, const glm::quat& rotation) {
    br::Scene* scene = original.scene();
    if (!scene) return nullptr;
    br::GameObject* copy = scene->CreateGameObject(original.name());
    // Built inactive, so every component is in place before the first Awake and OnEnable.
    copy->SetActive(false);
    copy->transform()->SetPosition(position);
    copy->transform()->SetRotation(rotation);
    copy->transform()->SetLocalScale(original.transform()->localScale());
    CopyInto(original, *copy);
    copy->SetActive(original.activeSelf());
    return copy;
}
