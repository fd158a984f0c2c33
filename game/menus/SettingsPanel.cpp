/*
 * Keeps the player's volume, vibration and grey mode settings and shows the pop-up that changes
 * them. On creation the stored values are loaded into the controls, and only then are the
 * controls' change events subscribed; from there a change is stored and passed on, volume through
 * OnVolumeChange and vibration to the haptics, while grey mode is left to the level manager. The
 * members volumeValue and vibration mirror the stored values and refill the controls at each
 * opening. The pop-up can also open over a paused game, so its animations choose between game time
 * and real time.
 */
#include "game/menus/SettingsPanel.h"

#include "engine/core/Time.h"
#include "engine/services/Haptics.h"
#include "engine/storage/Settings.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/core/PopUp.h"
#include "game/core/Services.h"
#include "game/levels/LevelManager.h"

BR_PROVIDE_SERVICE(VolumeSetting, SettingsPanel);

BR_REGISTER_COMPONENT(SettingsPanel) {
    t.Field("soundSlider", &SettingsPanel::soundSlider)
        .Field("vibrationToggle", &SettingsPanel::vibrationToggle)
        .Field("greyModeToggle", &SettingsPanel::greyModeToggle)
        .Field("settingsPanel", &SettingsPanel::settingsPanel)
        .Field("settingsCanvasGroup", &SettingsPanel::settingsCanvasGroup)
        .Field("settingsPopUp", &SettingsPanel::settingsPopUp)
        .Field("settingIcon", &SettingsPanel::settingIcon)
        .Field("animationTime", &SettingsPanel::animationTime)
        .Field("rows", &SettingsPanel::rows)
        .Field("rowHeight", &SettingsPanel::rowHeight)
        .Field("windowChrome", &SettingsPanel::windowChrome)
        .Method("OpenPanel", &SettingsPanel::OpenPanel)
        .Method("ClosePanel", &SettingsPanel::ClosePanel);
}

namespace {
void Click() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(SoundType::Click);
}
}  // namespace

// On creation, so that the sound player finds the stored volume before its first frame.
void SettingsPanel::Awake() {
    // On a first run the defaults, full volume and vibration on, are written out, so other readers
    // of these keys find a value too.
    if (!br::Settings::HasKey("Volume")) br::Settings::SetFloat("Volume", 1.0f);
    volumeValue = br::Settings::GetFloat("Volume", 1.0f);
    if (!br::Settings::HasKey("Vibration")) br::Settings::SetInt("Vibration", 1);
    const int v = br::Settings::GetInt("Vibration", 1);
    // Only a stored 1 means on; any other number reads as off.
    vibration = v == 1;
    br::Haptics::SetEnabled(v == 1);
    // The controls show the stored values from the start.
    if (soundSlider) soundSlider->SetValueWithoutNotify(volumeValue);
    if (vibrationToggle) vibrationToggle->SetIsOnWithoutNotify(vibration);
    if (greyModeToggle) greyModeToggle->SetIsOnWithoutNotify(br::Settings::GetInt("GreyMode", 0) == 1);
    // Subscribing after the controls are filled, and filling them without notice, keeps loading
    // from writing settings back or raising a volume change.
    if (soundSlider) soundSlider->onValueChanged.Subscribe(this, [this](float value) { SoundVolumeChange(value); });
    if (vibrationToggle) vibrationToggle->onValueChanged.Subscribe(this, [this](bool on) { VibrationToggleChange(on); });
    if (greyModeToggle) greyModeToggle->onValueChanged.Subscribe(this, [this](bool on) { GreyModeToggleChange(on); });
    // At game start both values are applied once more, so a listener that subscribed to
    // OnVolumeChange after this Awake still receives the stored volume.
    if (GameManager* gm = GameManager::Instance())
        gm->OnGameStart.Subscribe(this, [this] {
            SoundVolumeChange(volumeValue);
            VibrationToggleChange(vibration);
        });
    LayOutRows();
}

void SettingsPanel::Start() {
    // A scene that leaves the icon unset gets it by name; it may still be null, so opening and
    // closing test it.
    if (!settingIcon) settingIcon = scene()->Find("SettingsIcon");
}

