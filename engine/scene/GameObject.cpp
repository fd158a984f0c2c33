#include "engine/scene/GameObject.h"

#include <deque>

#include "engine/core/Log.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Scene.h"

namespace br {

GameObject::GameObject(Scene* scene, std::string name)
    : scene_(scene), name_(std::move(name)), tag_(InternTag("Untagged")), transform_(this) {}

const std::string* GameObject::InternTag(std::string_view tag) {
    // A deque: the strings never move, so the pointers objects hold stay good. The first entry
    // is the default tag, the one nearly every object has.
    static std::deque<std::string> tags{std::string("Untagged")};
    for (const std::string& t : tags)
        if (t == tag) return &t;
    return &tags.emplace_back(tag);
}

GameObject::~GameObject() = default;

void GameObject::SetLayerRecursively(int layer) {
    SetLayer(layer);
    for (Transform* c : transform_.children()) c->gameObject()->SetLayerRecursively(layer);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    OnHierarchyChanged();
}

void GameObject::OnHierarchyChanged() {
    const Transform* p = transform_.parent();
    RefreshActive(p ? p->gameObject()->activeInHierarchy_ : true);
}

namespace {
// The child lists an activation walk goes through, one per depth of the walk (a deque: a deeper
// level never moves a shallower one), kept so a walk allocates nothing once they have grown.
std::deque<std::vector<Transform*>> g_walkKids;
size_t g_walkDepth = 0;
}  // namespace

void GameObject::RefreshActive(bool parentActive) {
    if (!live_) return;
    const bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;  // nothing changes below this node either
    activeInHierarchy_ = now;
    RunActivation(now);
    if (transform_.children().empty()) return;
    // Children may have been re-parented by a callback: walk a copy.
    const size_t depth = g_walkDepth++;
    while (g_walkKids.size() <= depth) g_walkKids.emplace_back();
    std::vector<Transform*>& kids = g_walkKids[depth];
    kids.assign(transform_.children().begin(), transform_.children().end());
    for (Transform* ch : kids)
        if (ch->parent() == &transform_) ch->gameObject()->RefreshActive(activeInHierarchy_);
    kids.clear();
    --g_walkDepth;
}

void GameObject::RunActivation(bool now) {
    // Index loops: a callback may add components to this very object.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->dead_) continue;
        if (now) {
            if (!activeInHierarchy_) return;  // an Awake switched this object off again
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
            // Awake may have deactivated the object again.
            if (activeInHierarchy_ && c->enabled_ && !c->enableCalled_ && !c->dead_) {
                c->enableCalled_ = true;
                scene_->EnqueueStart(c);
                c->OnEnable();
            }
        } else {
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
            // Deactivation stops the routines the object's components own.
            scene_->routines().StopOwnedBy(c->Id());
        }
    }
}

void GameObject::MarkActive(bool parentActive) {
    activeInHierarchy_ = live_ && parentActive && activeSelf_;
    for (Transform* ch : transform_.children()) ch->gameObject()->MarkActive(activeInHierarchy_);
}

void GameObject::WakeActive() {
    if (!activeInHierarchy_) return;
    RunActivation(true);
    std::vector<Transform*> kids = transform_.children();
    for (Transform* ch : kids)
        if (ch->parent() == &transform_) ch->gameObject()->WakeActive();
}

void GameObject::Attach(std::unique_ptr<Component> c, uint8_t callbacks) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    raw->callbacks_ = callbacks;
    components_.push_back(std::move(c));
    if (!live_) return;
    scene_->RegisterComponent(raw);
    if (activeInHierarchy_ && !pendingDestroy_) {
        raw->awoken_ = true;
        raw->Awake();
        if (activeInHierarchy_ && raw->enabled_ && !raw->dead_ && !raw->enableCalled_) {
            raw->enableCalled_ = true;
            scene_->EnqueueStart(raw);
            raw->OnEnable();
        }
    }
}

Component* GameObject::AddComponentByType(std::string_view typeName) {
    const TypeInfo* info = TypeRegistry::Find(typeName);
    if (!info) {
        Log::Error("unknown component type '", typeName, "'");
        return nullptr;
    }
    return info->add(*this);
}

}  // namespace br
