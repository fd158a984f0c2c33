#pragma once
// Controls that take the pointer: Button, Slider, Toggle and a one-line TextInput, all built on
// Selectable. A control gets the press when the top-most graphic under the pointer is on its
// object or below it in the hierarchy; it is deaf while it or a panel group above it is not
// interactable (the press is still taken, so nothing beneath gets it).
//
//   // given: br::GameObject* go, br::Component* owner
//   auto* button = go->AddComponent<br::Button>();      // with an Image on the same object
//   button->onClick.Subscribe(owner, [] { br::Log::Info("clicked"); });   // on release over it
//
// In scene files a button's "onClick" lists calls to make: [{"target": "@ui", "method":
// "StartGameButton"}] calls the registered method of the first component of that object which
// has one. They run before the listeners added in code.
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace br {

struct PersistentCall {
    Ref<GameObject> target;
    std::string method;
    static void Reflect(auto& r) {
        r("target", &PersistentCall::target);
        r("method", &PersistentCall::method);
    }
    void Run() const;
};

class Selectable : public Component {
public:
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    // Own flag and every panel group above.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }

    // The graphic tinted while pressed or deaf; null: the first graphic on this object.
    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* g) { targetGraphic_ = g; }
    // Colour multiplier the UI applies to the target graphic this frame.
    Color CurrentTint() const;

    // Pointer, in screen pixels. Called by the UI system.
    virtual void OnPointerDown(glm::vec2 /*screen*/) {}
    virtual void OnPointerDrag(glm::vec2 /*screen*/) {}
    virtual void OnPointerUp(glm::vec2 /*screen*/, bool /*overSelf*/) {}
    void SetPressed(bool v) { pressed_ = v; }

    template <class T>
    static void DescribeSelectable(TypeBuilder<T>& t) {
        t.Field("interactable", &Selectable::interactable_);
        t.Field("targetGraphic", &Selectable::targetGraphic_);
        t.Field("pressedColor", &Selectable::pressedColor_);
        t.Field("disabledColor", &Selectable::disabledColor_);
    }

protected:
    bool interactable_ = true;
    bool pressed_ = false;
    Ref<Graphic> targetGraphic_;
    Color pressedColor_{0.85f, 0.85f, 0.85f, 1.0f};
    Color disabledColor_{0.75f, 0.75f, 0.75f, 0.6f};
};

class Button : public Selectable {
public:
    Event<> onClick;

    // The button shrinks to this scale (about its pivot) while held down, for feedback.
    float pressedScale() const { return pressedScale_; }
    void SetPressedScale(float s) { pressedScale_ = s; }
    // 0..1: how far the pressed feedback has gone; eased on real time by the UI.
    float pressAmount() const { return pressAmount_; }
    void StepFeedback(float realDt);

    // Raises onClick (scene calls first), as a release over the button does.
    void Click();
    void OnPointerUp(glm::vec2 screen, bool overSelf) override;

    static void Describe(TypeBuilder<Button>& t);

private:
    float pressedScale_ = 0.92f;
    float pressAmount_ = 0.0f;
    std::vector<PersistentCall> calls_;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// value runs from minValue to maxValue. The fill node's anchors stretch from the start to the
// value, the handle's anchors sit at the value; a press or drag sets the value from where the
// pointer is inside the fill's parent rect (else the slider's own rect).
class Slider : public Selectable {
public:
    Event<float> onValueChanged;

    float value() const { return value_; }
    // Clamped; raises onValueChanged when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float n) { SetValue(minValue_ + n * (maxValue_ - minValue_)); }
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    void SetRange(float min, float max);
    SliderDirection direction() const { return direction_; }
    void SetDirection(SliderDirection d) { direction_ = d; }
    RectTransform* fillRect() const { return fillRect_.Get(); }
    void SetFillRect(RectTransform* r) { fillRect_ = r; }
    RectTransform* handleRect() const { return handleRect_.Get(); }
    void SetHandleRect(RectTransform* r) { handleRect_ = r; }

    // Moves the fill and handle to the value; the UI does it every pass.
    void UpdateVisuals();
    void OnPointerDown(glm::vec2 screen) override { SetFromPointer(screen); }
    void OnPointerDrag(glm::vec2 screen) override { SetFromPointer(screen); }

    static void Describe(TypeBuilder<Slider>& t);

private:
    void SetFromPointer(glm::vec2 screen);
    float value_ = 0.0f, minValue_ = 0.0f, maxValue_ = 1.0f;
    SliderDirection direction_ = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect_, handleRect_;
};

// isOn flips on a release over the toggle. `graphic` (the tick) is enabled exactly while on.
class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Graphic* graphic() const { return graphic_.Get(); }
    void SetGraphic(Graphic* g) { graphic_ = g; }

    void Awake() override { UpdateVisuals(); }
    void UpdateVisuals();
    void OnPointerUp(glm::vec2 screen, bool overSelf) override;

    static void Describe(TypeBuilder<Toggle>& t);

private:
    bool isOn_ = true;
    Ref<Graphic> graphic_;
};

// A one-line text field. A press focuses it; typed text comes through UISystem::TypeText
// (the platform layer feeds it), Backspace and Submit; a press elsewhere or Submit ends editing.
// It shows its text in `textComponent`, and `placeholder` while the text is empty.
class TextInput : public Selectable {
public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    void SetText(std::string t);
    int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int n) { characterLimit_ = n; }
    bool isFocused() const { return focused_; }
    Text* textComponent() const { return textComponent_.Get(); }
    void SetTextComponent(Text* t) { textComponent_ = t; }
    Graphic* placeholder() const { return placeholder_.Get(); }
    void SetPlaceholder(Graphic* g) { placeholder_ = g; }

    // Editing, for the UI system (and tests).
    void Insert(std::string_view utf8);
    void Backspace();
    void SetFocused(bool f);

    void UpdateVisuals();
    void OnPointerDown(glm::vec2 screen) override;

    static void Describe(TypeBuilder<TextInput>& t);

private:
    std::string text_;
    int characterLimit_ = 0;  // 0: no limit, counted in code points
    bool focused_ = false;
    Ref<Text> textComponent_;
    Ref<Graphic> placeholder_;
};

}  // namespace br

BR_ENUM_NAMES(br::SliderDirection, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom");
