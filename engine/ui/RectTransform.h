#pragma once
// Layout of a UI node: anchors, pivot, anchored position and size, in canvas units.
//
// The node's Transform stays the truth for placement: the anchored position is the node's local
// position measured from its anchor reference point (the pivot's spot inside the anchor box of
// the parent's rect), so tweens may move either the Transform or the anchored position. When the
// parent's rect changes (a new screen size) the node moves with its anchors, keeping its anchored
// position. A node without a RectTransform counts as a zero-size rect at its own origin.
//
//   // given: br::GameObject* go
//   auto* rt = go->AddComponent<br::RectTransform>();
//   rt->SetAnchors({0.5f, 1}, {0.5f, 1});      // top centre of the parent
//   rt->SetPivot({0.5f, 1});
//   rt->SetSizeDelta({600, 200});
//   rt->SetAnchoredPosition({0, -40});         // 40 units below the parent's top edge
#include <array>
#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace br {

struct UIRect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    glm::vec2 max() const { return min + size; }
    glm::vec2 center() const { return min + size * 0.5f; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
    bool operator==(const UIRect&) const = default;
};

class Canvas;

class RectTransform : public Component {
public:
    void Awake() override { Refresh(); }

    const glm::vec2& anchorMin() const { return anchorMin_; }
    const glm::vec2& anchorMax() const { return anchorMax_; }
    const glm::vec2& pivot() const { return pivot_; }
    const glm::vec2& sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(const glm::vec2& a);
    void SetAnchorMax(const glm::vec2& a);
    void SetAnchors(const glm::vec2& min, const glm::vec2& max);
    void SetPivot(const glm::vec2& p);
    void SetSizeDelta(const glm::vec2& s) { sizeDelta_ = s; }
    // Sets sizeDelta so that the node's size becomes `size` with its current anchors.
    void SetSize(const glm::vec2& size);

    // Tween hooks.
    glm::vec2 anchoredPosition();
    void SetAnchoredPosition(const glm::vec2& p);

    // Size in canvas units; rect in the node's own local space (its pivot at the origin).
    glm::vec2 size() const;
    UIRect rect() const;
    // Corners in screen pixels (origin bottom left): bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec2, 4> screenCorners() const;
    // Axis-aligned bounds of the corners, in screen pixels.
    UIRect screenRect() const;
    // Whether a screen point falls inside the rect (rotation and scale of the nodes included).
    bool ContainsScreenPoint(glm::vec2 screen) const;
    glm::vec2 ScreenToLocal(glm::vec2 screen) const;

    // Re-reads the parent's rect and follows the anchors; the UI runs it top-down every pass.
    void Refresh();

    static void Describe(TypeBuilder<RectTransform>& t);

private:
    glm::vec2 AnchorReference() const;
    Canvas* RootCanvasHere() const;

    glm::vec2 anchorMin_{0.5f}, anchorMax_{0.5f}, pivot_{0.5f}, sizeDelta_{100.0f};
    glm::vec2 fileAnchoredPosition_{0.0f};  // what a scene file asks for, applied at the first refresh
    glm::vec2 reference_{0.0f};             // anchor reference point used at the last refresh
    const Transform* referenceParent_ = nullptr;
    bool placed_ = false;
};

// The rect of a node's parent in the parent's local space (canvas units).
UIRect ParentRectOf(const Transform* t);

}  // namespace br
