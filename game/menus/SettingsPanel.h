#pragma once
// The settings pop-up and the player's settings: the sound volume (a slider, stored as "Volume"
// and applied through OnVolumeChange), vibration (a toggle, stored as "Vibration", applied through
// the haptics switch) and grey mode (a toggle; the level manager stores it). The settings icon
// turns a quarter turn as the pop-up opens and back as it closes.
//
// The pop-up's rows (a label and a control each) are the active children of `rows`, stacked from
// the top `rowHeight` apart; the window grows with them. Adding a setting is one more row in the
// pop-up's template and one more handler here.
#include "engine/core/Event.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "game/audio/VolumeSetting.h"
#include "game/core/Singleton.h"

class SettingsPanel : public Singleton<SettingsPanel>, public VolumeSetting {
public:
    float volumeValue = 1.0f;
    bool vibration = true;
    br::Event<float> OnVolumeChange;

    float Volume() const override { return volumeValue; }
    br::Event<float>& VolumeChanged() override { return OnVolumeChange; }

    // Scene-set.
    br::Ref<br::Slider> soundSlider;
    br::Ref<br::Toggle> vibrationToggle;
    br::Ref<br::Toggle> greyModeToggle;
    br::Ref<br::GameObject> settingsPanel;
    br::Ref<br::PanelGroup> settingsCanvasGroup;
    br::Ref<br::GameObject> settingsPopUp;
    br::Ref<br::GameObject> settingIcon;  // unset: the scene's object named "SettingsIcon"
    float animationTime = 0.3f;
    br::Ref<br::RectTransform> rows;
    float rowHeight = 170.0f;
    float windowChrome = 420.0f;  // the window's height less its rows (title and close control)

    void Awake() override;
    void Start() override;

    void SoundVolumeChange(float value);
    void VibrationToggleChange(bool value);
    void GreyModeToggleChange(bool value);
    void OpenPanel();
    void ClosePanel();

    bool isOpen() const { return open_; }
    void LayOutRows();

private:
    br::TweenSequence sequence_;
    bool open_ = false;
};
