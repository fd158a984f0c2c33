#include "game/menus/PausePanel.h"

#include "engine/core/Time.h"
#include "game/audio/SoundManager.h"
#include "game/ball/JoyStickControl.h"
#include "game/core/GameManager.h"
#include "game/core/PopUp.h"
#include "game/levels/LevelManager.h"
#include "game/menus/SettingsPanel.h"

BR_REGISTER_COMPONENT(PausePanel) {
    t.Field("pausePanel", &PausePanel::pausePanel)
        .Field("pauseCanvasGroup", &PausePanel::pauseCanvasGroup)
        .Field("pausePopUp", &PausePanel::pausePopUp)
        .Field("animationTime", &PausePanel::animationTime)
        .Method("OpenPanel", &PausePanel::OpenPanel)
        .Method("ClosePanel", &PausePanel::ClosePanel)
        .Method("LeaveButton", &PausePanel::LeaveButton)
        .Method("PauseButton", &PausePanel::PauseButton)
        .Method("SettingsButton", &PausePanel::SettingsButton);
}

namespace {
void Click() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(SoundType::Click);
}
// The countdown as the pop-up opens and closes: the player sees it has not moved.
nlohmann::json TimeLeft() {
    LevelManager* lm = LevelManager::Instance();
    return {{"timeLeft", lm ? lm->currentTime : 0.0f}};
}
bool Playing() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->gameStatus == GameManager::GameStatus::PLAY;
}
}  // namespace

// The joystick lets go of the finger while paused.
void PausePanel::Start() {
    for (JoyStickControl* stick : scene()->FindObjectsOfType<JoyStickControl>(true)) {
        br::Ref<JoyStickControl> ref(stick);
        OnPause.Subscribe(stick, [ref](bool paused) {
            if (ref) ref->Pause(paused);
        });
    }
}

void PausePanel::OpenPanel() {
    Click();
    sequence_.Kill();
    br::Time::timeScale = kPausedTimeScale;
    slowed_ = true;
    OnPause.Invoke(true);
    PopUp::Options options;
    options.unscaled = true;
    sequence_ = PopUp::Open(pausePanel.Get(), pauseCanvasGroup.Get(), pausePopUp ? pausePopUp->transform() : nullptr,
                            PopUp::kFromBelow, animationTime, this, options);
    if (!open_) PopUp::Report("PausePanel", true, TimeLeft());
    open_ = true;
}

void PausePanel::ClosePanel() {
    if (!open_) return;
    Click();
    sequence_.Kill();
    PopUp::Options options;
    options.unscaled = true;
    br::Ref<PausePanel> self(this);
    options.onComplete = [self] {
        br::Time::timeScale = 1.0f;
        if (!self) return;
        self->slowed_ = false;
        self->OnPause.Invoke(false);
    };
    sequence_ = PopUp::Close(pausePanel.Get(), pauseCanvasGroup.Get(), pausePopUp ? pausePopUp->transform() : nullptr,
                             animationTime, this, options);
    open_ = false;
    PopUp::Report("PausePanel", false, TimeLeft());
}

void PausePanel::PauseButton() {
    if (!open_ && Playing()) OpenPanel();
}

void PausePanel::SettingsButton() {
    if (SettingsPanel* settings = SettingsPanel::Instance()) settings->OpenPanel();
}

void PausePanel::LeaveButton() {
    if (!open_) return;
    Click();
    sequence_.Kill();
    if (pausePanel) pausePanel->SetActive(false);
    open_ = false;
    PopUp::Report("PausePanel", false);
    br::Time::timeScale = 1.0f;
    slowed_ = false;
    OnPause.Invoke(false);
    // Leaving gives the level up: it counts as a failure (the life goes, as on the fail pop-up),
    // then the menu comes back with the level as it was.
    if (GameManager* gm = GameManager::Instance()) {
        gm->Fail();
        gm->RestartLevel();
    }
}

void PausePanel::OnApplicationPause(bool paused) {
    if (paused && !open_ && Playing()) OpenPanel();
}

// Time must not stay slowed past this scene (a reload while paused).
void PausePanel::OnDestroy() {
    if (slowed_) br::Time::timeScale = 1.0f;
}
