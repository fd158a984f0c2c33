/*
 * Turns pointer presses, drags and typed text into control state, visuals and events. The value,
 * toggle and text setters store the new state first, then bring the visuals up to date, and raise
 * their event last, so a listener sees a finished control. Pointer handlers go through the same
 * setters as code does, so clamping and change checks apply to both.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"

namespace br {

BR_REGISTER_COMPONENT(Button) { Button::Describe(t); }
BR_REGISTER_COMPONENT(Slider) { Slider::Describe(t); }
BR_REGISTER_COMPONENT(Toggle) { Toggle::Describe(t); }
BR_REGISTER_COMPONENT(TextInput) { TextInput::Describe(t); }

// Components are tried in the object's order and only the first with the method is called.
// Returning straight after the call also means the loop never resumes over a list the method may
// have changed.
void PersistentCall::Run() const {
    GameObject* go = target.Get();
    if (!go) {
        Log::Error("UI call '", method, "': its target is gone");
        return;
    }
    for (auto& c : go->components()) {
        if (const MethodFn* fn = TypeRegistry::FindMethod(c->TypeIndex(), method)) {
            (*fn)(*c);
            return;
        }
    }
    Log::Error("UI call: no component of '", go->name(), "' has a method '", method, "'");
}

// ---- Selectable

bool Selectable::IsInteractable() const {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    // The walk starts at the control's own object, so a group placed there counts too. One
    // enabled, non-interactable group anywhere up the chain is enough to block; a disabled group
    // has no say.
    for (const Transform* t = transform(); t; t = t->parent())
        for (PanelGroup* g : t->gameObject()->GetComponents<PanelGroup>())
            if (g->enabled() && !g->interactable()) return false;
    return true;
}

Graphic* Selectable::targetGraphic() const {
    if (targetGraphic_) return targetGraphic_.Get();
    return GetComponent<Graphic>();
}

Color Selectable::CurrentTint() const {
    // Tested before the press, so a control switched off while held shows the disabled colour.
    if (!IsInteractable()) return disabledColor_;
    if (pressed_) return pressedColor_;
    return Color::White();
}

// ---- Button

void Button::Describe(TypeBuilder<Button>& t) {
    DescribeSelectable(t);
    t.Field("pressedScale", &Button::pressedScale_);
    t.Field("onClick", &Button::calls_);
}

void Button::StepFeedback(float realDt) {
    // About 80 ms each way: quick enough to feel direct, slow enough to be seen.
    const float target = pressed_ ? 1.0f : 0.0f;
    // A 0.016 s frame gives a step of 0.2, so the full travel takes five such frames. The min and
    // max below stop the amount at the target instead of overshooting.
    const float step = realDt / 0.08f;
    pressAmount_ = pressAmount_ < target ? std::min(target, pressAmount_ + step) : std::max(target, pressAmount_ - step);
}

// Interactability is not asked here but in OnPointerUp, so a direct call from code fires
// regardless. A scene call that fails only logs, and the rest still run.
void Button::Click() {
    for (const PersistentCall& c : calls_) c.Run();
    onClick.Invoke();
}

void Button::OnPointerUp(glm::vec2, bool overSelf) {
    // Asked again at release: sliding off the button or disabling it during the press cancels the
    // click.
    if (overSelf && IsInteractable()) Click();
}

// ---- Slider

void Slider::Describe(TypeBuilder<Slider>& t) {
    DescribeSelectable(t);
    t.Field("value", &Slider::value_);
    t.Field("minValue", &Slider::minValue_);
    t.Field("maxValue", &Slider::maxValue_);
    t.Field("direction", &Slider::direction_);
    t.Field("fillRect", &Slider::fillRect_);
    t.Field("handleRect", &Slider::handleRect_);
}

void Slider::SetRange(float min, float max) {
    minValue_ = min;
    maxValue_ = max;
    // Fits the old value into the new range: 8 in 0..10 becomes 5 after SetRange(0, 5), and
    // listeners hear of it.
    SetValue(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    // std::clamp needs its low bound first, so the ends are sorted; minValue_ may be above
    // maxValue_.
    value_ = std::clamp(v, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    const float old = value_;
    SetValueWithoutNotify(v);
    // Compares the clamped result: asking for 12 while already at a maximum of 10 raises nothing.
    if (value_ != old) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
    // Equal ends would divide by zero. A backwards range works: 8 in 10..0 gives -2 / -10 = 0.2.
    if (maxValue_ == minValue_) return 0.0f;
    return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    const bool vertical = direction_ == SliderDirection::BottomToTop || direction_ == SliderDirection::TopToBottom;
    const bool reverse = direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom;
    const int axis = vertical ? 1 : 0;
    if (RectTransform* fill = fillRect_.Get()) {
        glm::vec2 lo = fill->anchorMin(), hi = fill->anchorMax();
        // With n = 0.25 the fill spans 0..0.25, or 0.75..1 when reversed. The other axis keeps its
        // anchors.
        lo[axis] = reverse ? 1.0f - n : 0.0f;
        hi[axis] = reverse ? 1.0f : n;
        if (lo != fill->anchorMin() || hi != fill->anchorMax()) fill->SetAnchors(lo, hi);
    }
    if (RectTransform* handle = handleRect_.Get()) {
        glm::vec2 lo = handle->anchorMin(), hi = handle->anchorMax();
        lo[axis] = hi[axis] = reverse ? 1.0f - n : n;
        if (lo != handle->anchorMin() || hi != handle->anchorMax()) handle->SetAnchors(lo, hi);
    }
}

void Slider::SetFromPointer(glm::vec2 screen) {
    // The fill's parent is the track the value runs along; without one, the slider itself.
    RectTransform* track = nullptr;
    // The fill itself cannot be the measure, because UpdateVisuals resizes it with the value.
    if (RectTransform* fill = fillRect_.Get(); fill && fill->transform()->parent())
        track = fill->transform()->parent()->gameObject()->GetComponent<RectTransform>();
    if (!track) track = GetComponent<RectTransform>();
    if (!track) return;
    const glm::vec2 p = track->ScreenToLocal(screen);
    // NaN would pass through std::clamp and end up stored as the value.
    if (std::isnan(p.x)) return;
    const UIRect r = track->rect();
    const bool vertical = direction_ == SliderDirection::BottomToTop || direction_ == SliderDirection::TopToBottom;
    const bool reverse = direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom;
    const int axis = vertical ? 1 : 0;
    if (r.size[axis] <= 0) return;
    // Local coordinates need not start at 0: with min -50 and size 200, a pointer at 0 gives 0.25,
    // or 0.75 reversed. Dragging past an end holds that end.
    float n = std::clamp((p[axis] - r.min[axis]) / r.size[axis], 0.0f, 1.0f);
    if (reverse) n = 1.0f - n;
    SetNormalizedValue(n);
}

// ---- Toggle

void Toggle::Describe(TypeBuilder<Toggle>& t) {
    DescribeSelectable(t);
    t.Field("isOn", &Toggle::isOn_);
    t.Field("graphic", &Toggle::graphic_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    UpdateVisuals();
}

void Toggle::SetIsOn(bool on) {
    const bool changed = on != isOn_;
    SetIsOnWithoutNotify(on);
    if (changed) onValueChanged.Invoke(isOn_);
}

void Toggle::UpdateVisuals() {
    if (Graphic* g = graphic_.Get(); g && g->enabled() != isOn_) g->SetEnabled(isOn_);
}

void Toggle::OnPointerUp(glm::vec2, bool overSelf) {
    if (overSelf && IsInteractable()) SetIsOn(!isOn_);
}

// ---- TextInput

void TextInput::Describe(TypeBuilder<TextInput>& t) {
    DescribeSelectable(t);
    t.Field("text", &TextInput::text_);
    t.Field("characterLimit", &TextInput::characterLimit_);
    t.Field("textComponent", &TextInput::textComponent_);
    t.Field("placeholder", &TextInput::placeholder_);
}

void TextInput::SetText(std::string t) {
    if (characterLimit_ > 0) {
        auto cps = DecodeUtf8(t);
        // The cut counts code points, never splitting a multi-byte character: with a limit of 3,
        // "añbc" becomes "añb", which is four bytes.
        if (cps.size() > size_t(characterLimit_)) {
            t.clear();
            for (size_t i = 0; i < size_t(characterLimit_); ++i) AppendUtf8(t, cps[i]);
        }
    }
    // Compared after the cut, so typing into a full field raises no event.
    if (t == text_) return;
    text_ = std::move(t);
    UpdateVisuals();
    onValueChanged.Invoke(text_);
}

void TextInput::Insert(std::string_view utf8) {
    std::string add;
    // One line: control characters (newlines, tabs) are dropped.
    for (uint32_t cp : DecodeUtf8(utf8))
        if (cp >= 0x20 && cp != 0x7F) AppendUtf8(add, cp);
    if (add.empty()) return;
    SetText(text_ + add);
}

void TextInput::Backspace() {
    if (text_.empty()) return;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte. In "aé" i goes from 2
    // to 1, and both bytes of the é are removed.
    size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    SetText(text_.substr(0, i));
}

void TextInput::SetFocused(bool f) {
    // Keeps onEndEdit to one call per edit, even if focus is cleared twice.
    if (focused_ == f) return;
    focused_ = f;
    UpdateVisuals();
    if (!f) onEndEdit.Invoke(text_);
}

void TextInput::UpdateVisuals() {
    if (Text* t = textComponent_.Get()) {
        // A caret that blinks twice a second on real time while editing.
        const bool caret = focused_ && std::fmod(Time::unscaledTime, 1.0) < 0.5;
        // The caret goes only into the displayed string; text_, and so every event, stays without
        // it.
        t->SetText(caret ? text_ + "|" : text_);
    }
    if (Graphic* p = placeholder_.Get(); p && p->enabled() != text_.empty()) p->SetEnabled(text_.empty());
}

void TextInput::OnPointerDown(glm::vec2) {
    // focused_ is not set here; it changes only through SetFocused.
    if (IsInteractable()) Engine::Get().GetModule<UISystem>().Focus(this);
}

}  // namespace br
