/*
 * Canvas turns the screen size into a scale and a placement for a UI root. Awake makes sure the
 * object has a RectTransform and fits it once; while enabled, the canvas stays registered with
 * UISystem. Fit, scaleFactor and size read the input screen size afresh on every call, so a resize
 * shows up at the next Fit.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace br {

BR_REGISTER_COMPONENT(Canvas) { Canvas::Describe(t); }
BR_REGISTER_COMPONENT(PanelGroup) { PanelGroup::Describe(t); }

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Field("referenceResolution", &Canvas::referenceResolution_);
    t.Field("scaleMode", &Canvas::scaleMode_);
    t.Field("matchWidthOrHeight", &Canvas::match_);
    t.Field("sortingOrder", &Canvas::sortingOrder_);
}

void PanelGroup::Describe(TypeBuilder<PanelGroup>& t) {
    t.Field("alpha", &PanelGroup::alpha_);
    t.Field("interactable", &PanelGroup::interactable_);
    t.Field("blocksRaycasts", &PanelGroup::blocksRaycasts_);
}

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
    Fit();
}

void Canvas::OnEnable() { Engine::Get().GetModule<UISystem>().Register(this); }

void Canvas::OnDisable() {
    // The lookup can yield null, so a canvas can be disabled when there is no UISystem to leave.
    if (auto* ui = Engine::Get().FindModule<UISystem>()) ui->Unregister(this);
}

// At least one pixel each way keeps the ratios positive, which the logarithms and the division in
// size() need.
glm::vec2 Canvas::screenSize() const { return glm::max(Input::screenSize(), glm::vec2(1.0f)); }

float Canvas::scaleFactor() const {
    const glm::vec2 s = screenSize();
    const glm::vec2 ref = glm::max(referenceResolution_, glm::vec2(1.0f));
    const float sx = s.x / ref.x, sy = s.y / ref.y;
    switch (scaleMode_) {
        case CanvasScaleMode::Expand: return std::min(sx, sy);
        case CanvasScaleMode::Shrink: return std::max(sx, sy);
        case CanvasScaleMode::MatchWidthOrHeight: {
            const float m = std::clamp(match_, 0.0f, 1.0f);
            // Blending logarithms makes opposite ratios cancel: sx 0.5 and sy 2 at m 0.5 give 1,
            // where a plain average would give 1.25.
            return std::exp2(std::log2(sx) * (1.0f - m) + std::log2(sy) * m);
        }
    }
    return 1.0f;
}

glm::vec2 Canvas::size() const { return screenSize() / scaleFactor(); }

void Canvas::Fit() {
    Transform* t = transform();
    const glm::vec2 s = screenSize();
    const float k = scaleFactor();
    const glm::vec3 pos(s * 0.5f, 0.0f);
    // Each setter runs only on a difference, so a canvas already in place gets no writes.
    if (t->position() != pos) t->SetPosition(pos);
    if (t->rotation() != glm::quat(1, 0, 0, 0)) t->SetRotation(glm::quat(1, 0, 0, 0));
    const glm::vec3 scale(k, k, 1.0f);
    if (t->localScale() != scale) t->SetLocalScale(scale);
    if (auto* rt = GetComponent<RectTransform>(); rt && rt->pivot() != glm::vec2(0.5f)) rt->SetPivot(glm::vec2(0.5f));
}

}  // namespace br
