#pragma once
// The UI module: lays out every canvas, routes the pointer to widgets and draws the UI.
//
// Frame work: in FramePhase::Input (before any Update, so handlers see this frame's press) it
// lays the canvases out, finds the top-most graphic under the pointer and delivers press, drag
// and release to the control that owns it (a button clicks on a release over itself). In
// FramePhase::RenderUI it lays out again (tweens and Updates have moved things), eases the
// buttons' pressed feedback and draws every canvas into whatever framebuffer is bound, over the
// 3D scene. Without a current GL context it draws nothing; layout and input still work.
//
// Draw order: canvases by sortingOrder (ties: the order they were enabled), inside a canvas
// depth first in hierarchy order; later is on top, and the top-most graphic takes the press.
//
//   auto& ui = br::Engine::Get().GetModule<br::UISystem>();
//   ui.TypeText("abc");            // the platform layer feeds typed text to the focused field
#include <deque>
#include <glm/glm.hpp>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/ui/UIMesh.h"

namespace br {

class Canvas;
class Graphic;
class Transform;
class Selectable;
class TextInput;
class UIRenderer;

struct UIDrawItem {
    Graphic* graphic;
    glm::mat4 toScreen;  // the node's world matrix, with any pressed-button feedback
    float alpha;         // product of the panel groups above
    Color tint;          // the owning control's pressed or disabled tint
    bool hittable;       // a pointer target, not taken out by a panel group
};

class UISystem : public Module {
public:
    UISystem();
    ~UISystem() override;

    void OnPhase(FramePhase phase) override;
    void OnSceneUnload(Scene& scene) override;

    void Register(Canvas* c);
    void Unregister(Canvas* c);
    const std::vector<Canvas*>& canvases() const { return canvases_; }

    // Lays out every canvas and rebuilds the draw list.
    void Layout();
    const std::vector<UIDrawItem>& drawList() const { return draws_; }

    // Top-most pointer target at a screen point (pixels, origin bottom left), from the last layout
    // of this frame (the list is dropped at the end of each frame).
    Graphic* Raycast(glm::vec2 screen) const;
    // The control that a press on this graphic goes to: the nearest Selectable at or above it.
    static Selectable* HandlerOf(Graphic* g);
    // Whether the pointer was over a UI target at the last input pass.
    bool IsPointerOverUI() const { return overUI_; }
    Selectable* pressed() const;

    // Keyboard text for the focused field.
    TextInput* focused() const;
    void Focus(TextInput* field);
    void TypeText(std::string_view utf8);
    void Backspace();
    void Submit();

    // Geometry of the whole UI in screen pixels, from the last layout (no GL needed).
    const UIMesh& BuildMesh();
    // Draws into the bound framebuffer; false when no GL context is current.
    bool Render();

private:
    struct Walk;
    void Visit(GameObject* go, Walk& w, bool feedback);
    void LayoutPass(bool feedback);
    void ProcessPointer();

    std::vector<Canvas*> canvases_;
    std::vector<UIDrawItem> draws_;
    // Scratch of the layout pass, kept for its storage.
    std::vector<Canvas*> order_;
    std::deque<std::vector<Transform*>> childScratch_;
    std::vector<std::pair<const Graphic*, Color>> tints_;  // of the selectables above the node
    Ref<Selectable> pressed_;
    Ref<TextInput> focused_;
    bool overUI_ = false;
    UIMesh mesh_;
    std::unique_ptr<UIRenderer> renderer_;
};

}  // namespace br
