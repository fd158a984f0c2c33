/*
 * Keeps a scene's objects, calls their components phase by phase and removes what was destroyed.
 * An object enters through Adopt, at once or when a staged build commits, and its components stand
 * in pointer lists that the frame phases walk. Destruction has two halves: killing runs the
 * callbacks and sets flags, then RemoveDead drops the pointers and frees the memory. The walk
 * depth makes DestroyImmediate wait while a loop is running over those lists.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace br {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() { Unload(); }

// Notes the object's place in both lists, so that removal needs no search later. An object that
// already has a parent gets no root entry.
void Scene::Adopt(std::unique_ptr<GameObject> go) {
    GameObject* raw = go.get();
    raw->live_ = true;
    raw->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(go));
    if (!raw->transform_.parent()) {
        raw->rootIndex_ = static_cast<int>(roots_.size());
        roots_.push_back(raw);
    }
}

GameObject* Scene::CreateGameObject(std::string name, Transform* parent) {
    if (buildDepth_ > 0) {
        GameObject* go = CreateStaged(std::move(name));
        if (parent) go->transform_.SetParent(parent, false);
        return go;
    }
    auto owned = std::make_unique<GameObject>(this, std::move(name));
    GameObject* go = owned.get();
    Adopt(std::move(owned));
    if (parent)
        go->transform_.SetParent(parent, false);  // runs the activation below the parent
    else
        go->RefreshActive(true);
    return go;
}

void Scene::OnParentChanged(GameObject* go, bool wasRoot) {
    if (!go->live_) return;
    const bool isRoot = go->transform_.parent() == nullptr;
    if (wasRoot && !isRoot && go->rootIndex_ >= 0) {
        // A null instead of an erase keeps the other objects' rootIndex_ right; RemoveDead closes
        // the gap, hence the dirty mark.
        roots_[go->rootIndex_] = nullptr;
        go->rootIndex_ = -1;
        listsDirty_ = true;
    } else if (!wasRoot && isRoot) {
        go->rootIndex_ = static_cast<int>(roots_.size());
        roots_.push_back(go);
    }
}

// Counts the filled slots, so the result can be smaller than rootIndex_: with roots_ holding A,
// null, B, the index of B is 1 although its slot is 2. Gives -1 for an object that is no root.
int Scene::RootIndexOf(const GameObject* go) const {
    int index = 0;
    for (GameObject* r : roots_) {
        if (r == go) return index;
        if (r) ++index;
    }
    return -1;
}

std::vector<GameObject*> Scene::roots() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (GameObject* r : roots_)
        if (r && !r->killed_) out.push_back(r);
    return out;
}

GameObject* Scene::Find(std::string_view path) const {
    // With a slash, roots that bear the first part's name are tried in turn until one has an
    // active object at the rest of the path. Without one, objects_ is searched in storage order,
    // which removals change, so among equal names the result is not fixed.
    const size_t slash = path.find('/');
    if (slash != std::string_view::npos) {
        std::string_view head = path.substr(0, slash);
        for (GameObject* r : roots_) {
            if (!r || r->killed_ || r->name() != head || !r->activeInHierarchy_) continue;
            if (Transform* t = r->transform_.Find(path.substr(slash + 1)))
                if (t->gameObject()->activeInHierarchy_) return t->gameObject();
        }
        return nullptr;
    }
    for (auto& go : objects_)
        if (!go->killed_ && go->activeInHierarchy_ && go->name() == path) return go.get();
    return nullptr;
}

void Scene::RegisterComponent(Component* c) {
    if (c->callbacks_ & kWantsUpdate) updaters_.push_back(c);
    if (c->callbacks_ & kWantsLateUpdate) lateUpdaters_.push_back(c);
    if (c->callbacks_ & kWantsFixedUpdate) fixedUpdaters_.push_back(c);
}

void Scene::EnqueueStart(Component* c) {
    if (!c->started_) pendingStart_.push_back(c);
}

// ---- destruction -----------------------------------------------------------------

void Scene::Destroy(GameObject* go) {
    // The flag allows one queue entry per object. During Unload the request is dropped, as the
    // whole scene is going anyway.
    if (!go || go->pendingDestroy_ || unloading_) return;
    go->pendingDestroy_ = true;
    destroyQueue_.push_back(go);
}

void Scene::Destroy(Component* c) {
    if (!c || c->pendingDestroy_ || c->dead_ || unloading_) return;
    c->pendingDestroy_ = true;
    componentDestroyQueue_.push_back(c);
}

void Scene::DestroyImmediate(GameObject* go) {
    if (!go) return;
    // A walk holds indices into lists that RemoveDead would shrink, so the kill is put off to the
    // queue.
    if (walkDepth_ > 0) {
        Destroy(go);
        return;
    }
    if (go->killed_) return;
    KillSubtree(go);
    RemoveDead();
}

void Scene::CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
    out.push_back(go);
    for (Transform* c : go->transform_.children()) CollectSubtree(c->gameObject(), out);
}

void Scene::KillComponent(Component* c) {
    Scene& scene = *this;
    if (c->dead_) return;
    // Set before the callbacks, so a Destroy of this component from its own OnDisable or OnDestroy
    // is ignored.
    c->pendingDestroy_ = true;
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    // Comes after the callbacks, so a routine that one of them started is stopped as well.
    scene.routines().StopOwnedBy(c->Id());
    c->dead_ = true;
    GameObject* host = c->gameObject();
    if (!host->hasDeadComponents_) {
        host->hasDeadComponents_ = true;
        deadComponentHosts_.push_back(host);
    }
}

void Scene::KillSubtree(GameObject* root) {
    if (root->killed_) return;
    std::vector<GameObject*> subtree;
    CollectSubtree(root, subtree);
    for (GameObject* go : subtree) {
        go->pendingDestroy_ = true;
        // By index and with the size read afresh, since a callback may add a component and move
        // the array.
        for (size_t i = 0; i < go->components_.size(); ++i) KillComponent(go->components_[i].get());
        go->activeInHierarchy_ = false;
        go->killed_ = true;
        killedObjects_.push_back(go);
    }
    if (root->transform_.parent())
        root->transform_.DetachFromParent();
    else if (root->rootIndex_ >= 0) {
        roots_[root->rootIndex_] = nullptr;
        root->rootIndex_ = -1;
    }
    listsDirty_ = true;
}

void Scene::FlushDestroyed() {
    // OnDestroy may destroy more: go on until the queues stay empty.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // Both queues are swapped out first, so that a Destroy made in a callback lands in an
        // empty queue for the next round instead of growing the vector being walked.
        std::vector<Component*> comps;
        comps.swap(componentDestroyQueue_);
        for (Component* c : comps) {
            if (c->dead_) continue;
            KillComponent(c);
            listsDirty_ = true;
        }
        std::vector<GameObject*> objs;
        objs.swap(destroyQueue_);
        for (GameObject* go : objs) KillSubtree(go);
    }
    RemoveDead();
}

// The order matters: the phase lists are purged while dead components can still be read, and then
// components and objects are freed. Nothing happens unless the lists were marked dirty.
void Scene::RemoveDead() {
    if (!listsDirty_) return;
    auto dead = [](Component* c) { return c->dead_; };
    std::erase_if(updaters_, dead);
    std::erase_if(lateUpdaters_, dead);
    std::erase_if(fixedUpdaters_, dead);
    std::erase_if(pendingStart_, [](Component* c) { return !c || c->dead_; });
    std::erase(roots_, nullptr);
    for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->rootIndex_ = static_cast<int>(i);
    // Dead components of live objects, then the killed objects themselves (swap-remove).
    for (GameObject* go : deadComponentHosts_) {
        if (go->killed_) continue;
        std::erase_if(go->components_, [](const std::unique_ptr<Component>& c) { return c->dead_; });
        go->hasDeadComponents_ = false;
    }
    deadComponentHosts_.clear();
    std::vector<GameObject*> killed;
    killed.swap(killedObjects_);
    for (GameObject* go : killed) {
        // With A, B, C stored and A gone, C moves to slot 0, gets sceneIndex_ 0, and the emptied
        // last slot is popped. The dying object is held by gone until the end of the turn, when
        // the list is consistent again.
        const size_t i = go->sceneIndex_;
        if (i >= objects_.size() || objects_[i].get() != go) continue;
        std::unique_ptr<GameObject> gone = std::move(objects_[i]);
        if (i + 1 != objects_.size()) {
            objects_[i] = std::move(objects_.back());
            objects_[i]->sceneIndex_ = i;
        }
        objects_.pop_back();
    }
    listsDirty_ = false;
}

void Scene::Unload() {
    // Makes Destroy do nothing from here on. The pass limit keeps callbacks that create a new
    // object each time from holding the loop forever.
    unloading_ = true;
    routines_.StopAll();
    // Callbacks of dying components may create objects (a singleton looked up in OnDestroy):
    // repeat until nothing is left.
    for (int pass = 0; pass < 8 && !objects_.empty(); ++pass) {
        std::vector<GameObject*> rs = roots();
        for (GameObject* r : rs) KillSubtree(r);
        for (auto& go : objects_)
            if (!go->killed_ && !go->transform_.parent()) KillSubtree(go.get());
        routines_.StopAll();
        updaters_.clear();
        lateUpdaters_.clear();
        fixedUpdaters_.clear();
        pendingStart_.clear();
        roots_.clear();
        objects_.clear();
        killedObjects_.clear();
        deadComponentHosts_.clear();
    }
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    staged_.clear();
    unloading_ = false;
}

// ---- the frame -------------------------------------------------------------------

void Scene::CallList(std::vector<Component*>& list, void (Component::*fn)()) {
    WalkGuard guard(*this);
    // The size is fixed up front: a component registered during the walk gets its first call in
    // the next one. The flags are checked right before each call because an earlier callback may
    // have disabled or killed a later entry.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c->dead_ || !c->started_ || !c->enabled_ || !c->gameObject_->activeInHierarchy_) continue;
        (c->*fn)();
    }
}

void Scene::RunFixedUpdate() { CallList(fixedUpdaters_, &Component::FixedUpdate); }
void Scene::RunUpdate() { CallList(updaters_, &Component::Update); }
void Scene::RunLateUpdate() { CallList(lateUpdaters_, &Component::LateUpdate); }

void Scene::RunStart() {
    WalkGuard guard(*this);
    // Start may enable more components: they join the list and start in this same pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c) continue;
        // A component can be queued more than once, as when it is disabled and enabled again
        // before this pass; the first entry starts it and the others are cleared here.
        if (c->dead_ || c->started_) {
            pendingStart_[i] = nullptr;
            continue;
        }
        if (!c->isActiveAndEnabled()) {
            // Disabled before its first frame: it is queued again when enabled.
            pendingStart_[i] = nullptr;
            continue;
        }
        // Slot and flag are settled before Start runs, so enabling the component again inside
        // Start does not queue a second start.
        pendingStart_[i] = nullptr;
        c->started_ = true;
        c->Start();
    }
    std::erase(pendingStart_, nullptr);
}

void Scene::RunEndOfFrame() { routines_.RunEndOfFrame(); }

void Scene::NotifyPause(bool paused) {
    WalkGuard guard(*this);
    // Sizes are read each turn, so objects and components added by a callback are notified too.
    // Unlike CallList, this does not ask for started_.
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* go = objects_[i].get();
        if (go->killed_ || !go->activeInHierarchy_) continue;
        for (size_t j = 0; j < go->components_.size(); ++j) {
            Component* c = go->components_[j].get();
            if (!c->dead_ && c->enabled_) c->OnApplicationPause(paused);
        }
    }
}

void Scene::NotifyQuit() {
    WalkGuard guard(*this);
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* go = objects_[i].get();
        if (go->killed_ || !go->activeInHierarchy_) continue;
        for (size_t j = 0; j < go->components_.size(); ++j) {
            Component* c = go->components_[j].get();
            if (!c->dead_ && c->enabled_) c->OnApplicationQuit();
        }
    }
}

// ---- building templates ------------------------------------------------------------

void Scene::BeginBuild() { ++buildDepth_; }

// The object is owned by staged_ alone, so Find and the frame phases do not see it until a commit.
GameObject* Scene::CreateStaged(std::string name) {
    auto go = std::make_unique<GameObject>(this, std::move(name));
    GameObject* raw = go.get();
    staged_.push_back(std::move(go));
    return raw;
}

void Scene::CommitBuild() {
    BR_ASSERT(buildDepth_ > 0, "CommitBuild without BeginBuild");
    // An inner commit merely lowers the depth. At the outermost one the depth is 0 before
    // callbacks run, so an Awake that creates objects gets live ones.
    if (--buildDepth_ > 0) return;
    std::vector<std::unique_ptr<GameObject>> staged;
    staged.swap(staged_);
    std::vector<GameObject*> tops;
    for (auto& go : staged) {
        GameObject* raw = go.get();
        const Transform* p = raw->transform_.parent();
        if (!p || p->gameObject()->live_) tops.push_back(raw);
        Adopt(std::move(go));
        for (auto& c : raw->components_) RegisterComponent(c.get());
    }
    // Every object of the build is active before any Awake runs, as in a loaded scene: a
    // component looked up during another's Awake is found whether or not it has woken yet.
    // Then the callbacks run top-down in hierarchy order.
    for (GameObject* top : tops) {
        const Transform* p = top->transform_.parent();
        top->MarkActive(p ? p->gameObject()->activeInHierarchy_ : true);
    }
    for (GameObject* top : tops) top->WakeActive();
}

void Scene::AbortBuild() {
    BR_ASSERT(buildDepth_ > 0, "AbortBuild without BeginBuild");
    // An inner abort leaves its objects staged; the outermost call decides what becomes of them.
    if (--buildDepth_ > 0) return;
    for (auto& go : staged_) {
        Transform* p = go->transform_.parent();
        // Otherwise a live parent would keep a pointer to a child that is freed below.
        if (p && p->gameObject()->live_) go->transform_.DetachFromParent();
    }
    staged_.clear();
}

}  // namespace br
