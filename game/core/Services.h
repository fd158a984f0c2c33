#pragma once
// How a lower game folder reaches a manager of a higher one without including it: the lower folder
// declares a narrow interface of the calls it makes, the manager implements it, and the manager's
// own folder provides the lookup. `Service<I>::Instance()` then runs that lookup, which is the
// manager's own `Instance()`: it finds the scene's manager or makes one at exactly the moment the
// direct call would have, so nothing about when managers exist changes.
//
// The game library is linked whole, so every provider is registered before the first scene loads.
//
//   // at file scope
//   #include "game/audio/SoundManager.h"
//   BR_PROVIDE_SERVICE(SoundPlayer, SoundManager);   // game/audio/SoundManager.cpp, the owner
//   void Win() {                                      // game/core/GameManager.cpp, the lower folder
//       if (SoundPlayer* sounds = Service<SoundPlayer>::Instance()) sounds->PlaySound(SoundType::Win);
//   }
//
// `InterfaceRef<I>` keeps such a pointer the way `br::Ref` keeps a component: it reads as null
// once the component behind it is destroyed. A reflected one reads "@id" from a file as a
// `br::Ref` does, taking that object's component that implements I.
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"

template <class I>
class Service {
public:
    using Lookup = I* (*)();

    // The provider's lookup, or null when no folder provides I (then nothing is made either).
    static I* Instance() { return lookup_ ? lookup_() : nullptr; }
    static void Provide(Lookup lookup) { lookup_ = lookup; }

private:
    static inline Lookup lookup_ = nullptr;
};

// In the owning folder's source: `Impl::Instance()` answers for the interface.
#define BR_PROVIDE_SERVICE(Interface, Impl)                                            \
    [[maybe_unused]] static const bool brProvides_##Interface##_##Impl = [] {          \
        Service<Interface>::Provide([]() -> Interface* { return Impl::Instance(); }); \
        return true;                                                                   \
    }()

template <class I>
class InterfaceRef {
public:
    InterfaceRef() = default;
    InterfaceRef(std::nullptr_t) {}
    // `p` is a component that implements I (or null).
    InterfaceRef(I* p) : object_(p ? dynamic_cast<br::Component*>(p) : nullptr), ptr_(p) {}

    I* Get() const { return object_ ? ptr_ : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    I* operator->() const {
        BR_ASSERT(object_, "dereferenced an empty or destroyed interface ref");
        return ptr_;
    }

private:
    br::Ref<br::Component> object_;
    I* ptr_ = nullptr;
};

template <class I>
struct br::FieldCodec<InterfaceRef<I>> {
    static bool Read(const json& j, InterfaceRef<I>& r, LoadContext& ctx) {
        // The object is found as a br::Ref finds it; a second fixup, run after the first, takes
        // its component.
        auto object = std::make_shared<Ref<GameObject>>();
        if (!FieldCodec<Ref<GameObject>>::Read(j, *object, ctx)) return false;
        r = nullptr;
        if (j.is_null()) return true;
        InterfaceRef<I>* slot = &r;
        std::string id = j.get<std::string>().substr(1);
        std::string where = ctx.path;
        ctx.fixups.push_back([slot, object, id, where](LoadContext& c) {
            if (!*object) return true;  // the first fixup has said why
            c.path = where;
            I* found = (*object)->template GetComponent<I>();
            if (!found) return c.Fail("object '" + id + "' has no component of the referenced type");
            *slot = found;
            return true;
        });
        return true;
    }
    static json Write(const InterfaceRef<I>& r) { return r ? json("@?") : json(nullptr); }
};
