#pragma once
// The pause pop-up: opening slows game time to a thousandth (so the countdown and every delay
// creep, never quite stop) and raises OnPause(true); the pop-up itself animates on real time.
// Closing raises OnPause(false) and gives time back only once its animation has ended.
//
// An interruption pauses too: when the window loses focus, is minimised or the app goes to the
// background during play, the pop-up opens, and stays open until the player resumes.
//
// Its controls: resume, settings, and leave (back to the menu; leaving counts as a failed level
// and costs a life, as the button says).
#include "engine/core/Event.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "game/core/Singleton.h"

class PausePanel : public Singleton<PausePanel> {
public:
    static constexpr float kPausedTimeScale = 0.001f;

    // Scene-set.
    br::Ref<br::GameObject> pausePanel;
    br::Ref<br::PanelGroup> pauseCanvasGroup;
    br::Ref<br::GameObject> pausePopUp;
    float animationTime = 0.3f;

    br::Event<bool> OnPause;

    void OpenPanel();
    void ClosePanel();
    // The leave control: the level counts as failed (a life goes) and the menu comes back.
    void LeaveButton();
    // The settings control: the settings pop-up over this one.
    void SettingsButton();
    // The HUD's pause control: opens the pop-up during play only.
    void PauseButton();

    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    bool isOpen() const { return open_; }

private:
    br::TweenSequence sequence_;
    bool open_ = false;
    bool slowed_ = false;
};
