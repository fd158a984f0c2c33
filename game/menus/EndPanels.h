#pragma once
// The two pop-ups that end a level. Each subscribes to its game event on creation and opens one
// second after it, dropping in from above. The success pop-up shows one to three stars from the
// time left on the clock (more than 10 s: three; more than 5 s: two; else one), popping them in
// one after another; its next control goes on to the next level. The fail pop-up's retry control
// plays the level again (a scene reload).
//
//   const int stars = SuccessPanel::StarsFor(10.1f);   // 3
#include <vector>

#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "game/core/Singleton.h"

class SuccessPanel : public br::Component {
public:
    static constexpr float kOpenDelay = 1.0f;

    // Scene-set.
    br::Ref<br::GameObject> successPanel;
    br::Ref<br::PanelGroup> successPanelCanvasGroup;
    br::Ref<br::GameObject> successPopUp;
    float animationTime = 0.3f;
    float starAnimationTime = 0.2f;
    std::vector<br::Ref<br::GameObject>> stars;  // at least three, in display order

    void Awake() override;
    void OpenPanel();
    void ClosePanel();
    void NextButton();

    static int StarsFor(float timeLeft);
    int earnedStars() const { return earned_; }

private:
    br::TweenSequence sequence_;
    int earned_ = 0;
};

class FailPanel : public br::Component {
public:
    static constexpr float kOpenDelay = 1.0f;

    // Scene-set.
    br::Ref<br::GameObject> failPanel;
    br::Ref<br::PanelGroup> failPanelCanvasGroup;
    br::Ref<br::GameObject> failPopUp;
    float animationTime = 0.3f;

    void Awake() override;
    void OpenPanel();
    void RetryButton();

private:
    br::TweenSequence sequence_;
};
