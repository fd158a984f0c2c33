/*
 * Keeps a tree of placements in which setters store values local to the parent and world values
 * are worked out only when read. Each local setter ends in LocalChanged, which marks the node and
 * everything below it dirty. Reading a world matrix, position or rotation goes through
 * UpdateWorld, which brings the ancestors up to date first and then caches the result, so even
 * const getters may write to the node. World setters convert their argument through the parent and
 * then follow the local path.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <string_view>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace br {

void Transform::MarkDirty() {
    // A dirty node always has dirty descendants (a world matrix is only computed after its
    // parent's), so the walk can stop at the first dirty node.
    if (dirty_) return;
    dirty_ = true;
    if (watchers_ && staleHook) staleHook(this);
    // childrenDirty_ means every child is already dirty, so repeated moves of a parent whose
    // children nobody reads cost no walk.
    if (children_ && !childrenDirty_) {
        for (Transform* c : *children_) c->MarkDirty();
        childrenDirty_ = true;
    }
}

void Transform::UpdateWorld() const {
    if (!dirty_) return;
    // translate * rotate * scale written out: the same values without two matrix products.
    const glm::mat3 r = glm::mat3_cast(localRotation_);
    const glm::mat4 local(glm::vec4(r[0] * localScale_.x, 0.0f), glm::vec4(r[1] * localScale_.y, 0.0f),
                          glm::vec4(r[2] * localScale_.z, 0.0f), glm::vec4(localPosition_, 1.0f));
    if (parent_) {
        // Ancestors first: world_ is built on the parent's matrix, and a clean node must never sit
        // below a dirty one.
        parent_->UpdateWorld();
        world_ = parent_->world_ * local;
        // Rotation is composed from quaternions rather than taken out of world_, where scale would
        // be mixed in.
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    ++worldVersion_;
    dirty_ = false;
    // This child is clean now, so the parent's next MarkDirty has to visit its children again;
    // otherwise this node would keep a stale matrix.
    if (parent_) parent_->childrenDirty_ = false;
}

void Transform::LocalChanged() {
    localStamp_ = ++localStamps_;
    dirty_ = false;  // force the walk: MarkDirty stops at dirty nodes
    MarkDirty();
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    LocalChanged();
}

void Transform::SetLocalRotation(const glm::quat& q) {
    localRotation_ = q;
    LocalChanged();
}

void Transform::SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    LocalChanged();
}

void Transform::SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    localPosition_ = p;
    localRotation_ = q;
    LocalChanged();
}

void Transform::SetLocalPositionAndScale(const glm::vec3& p, const glm::vec3& s) {
    localPosition_ = p;
    localScale_ = s;
    LocalChanged();
}

glm::vec3 Transform::localEulerAngles() const { return glm::degrees(glm::eulerAngles(localRotation_)); }
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(glm::quat(glm::radians(d))); }

// The reference is to the cached matrix, which a later update overwrites; copy it to keep the
// value.
const glm::mat4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::position() const {
    UpdateWorld();
    return glm::vec3(world_[3]);
}

glm::quat Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

// Multiplies scales axis by axis and ignores rotation: a child turned 90 degrees about z under a
// parent scaled (2, 1, 1) still reports (2, 1, 1), though its own y axis is the one stretched.
glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(const glm::vec3& p) {
    // With a parent at (1, 0, 0) scaled by 2, world (5, 0, 0) becomes local (2, 0, 0).
    SetLocalPosition(parent_ ? glm::vec3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(p, 1.0f)) : p);
}

void Transform::SetRotation(const glm::quat& q) {
    SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q);
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    if (!parent_) {
        SetLocalPositionAndRotation(p, q);
        return;
    }
    SetLocalPositionAndRotation(glm::vec3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(p, 1.0f)),
                                glm::normalize(glm::inverse(parent_->rotation()) * q));
}

// The angles may differ from those set, for the same rotation: glm keeps y within -90 to 90, so
// 120 degrees about y reads back as 60 with x and z turned by 180.
glm::vec3 Transform::eulerAngles() const { return glm::degrees(glm::eulerAngles(rotation())); }
void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(glm::quat(glm::radians(d))); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(p, 1.0f));
}

void Transform::Rotate(const glm::vec3& eulerDegrees) {
    // Multiplying on the right turns about the object's own axes; normalizing stops rounding
    // errors from piling up over many calls.
    SetLocalRotation(glm::normalize(localRotation_ * glm::quat(glm::radians(eulerDegrees))));
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - position();
    if (glm::dot(dir, dir) < 1e-12f) return;
    // Our forward is +z; glm::quatLookAt looks down -z.
    SetRotation(glm::quatLookAt(-glm::normalize(dir), worldUp));
}

// Only unlinks; marking dirty and telling the scene are left to SetParent.
void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& siblings = *parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && (parent == this || parent->IsChildOf(this))) return;  // would make a cycle
    glm::vec3 worldPos{}, worldScale{};
    glm::quat worldRot{};
    // World values must be read before the links change, since they are computed through the old
    // parent.
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }
    Scene* scene = owner_->scene();
    const bool wasRoot = parent_ == nullptr;
    DetachFromParent();
    parent_ = parent;
    if (parent_) {
        if (!parent_->children_) parent_->children_ = std::make_unique<std::vector<Transform*>>();
        parent_->children_->push_back(this);
    }
    if (scene) scene->OnParentChanged(owner_, wasRoot);
    if (worldPositionStays) {
        if (parent_) {
            const glm::vec3 ps = parent_->lossyScale();
            localPosition_ = glm::vec3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(worldPos, 1.0f));
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRot);
            // World scale 3 under a parent scale of 2 gives 1.5; an axis the parent flattens to 0
            // gets 0 instead of a division by zero.
            localScale_ = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                                    ps.z != 0 ? worldScale.z / ps.z : 0);
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    // Needed even when the local values stay as they were, because the new parent changes the
    // world matrix.
    LocalChanged();
    owner_->OnHierarchyChanged();
}

Transform* Transform::Find(std::string_view name) const {
    const size_t slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    for (Transform* c : children()) {
        if (c->owner_->name() != head) continue;
        if (slash == std::string_view::npos) return c;
        // A failed branch does not end the search: for "Arm/Hand", a second child named Arm is
        // tried when the first has no Hand.
        if (Transform* t = c->Find(name.substr(slash + 1))) return t;
    }
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return owner_->scene() ? owner_->scene()->RootIndexOf(owner_) : 0;
    auto& s = *parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = *parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    // The index counts positions without this node: moving A to 2 in [A, B, C] leaves [B, C], then
    // gives [B, C, A].
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

// A node counts as a child of itself; a null argument gives false.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

}  // namespace br
