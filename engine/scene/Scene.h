#pragma once
// A scene owns its objects, the lists of components the frame loop calls, its routines and the
// queue of objects that die at the end of the frame.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Routine.h"

namespace br {

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }

    // A new active object at the origin, under `parent` (local placement kept) or at the root.
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);

    // Marks for destruction at the end of the frame; the object reads as alive until then.
    void Destroy(GameObject* go);
    void Destroy(Component* c);
    // Destroys now (not while the scene is being walked: then it waits for the end of the frame).
    void DestroyImmediate(GameObject* go);

    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& go : objects_) {
            if (!go->live_ || go->pendingDestroy_) continue;
            if (!includeInactive && !go->activeInHierarchy_) continue;
            for (auto& c : go->components_) {
                if (c->dead_ || (!includeInactive && !c->enabled_)) continue;
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
            }
        }
        return nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& go : objects_) {
            if (!go->live_ || go->pendingDestroy_) continue;
            if (!includeInactive && !go->activeInHierarchy_) continue;
            for (auto& c : go->components_)
                if (!c->dead_ && (includeInactive || c->enabled_))
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return out;
    }
    // An active object by name, or by path from a root ("Canvas/InGamePanel").
    GameObject* Find(std::string_view nameOrPath) const;
    std::vector<GameObject*> roots() const;
    size_t ObjectCount() const { return objects_.size(); }

    RoutineScheduler& routines() { return routines_; }

    // Frame phases, called by the engine's frame loop in this order.
    void RunFixedUpdate();
    void RunStart();
    void RunUpdate();
    void RunLateUpdate();
    void RunEndOfFrame();
    void FlushDestroyed();

    // App notices to every active component.
    void NotifyPause(bool paused);
    void NotifyQuit();
    // Tears everything down (OnDisable and OnDestroy run), for a scene change.
    void Unload();

    // Building templates: objects made between BeginBuild and Commit are not in the live scene;
    // Commit attaches them (their Awake and OnEnable run), Abort drops them without callbacks.
    void BeginBuild();
    GameObject* CreateStaged(std::string name);
    void CommitBuild();
    void AbortBuild();
    bool IsBuilding() const { return buildDepth_ > 0; }

    // Called by GameObject and Transform.
    void OnParentChanged(GameObject* go, bool wasRoot);
    int RootIndexOf(const GameObject* go) const;
    void RegisterComponent(Component* c);
    void EnqueueStart(Component* c);
    bool IsWalking() const { return walkDepth_ > 0; }

private:
    struct WalkGuard {
        Scene& s;
        explicit WalkGuard(Scene& sc) : s(sc) { ++s.walkDepth_; }
        ~WalkGuard() { --s.walkDepth_; }
    };
    void Adopt(std::unique_ptr<GameObject> go);
    void CollectSubtree(GameObject* go, std::vector<GameObject*>& out);
    void KillSubtree(GameObject* root);
    void KillComponent(Component* c);
    void RemoveDead();
    void CallList(std::vector<Component*>& list, void (Component::*fn)());

    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;  // hierarchy order; nulls are compacted at the end of the frame
    std::vector<Component*> updaters_, lateUpdaters_, fixedUpdaters_, pendingStart_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<std::unique_ptr<GameObject>> staged_;
    RoutineScheduler routines_;
    int buildDepth_ = 0;
    int walkDepth_ = 0;
    bool listsDirty_ = false;
    // What died since the last clean-up, so it does not walk every object of a large level.
    std::vector<GameObject*> killedObjects_;
    std::vector<GameObject*> deadComponentHosts_;
    bool unloading_ = false;
};

}  // namespace br
