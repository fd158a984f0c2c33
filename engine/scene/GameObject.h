#pragma once
// A scene object: a name, a tag, a layer, an active flag, a Transform and its components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace br {

class Scene;

class GameObject : public Object {
public:
    GameObject(Scene* scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return *tag_; }
    void SetTag(std::string_view tag) {
        if (*tag_ != tag) tag_ = InternTag(tag);
    }
    bool CompareTag(std::string_view tag) const { return *tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) {
        if (layer_ == layer) return;
        layer_ = layer;
        if (layerChangedHook) layerChangedHook(this);
    }
    // Physics re-filters an object's contacts when its layer changes.
    static inline void (*layerChangedHook)(GameObject*) = nullptr;
    void SetLayerRecursively(int layer);

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool IsBeingDestroyed() const { return pendingDestroy_; }

    // Adds a component; on an active object its Awake and OnEnable run inside the call.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c), CallbacksOf<T>());
        return raw;
    }
    Component* AddComponentByType(std::string_view typeName);

    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (!c->dead_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->dead_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object, then its parents.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = &transform_; t; t = t->parent()) {
            const GameObject* go = t->gameObject();
            if (!includeInactive && !go->activeInHierarchy_) continue;
            if (T* c = go->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    // This object and its descendants, depth first in hierarchy order.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* c = GetComponent<T>()) return c;
        for (Transform* ch : transform_.children())
            if (T* c = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return c;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // What GetComponentsInChildren() finds once this object is shown: the descendants switched
    // off themselves (or below one that is) are left out, this object's own flag and its
    // parents' are not looked at. For an object built hidden.
    template <class T> std::vector<T*> GetComponentsInChildrenOnceShown() const {
        std::vector<T*> out;
        CollectSwitchedOn<T>(out);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (!c->dead_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* ch : transform_.children())
            ch->gameObject()->CollectInChildren<T>(out, includeInactive);
    }
    template <class T> void CollectSwitchedOn(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->dead_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* ch : transform_.children())
            if (ch->gameObject()->activeSelf_) ch->gameObject()->CollectSwitchedOn<T>(out);
    }
    void Attach(std::unique_ptr<Component> c, uint8_t callbacks);
    // Recomputes activeInHierarchy for this subtree and runs the enable / disable callbacks.
    void OnHierarchyChanged();
    void RefreshActive(bool parentActive);
    // For a freshly built subtree: set the active flags first, then run the callbacks.
    void MarkActive(bool parentActive);
    void WakeActive();
    void RunActivation(bool active);

    // Tags are few and shared by many objects: each object points at the one copy of its tag.
    static const std::string* InternTag(std::string_view tag);

    Scene* scene_;
    std::string name_;
    const std::string* tag_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set when the object joins the live scene
    bool live_ = false;               // false while a template is still being built
    bool pendingDestroy_ = false;
    bool killed_ = false;             // callbacks done; deleted at the end of the frame
    bool hasDeadComponents_ = false;  // listed for the scene's clean-up
    int rootIndex_ = -1;              // slot in the scene's root list while a root
    size_t sceneIndex_ = 0;           // slot in the scene's object list
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }

}  // namespace br
