/*
 * Forwards a component's queries to its object and keeps OnEnable and OnDisable in step with the
 * enabled flag. Timed work, from routines to Invoke by method name, goes to the scene's scheduler
 * with this component as owner. These calls go through gameObject_, so the component must be
 * attached first.
 */
#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Scene.h"

namespace br {

Transform* Component::transform() const { return gameObject_->transform(); }
Scene* Component::scene() const { return gameObject_->scene(); }

bool Component::isActiveAndEnabled() const { return enabled_ && !dead_ && gameObject_->activeInHierarchy(); }

bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // On an inactive object only the flag changes; GameObject reads it when the object becomes
    // active.
    if (dead_ || !gameObject_->activeInHierarchy()) return;
    if (enabled && !enableCalled_) {
        // Set before the callback, so a SetEnabled(false) made inside OnEnable still gets its
        // OnDisable.
        enableCalled_ = true;
        scene()->EnqueueStart(this);
        OnEnable();
    } else if (!enabled && enableCalled_) {
        enableCalled_ = false;
        OnDisable();
    }
}

RoutineId Component::StartRoutine(Routine routine) {
    // The enabled flag is not asked: a disabled component on an active object can still start
    // routines.
    if (dead_ || !gameObject_->activeInHierarchy()) {
        Log::Warning("routine not started: '", gameObject_->name(), "' is inactive");
        return {};
    }
    return scene()->routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) { scene()->routines().Stop(id); }

void Component::StopAllRoutines() { scene()->routines().StopOwnedBy(Id()); }

namespace {
// Parameters are taken by value so that the coroutine frame owns them across the wait.
Routine DelayedCall(float delay, std::function<void()> fn) {
    co_await Seconds{delay};
    fn();
}
}  // namespace

RoutineId Component::InvokeAfter(float delay, std::function<void()> fn) {
    if (dead_ || !gameObject_->activeInHierarchy()) {
        Log::Warning("routine not started: '", gameObject_->name(), "' is inactive");
        return {};
    }
    return scene()->routines().Start(this, DelayedCall(delay, std::move(fn)), true);
}

bool Component::Invoke(std::string_view method, float delay) {
    const MethodFn* fn = TypeRegistry::FindMethod(TypeIndex(), method);
    if (!fn) {
        Log::Error("Invoke: '", method, "' is not a registered method of this component on '", gameObject_->name(), "'");
        return false;
    }
    MethodFn call = *fn;
    InvokeAfter(delay, [this, call] { call(*this); });
    return true;
}

void Component::CancelInvoke() { scene()->routines().StopInvokesOf(Id()); }

}  // namespace br
