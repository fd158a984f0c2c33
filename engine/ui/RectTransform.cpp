/*
 * Works out a node's rect from its anchors, pivot and size delta, and keeps the Transform's local
 * position in step with the anchors. Sizes are computed on demand: each call climbs through the
 * parents' rects until it reaches a node with a Canvas, which supplies its own size, or a parent
 * that counts as zero-size. Refresh stores the anchor reference point it last used, and the
 * anchor, pivot and anchored position calls run it first because they depend on that point. Screen
 * queries don't refresh; they use the Transform's matrix as it stands.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace br {

BR_REGISTER_COMPONENT(RectTransform) { RectTransform::Describe(t); }

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin_);
    t.Field("anchorMax", &RectTransform::anchorMax_);
    t.Field("pivot", &RectTransform::pivot_);
    t.Field("sizeDelta", &RectTransform::sizeDelta_);
    t.Field("anchoredPosition", &RectTransform::fileAnchoredPosition_);
}

// A null transform, a root node or a parent without a RectTransform gives a zero rect, so anchors
// then add nothing and the size is just sizeDelta.
UIRect ParentRectOf(const Transform* t) {
    const Transform* p = t ? t->parent() : nullptr;
    if (!p) return {};
    if (auto* rt = p->gameObject()->GetComponent<RectTransform>()) return rt->rect();
    return {};
}

Canvas* RectTransform::RootCanvasHere() const { return gameObject()->GetComponent<Canvas>(); }

void RectTransform::SetAnchorMin(const glm::vec2& a) {
    // Settles any reparent under the old anchors. Without it the second Refresh would see a new
    // parent, only record the reference, and leave the node where it was.
    Refresh();
    anchorMin_ = a;
    Refresh();
}
void RectTransform::SetAnchorMax(const glm::vec2& a) {
    Refresh();
    anchorMax_ = a;
    Refresh();
}
void RectTransform::SetAnchors(const glm::vec2& min, const glm::vec2& max) {
    Refresh();
    anchorMin_ = min;
    anchorMax_ = max;
    Refresh();
}
void RectTransform::SetPivot(const glm::vec2& p) {
    Refresh();
    pivot_ = p;
    Refresh();
}

void RectTransform::SetSize(const glm::vec2& s) {
    const glm::vec2 parent = ParentRectOf(transform()).size;
    // Inverse of size(): with a parent 800 wide and anchors 0 to 1, asking for 600 stores -200.
    sizeDelta_ = s - parent * (anchorMax_ - anchorMin_);
}

glm::vec2 RectTransform::size() const {
    if (Canvas* c = RootCanvasHere()) return c->size();
    const glm::vec2 parent = ParentRectOf(transform()).size;
    return parent * (anchorMax_ - anchorMin_) + sizeDelta_;
}

UIRect RectTransform::rect() const {
    const glm::vec2 s = size();
    return {-pivot_ * s, s};
}

glm::vec2 RectTransform::AnchorReference() const {
    const UIRect p = ParentRectOf(transform());
    const glm::vec2 lo = p.min + anchorMin_ * p.size;
    const glm::vec2 hi = p.min + anchorMax_ * p.size;
    // Parent x from -400 to 400 with anchors 0.25 and 0.75 gives lo -200 and hi 200; pivot 0.5
    // lands on 0, pivot 0 on -200.
    return lo + pivot_ * (hi - lo);
}

void RectTransform::Refresh() {
    if (RootCanvasHere()) return;  // the canvas places itself
    Transform* t = transform();
    const glm::vec2 ref = AnchorReference();
    glm::vec3 lp = t->localPosition();
    if (!placed_) {
        lp.x = ref.x + fileAnchoredPosition_.x;
        lp.y = ref.y + fileAnchoredPosition_.y;
        t->SetLocalPosition(lp);
        // From here on the Transform holds the position, and later refreshes only shift it by the
        // reference's movement.
        placed_ = true;
    } else if (referenceParent_ == t->parent() && ref != reference_) {
        // The parent's rect or our anchors changed: keep the anchored position.
        lp.x += ref.x - reference_.x;
        lp.y += ref.y - reference_.y;
        t->SetLocalPosition(lp);
    }
    // After a reparent the Transform already holds the placement it was asked to keep.
    reference_ = ref;
    referenceParent_ = t->parent();
}

glm::vec2 RectTransform::anchoredPosition() {
    Refresh();
    return glm::vec2(transform()->localPosition()) - reference_;
}

void RectTransform::SetAnchoredPosition(const glm::vec2& p) {
    Refresh();
    glm::vec3 lp = transform()->localPosition();
    lp.x = reference_.x + p.x;
    lp.y = reference_.y + p.y;
    transform()->SetLocalPosition(lp);
}

std::array<glm::vec2, 4> RectTransform::screenCorners() const {
    const UIRect r = rect();
    const glm::mat4& m = transform()->localToWorldMatrix();
    const glm::vec2 local[4] = {r.min, {r.min.x, r.max().y}, r.max(), {r.max().x, r.min.y}};
    std::array<glm::vec2, 4> out;
    for (int i = 0; i < 4; ++i) out[i] = glm::vec2(m * glm::vec4(local[i], 0.0f, 1.0f));
    return out;
}

UIRect RectTransform::screenRect() const {
    auto c = screenCorners();
    glm::vec2 lo = c[0], hi = c[0];
    for (auto& p : c) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo, hi - lo};
}

glm::vec2 RectTransform::ScreenToLocal(glm::vec2 screen) const {
    const glm::mat4& m = transform()->localToWorldMatrix();
    // The UI lives in the z = 0 plane: invert the 2D part only, so flat scales stay invertible.
    const glm::mat2 a{glm::vec2(m[0]), glm::vec2(m[1])};
    const float det = glm::determinant(a);
    // A node scaled to zero has no inverse; NaN in both components marks that, so callers can test
    // x alone.
    if (std::abs(det) < 1e-12f) return glm::vec2(std::nanf(""));
    return glm::inverse(a) * (screen - glm::vec2(m[3]));
}

bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const {
    const glm::vec2 p = ScreenToLocal(screen);
    if (std::isnan(p.x)) return false;
    return rect().Contains(p);
}

}  // namespace br
