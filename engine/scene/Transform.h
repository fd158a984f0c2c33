#pragma once
// A scene node: local position, rotation and scale, a parent and ordered children. The world
// matrix is cached and marked dirty down the subtree when anything above it changes.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string_view>
#include <vector>

namespace br {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return owner_; }

    // Local placement.
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& q);
    void SetLocalScale(const glm::vec3& s);
    void SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    void SetLocalPositionAndScale(const glm::vec3& p, const glm::vec3& s);
    glm::vec3 localEulerAngles() const;  // degrees
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World placement.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    glm::vec3 eulerAngles() const;  // degrees
    void SetEulerAngles(const glm::vec3& degrees);
    const glm::mat4& localToWorldMatrix() const;
    // Changes whenever the world matrix is worked out anew (so whatever was derived from it, an
    // inverse say, may be kept until then).
    uint32_t worldVersion() const {
        UpdateWorld();
        return worldVersion_;
    }
    glm::mat4 worldToLocalMatrix() const;
    // Grows whenever this node's own placement or parent is set (one count for all nodes): what
    // was derived from the placements between a node and an ancestor holds while none of the
    // nodes on the way has a later stamp, however the ancestor itself moves.
    uint64_t localStamp() const { return localStamp_; }

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }
    void Translate(const glm::vec3& worldDelta) { SetPosition(position() + worldDelta); }
    // Rotates by euler degrees in local space (applied after the current rotation).
    void Rotate(const glm::vec3& eulerDegrees);
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // worldPositionStays: keep the world placement (local values change) or keep the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_ ? *children_ : kNoChildren; }
    size_t childCount() const { return children_ ? children_->size() : 0; }
    Transform* GetChild(size_t i) const { return (*children_)[i]; }
    Transform* Find(std::string_view name) const;  // direct children; "a/b" walks down
    Transform* root();
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    bool IsChildOf(const Transform* other) const;

    // Marks this node's world matrix and every descendant's as stale.
    void MarkDirty();

    // Physics keeps colliders in step with their nodes without polling: a watched node calls
    // staleHook when its world placement goes stale (reading the placement re-arms it).
    using StaleHook = void (*)(Transform*);
    static inline StaleHook staleHook = nullptr;
    void AddWatch() { ++watchers_; }
    void RemoveWatch() {
        if (watchers_) --watchers_;
    }
    bool watched() const { return watchers_ > 0; }

private:
    friend class GameObject;
    friend class Scene;
    void UpdateWorld() const;
    void DetachFromParent();
    // After a local value was set: a new stamp, and this node and what hangs below it marked.
    void LocalChanged();

    GameObject* owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1, 0, 0, 0};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    // Made with the first child: most nodes (every cube of a level) have none.
    std::unique_ptr<std::vector<Transform*>> children_;
    static inline const std::vector<Transform*> kNoChildren;

    mutable glm::mat4 world_{1.0f};
    mutable glm::quat worldRotation_{1, 0, 0, 0};
    mutable bool dirty_ = true;
    // Every child is dirty too: marking this node again need not visit them (a grown ball holds
    // tens of thousands of cubes below it). Cleared when a child's placement is worked out.
    mutable bool childrenDirty_ = false;
    uint16_t watchers_ = 0;
    mutable uint32_t worldVersion_ = 0;
    uint64_t localStamp_ = 0;
    static inline uint64_t localStamps_ = 0;
};

}  // namespace br
