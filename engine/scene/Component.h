#pragma once
// Base of every behaviour attached to a scene object.
//
// Lifecycle: Awake when the object is first active; OnEnable / OnDisable follow the active and
// enabled state; Start once before the first Update; Update, LateUpdate and FixedUpdate each
// frame (only overridden ones are called: the scene keeps lists of them); OnDestroy when the
// object or component is destroyed at the end of the frame.
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/Handle.h"
#include "engine/scene/Routine.h"

namespace br {

class GameObject;
class Transform;
class Scene;
class Collider;
struct Collision;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    Scene* scene() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Physics callbacks, after each fixed step.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    // App notices.
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // Timed routines owned by this component.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    // Calls a registered method by name after `delay` seconds of game time.
    bool Invoke(std::string_view method, float delay);
    // Calls fn after `delay` seconds of game time, unless this component dies first.
    RoutineId InvokeAfter(float delay, std::function<void()> fn);
    void CancelInvoke();

    bool CompareTag(std::string_view tag) const;
    std::type_index TypeIndex() const { return typeid(*this); }

    template <class T> T* GetComponent() const;

private:
    friend class GameObject;
    friend class Scene;
    friend struct TemplateAccess;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool dead_ = false;          // marked for deletion at the end of the frame
    bool pendingDestroy_ = false;
    uint8_t callbacks_ = 0;      // which of Update / LateUpdate / FixedUpdate it overrides
    // A level holds a component a cube many times over: nothing more per component here (the
    // scheduler knows which of its routines are delayed calls).
};

// Which frame hooks a component type overrides, found at compile time from the member types.
enum ComponentCallbacks : uint8_t { kWantsUpdate = 1, kWantsLateUpdate = 2, kWantsFixedUpdate = 4 };
template <class T>
constexpr uint8_t CallbacksOf() {
    uint8_t f = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) f |= kWantsUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) f |= kWantsLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) f |= kWantsFixedUpdate;
    return f;
}

}  // namespace br