// Stacks the active rows from the top down and fits the window's height to them. With rows 100
// high and a windowChrome of 80, three active rows sit at 0, -100 and -200 and the window becomes
// 380 high. Switching a row on or off later changes nothing until this runs again.
void SettingsPanel::LayOutRows() {
    if (!rows) return;
    float y = 0.0f;
    int count = 0;
    for (br::Transform* child : rows->transform()->children()) {
        if (!child->gameObject()->activeSelf()) continue;
        if (auto* rt = child->gameObject()->GetComponent<br::RectTransform>()) {
            // Anchored across the parent's top edge with the pivot at the row's own top, a width
            // delta of 0 means full width and a negative y moves the row down.
            rt->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
            rt->SetPivot({0.5f, 1.0f});
            rt->SetSizeDelta({0.0f, rowHeight});
            rt->SetAnchoredPosition({0.0f, y});
        }
        y -= rowHeight;
        ++count;
    }
    if (settingsPopUp)
        if (auto* window = settingsPopUp->GetComponent<br::RectTransform>())
            window->SetSizeDelta({window->sizeDelta().x, windowChrome + rowHeight * static_cast<float>(count)});
}

// The value is stored and cached before the event goes out, so a listener that reads either one
// sees the new volume.
void SettingsPanel::SoundVolumeChange(float value) {
    br::Settings::SetFloat("Volume", value);
    volumeValue = value;
    OnVolumeChange.Invoke(value);
}

void SettingsPanel::VibrationToggleChange(bool value) {
    vibration = value;
    br::Settings::SetInt("Vibration", value ? 1 : 0);
    br::Haptics::SetEnabled(vibration);
}

// Nothing is stored or cached here; without a level manager the change has no effect, and the next
// opening shows the stored state again.
void SettingsPanel::GreyModeToggleChange(bool value) {
    if (LevelManager* lm = LevelManager::Instance()) lm->GreyModeChange(value);
}

void SettingsPanel::OpenPanel() {
    Click();
    // If these two notify, their handlers only store and pass on the value already held.
    if (soundSlider) soundSlider->SetValue(volumeValue);
    if (vibrationToggle) vibrationToggle->SetIsOn(vibration);
    // Grey mode switched off reloads the scene: showing the stored state must not switch it.
    if (greyModeToggle) greyModeToggle->SetIsOnWithoutNotify(br::Settings::GetInt("GreyMode", 0) == 1);
    sequence_.Kill();
    // Paused game time runs at 0.001, so on it a 0.3 s animation would last 300 s; any scale below
    // 1 therefore switches the pop-up and the icon to real time.
    const bool unscaled = br::Time::timeScale < 1.0f;  // opened from the pause pop-up
    PopUp::Options options;
    options.unscaled = unscaled;
    auto seq = PopUp::Open(settingsPanel.Get(), settingsCanvasGroup.Get(),
                           settingsPopUp ? settingsPopUp->transform() : nullptr, PopUp::kFromBelow, animationTime, this,
                           options);
    // Joined rather than appended, so the icon turns while the pop-up moves instead of after it.
    if (settingIcon && settingIcon->activeInHierarchy())
        seq.Join(br::Tween::RotateBy(settingIcon->transform(), {0.0f, 0.0f, 90.0f}, animationTime)
                     .SetEase(br::Ease::InOutCirc)
                     .SetUnscaledTime(unscaled));
    sequence_ = seq;
    if (!open_) PopUp::Report("SettingsPanel", true);
    open_ = true;
}

// The guard also keeps a second call from turning the icon back twice.
void SettingsPanel::ClosePanel() {
    if (!open_) return;
    Click();
    sequence_.Kill(true);  // an opening still running ends where it was going (the icon's turn too)
    const bool unscaled = br::Time::timeScale < 1.0f;
    PopUp::Options options;
    options.unscaled = unscaled;
    auto seq = PopUp::Close(settingsPanel.Get(), settingsCanvasGroup.Get(),
                            settingsPopUp ? settingsPopUp->transform() : nullptr, animationTime, this, options);
    // The turn is relative, which is why the opening is completed first: cut off at 40 degrees,
    // the icon would end at -50 instead of 0.
    if (settingIcon && settingIcon->activeInHierarchy())
        seq.Join(br::Tween::RotateBy(settingIcon->transform(), {0.0f, 0.0f, -90.0f}, animationTime)
                     .SetEase(br::Ease::InOutCirc)
                     .SetUnscaledTime(unscaled));
    sequence_ = seq;
    open_ = false;
    PopUp::Report("SettingsPanel", false);
}
