#pragma once
// The access pattern of the game's managers: one live instance per manager type, reached from
// anywhere through T::Instance(). The lookup takes the type's own (re-entrant) lock, finds an
// active T in the loaded scene, or creates one on an object named "(singleton) " + the type name.
// A destroyed instance counts as absent, so the cache renews itself after a scene reload.
#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/scene/Reflection.h"

// Lets tests put every manager type's static state back to the start.
class SingletonRegistry {
public:
    static void Add(void (*reset)());
    static void ResetAll();
};

template <class T>
class Singleton : public br::Component {
public:
    static T* Instance() {
        if (applicationIsQuitting) return nullptr;
        std::lock_guard<std::recursive_mutex> guard(_lock);
        Register();
        if (!_instance) {
            br::Scene* scene = br::SceneManager::ActiveScene();
            if (!scene) return nullptr;
            if (T* found = scene->FindObjectOfType<T>()) {
                _instance = found;
            } else {
                br::GameObject* go = scene->CreateGameObject("(singleton) " + TypeName());
                _instance = go->AddComponent<T>();
            }
        }
        return _instance.Get();
    }

    // The live instance if the loaded scene has one; never creates one (for callers from outside
    // the game's own flow, such as script actions, which must not conjure managers into a scene).
    static T* Existing() {
        if (applicationIsQuitting) return nullptr;
        std::lock_guard<std::recursive_mutex> guard(_lock);
        Register();
        if (!_instance)
            if (br::Scene* scene = br::SceneManager::ActiveScene()) _instance = scene->FindObjectOfType<T>();
        return _instance.Get();
    }

    // The default quit handler; a manager with a quit handler of its own replaces it.
    void OnApplicationQuit() override { applicationIsQuitting = true; }

    static bool IsQuitting() { return applicationIsQuitting; }

protected:
    static inline br::Ref<T> _instance;
    static inline std::recursive_mutex _lock;
    static inline bool applicationIsQuitting = false;

private:
    static std::string TypeName() {
        if (const br::TypeInfo* info = br::TypeRegistry::Find(typeid(T))) return info->name;
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
        std::string out = status == 0 && name ? name : typeid(T).name();
        std::free(name);
        return out;
    }
    static void Register() {
        static bool done = false;
        if (done) return;
        done = true;
        SingletonRegistry::Add([] {
            _instance = nullptr;
            applicationIsQuitting = false;
        });
    }
};
