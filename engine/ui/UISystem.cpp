/*
 * Runs the UI's frame: flattens each canvas's tree into a draw list, delivers pointer events to
 * controls and hands the list to the mesh and the GL renderer. The list, draws_, links these
 * steps: LayoutPass fills it back to front, BuildMesh reads it from the start and Raycast from the
 * end, so what shows on top also takes the press. It holds raw Graphic pointers, so it is emptied
 * when a canvas unregisters, a scene unloads or the frame ends.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRenderer.h"
#include "engine/ui/Widgets.h"

namespace br {

// What flows down the tree while it is walked.
struct UISystem::Walk {
    float alpha = 1.0f;
    bool blocks = true;
    glm::mat4 visual{1.0f};  // extra placement of the subtree (pressed buttons shrink theirs)
    size_t depth = 0;        // of the node in the walk: its slot in the child-list scratch
};

UISystem::UISystem() = default;
UISystem::~UISystem() = default;

void UISystem::Register(Canvas* c) {
    // A canvas registered twice is kept once, or its tree would be visited twice in a pass.
    if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}

void UISystem::Unregister(Canvas* c) {
    std::erase(canvases_, c);
    draws_.clear();  // may point into the canvas's subtree
}

void UISystem::OnSceneUnload(Scene&) {
    canvases_.clear();
    draws_.clear();
    mesh_.Clear();
    pressed_ = nullptr;
    focused_ = nullptr;
    overUI_ = false;
}

void UISystem::OnPhase(FramePhase phase) {
    if (phase == FramePhase::Input) {
        ProcessPointer();
    } else if (phase == FramePhase::RenderUI) {
        // The only pass with feedback on: layout also runs in the Input phase, and button easing
        // must advance once per frame.
        LayoutPass(true);
        if (!canvases_.empty()) Render();
    } else if (phase == FramePhase::EndOfFrame) {
        // Objects destroyed now must not linger in the list.
        draws_.clear();
    }
}

void UISystem::Layout() { LayoutPass(false); }

void UISystem::LayoutPass(bool feedback) {
    draws_.clear();
    tints_.clear();
    std::vector<Canvas*>& order = order_;  // kept for its storage: a pass allocates nothing once warm
    order.assign(canvases_.begin(), canvases_.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    for (Canvas* c : order) {
        if (!c->isActiveAndEnabled()) continue;
        c->Fit();
        Walk w;
        Visit(c->gameObject(), w, feedback);
    }
}

void UISystem::Visit(GameObject* go, Walk& parent, bool feedback) {
    // Skips the whole subtree, so nothing below an inactive node is drawn or hit.
    if (!go->activeInHierarchy()) return;
    // A copy, so what this node changes reaches its children but not its siblings.
    Walk w = parent;
    ++w.depth;
    // The tints of the node's selectables hold for its subtree only.
    const size_t tintsMark = tints_.size();
    if (auto* rt = go->GetComponent<RectTransform>()) rt->Refresh();
    const glm::mat4& world = go->transform()->localToWorldMatrix();
    // Groups and controls are gathered before any graphic is added, so they affect a graphic on
    // the same node whatever the component order.
    for (auto& comp : go->components()) {
        Component* c = comp.get();
        if (!c->enabled()) continue;
        if (auto* g = dynamic_cast<PanelGroup*>(c)) {
            // Nested groups multiply: 0.5 inside 0.5 gives 0.25. Once blocks is false, no group
            // further down can turn it back on.
            w.alpha *= g->alpha();
            w.blocks = w.blocks && g->blocksRaycasts();
        } else if (auto* s = dynamic_cast<Selectable*>(c)) {
            if (auto* sl = dynamic_cast<Slider*>(s)) sl->UpdateVisuals();
            else if (auto* tg = dynamic_cast<Toggle*>(s)) tg->UpdateVisuals();
            else if (auto* ti = dynamic_cast<TextInput*>(s)) ti->UpdateVisuals();
            if (auto* b = dynamic_cast<Button*>(s)) {
                if (feedback) b->StepFeedback(Time::unscaledDeltaTime);
                const float t = b->pressAmount();
                // A node scaled to zero has no inverse matrix, so it gets no press effect.
                if (t > 0.0f && std::abs(glm::determinant(world)) > 1e-12f) {
                    const float e = t * t * (3.0f - 2.0f * t);  // smoothstep
                    // At t = 0.5, e is 0.5, so a pressedScale of 0.9 gives k = 0.95.
                    const float k = 1.0f + (b->pressedScale() - 1.0f) * e;
                    // Read right to left: into the node's local space, scale, and back out. The
                    // whole subtree thus shrinks about the button's origin instead of each child
                    // about its own.
                    w.visual = w.visual * world * glm::scale(glm::mat4(1.0f), glm::vec3(k, k, 1.0f)) * glm::inverse(world);
                }
            }
            if (Graphic* tg = s->targetGraphic()) tints_.emplace_back(tg, s->CurrentTint());
        }
    }
    for (auto& comp : go->components()) {
        auto* g = dynamic_cast<Graphic*>(comp.get());
        if (!g || !g->enabled()) continue;
        Color tint = Color::White();
        // The last match wins, so when two controls target the same graphic, the deeper one sets
        // its tint.
        for (auto& [target, c] : tints_)
            if (target == g) tint = c;
        draws_.push_back({g, w.visual * world, w.alpha, tint, g->raycastTarget() && w.blocks});
    }
    // Children may be added by handlers later in the frame; walk the list as it is now (a copy
    // in the scratch of this depth: a deque, so deeper levels never move it).
    if (!go->transform()->children().empty()) {
        while (childScratch_.size() <= w.depth) childScratch_.emplace_back();
        std::vector<Transform*>& children = childScratch_[w.depth];
        children.assign(go->transform()->children().begin(), go->transform()->children().end());
        for (Transform* ch : children) Visit(ch->gameObject(), w, feedback);
        children.clear();
    }
    tints_.resize(tintsMark);
}

Graphic* UISystem::Raycast(glm::vec2 screen) const {
    for (auto it = draws_.rbegin(); it != draws_.rend(); ++it) {
        if (!it->hittable) continue;
        RectTransform* rt = it->graphic->rectTransform();
        // Tests the node's own rect, not the item's toScreen, so a button shrunk by its press
        // keeps its full hit area.
        if (rt && rt->ContainsScreenPoint(screen)) return it->graphic;
    }
    return nullptr;
}

Selectable* UISystem::HandlerOf(Graphic* g) {
    if (!g) return nullptr;
    for (const Transform* t = g->transform(); t; t = t->parent()) {
        GameObject* go = t->gameObject();
        // Disabled controls are passed over and the search goes on upward; an enabled one is
        // returned even if it is not interactable.
        for (auto& comp : go->components())
            if (auto* s = dynamic_cast<Selectable*>(comp.get()); s && s->enabled()) return s;
        // Checked after the node's components, so a control on the canvas node itself is still
        // found.
        if (go->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

Selectable* UISystem::pressed() const { return pressed_.Get(); }
TextInput* UISystem::focused() const { return focused_.Get(); }

void UISystem::ProcessPointer() {
    // With a control still pressed the pass goes on even without canvases, so its release is
    // delivered.
    if (canvases_.empty() && !pressed_) {
        overUI_ = false;
        return;
    }
    // The list was dropped at the end of the last frame, so it is rebuilt before any raycast.
    LayoutPass(false);
    if (focused_ && Input::GetKeyDown(Key::Return)) Submit();
    const glm::vec2 pos = Input::mousePosition();
    Graphic* top = Raycast(pos);
    overUI_ = top != nullptr;
    Selectable* under = HandlerOf(top);

    if (Input::GetMouseButtonDown()) {
        // A control still held from an earlier press is let go without OnPointerUp.
        if (Selectable* old = pressed_.Get()) old->SetPressed(false);
        pressed_ = nullptr;
        // Pressing the focused field keeps its focus; pressing anywhere else drops it.
        if (focused_ && under != focused_.Get()) Focus(nullptr);
        // A deaf control still takes the press: nothing beneath it gets it.
        if (under && under->IsInteractable()) {
            pressed_ = under;
            under->SetPressed(true);
            under->OnPointerDown(pos);
        }
    } else if (Input::GetMouseButton()) {
        if (Selectable* p = pressed_.Get()) {
            // Sliding off the control shows it released and sliding back presses it again; drags
            // are delivered either way.
            p->SetPressed(under == p);
            p->OnPointerDrag(pos);
        }
    }
    // Not part of the chain above, so a press and release within one frame are both delivered.
    if (Input::GetMouseButtonUp()) {
        if (Selectable* p = pressed_.Get()) {
            // Cleared before the callbacks, so a handler that asks for pressed() gets null.
            pressed_ = nullptr;
            p->SetPressed(false);
            // Casts again instead of reusing under, because a handler called above may have
            // unregistered a canvas and emptied the list.
            p->OnPointerUp(pos, HandlerOf(Raycast(pos)) == p);
        }
    }
}

void UISystem::Focus(TextInput* field) {
    TextInput* old = focused_.Get();
    if (old == field) return;
    // Set before the callbacks, so they already see the new field through focused().
    focused_ = field;
    if (old) old->SetFocused(false);
    if (field) field->SetFocused(true);
}

void UISystem::TypeText(std::string_view utf8) {
    if (TextInput* f = focused_.Get(); f && f->IsInteractable()) f->Insert(utf8);
}

void UISystem::Backspace() {
    if (TextInput* f = focused_.Get(); f && f->IsInteractable()) f->Backspace();
}

void UISystem::Submit() { Focus(nullptr); }

// The returned reference is to mesh_, which the next call overwrites.
const UIMesh& UISystem::BuildMesh() {
    mesh_.Clear();
    for (const UIDrawItem& d : draws_) d.graphic->Populate(mesh_, d.toScreen, d.alpha, d.tint);
    return mesh_;
}

bool UISystem::Render() {
    void* ctx = UIRenderer::CurrentContext();
    if (!ctx) return false;
    // The renderer is made on the first call with a current context and remade when that context
    // changes; a new one starts with no textures and uploads them as they are drawn.
    if (!renderer_ || !renderer_->ValidFor(ctx)) {
        if (renderer_) renderer_->Abandon();  // its context is gone with its objects
        renderer_ = std::make_unique<UIRenderer>(ctx);
        if (!renderer_->ok()) return false;
    }
    BuildMesh();
    renderer_->Draw(mesh_, Input::screenSize());
    return true;
}

}  // namespace br
