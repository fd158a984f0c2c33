#pragma once
// A screen-space canvas: the root of a UI tree, laid out over the whole screen and scaled from a
// 1080 x 1920 portrait reference. Its world space is screen pixels (origin bottom left), so any
// UI node's world position is where it shows on screen.
//
// Scaling: `Expand` (the default) takes scale = min(screen w / 1080, screen h / 1920), so the
// whole reference area is always visible: tall phones get extra room top and bottom, wide ones
// at the sides. `MatchWidthOrHeight` blends the width and height ratios logarithmically by
// `matchWidthOrHeight` (0 = width, 1 = height). Canvases draw in `sortingOrder` (then scene order).
//
// PanelGroup: alpha multiplies every graphic of its subtree; `interactable` = false leaves the
// subtree's widgets deaf (they still catch the press, so what lies beneath gets nothing);
// `blocksRaycasts` = false takes the subtree out of pointer hits altogether, so presses pass to
// what lies beneath. Both combine down the tree with parent groups.
#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace br {

enum class CanvasScaleMode { Expand, Shrink, MatchWidthOrHeight };

class Canvas : public Component {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    const glm::vec2& referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(const glm::vec2& r) { referenceResolution_ = r; }
    CanvasScaleMode scaleMode() const { return scaleMode_; }
    void SetScaleMode(CanvasScaleMode m) { scaleMode_ = m; }
    float matchWidthOrHeight() const { return match_; }
    void SetMatchWidthOrHeight(float m) { match_ = m; }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int o) { sortingOrder_ = o; }

    // Pixels per canvas unit, for the current screen.
    float scaleFactor() const;
    // The canvas in canvas units (the screen divided by the scale).
    glm::vec2 size() const;
    glm::vec2 screenSize() const;
    // Places the canvas over the screen; the UI does it every pass.
    void Fit();

    static void Describe(TypeBuilder<Canvas>& t);

private:
    glm::vec2 referenceResolution_{1080.0f, 1920.0f};
    CanvasScaleMode scaleMode_ = CanvasScaleMode::Expand;
    float match_ = 0.5f;
    int sortingOrder_ = 0;
};

class PanelGroup : public Component {
public:
    // Tween hooks.
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }

    static void Describe(TypeBuilder<PanelGroup>& t);

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
};

}  // namespace br

BR_ENUM_NAMES(br::CanvasScaleMode, "Expand", "Shrink", "MatchWidthOrHeight");
