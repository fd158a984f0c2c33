#pragma once
// The player's volume setting as the sounds see it: its stored value and its changes. The settings
// pop-up (game/menus/SettingsPanel) implements it and provides it through `Service`
// (game/core/Services.h), so game/audio includes nothing from game/menus.
//
//   // given: float& globalVolume
//   #include "game/core/Services.h"
//   if (VolumeSetting* setting = Service<VolumeSetting>::Instance()) globalVolume = setting->Volume();
#include "engine/core/Event.h"

class VolumeSetting {
public:
    virtual float Volume() const = 0;
    virtual br::Event<float>& VolumeChanged() = 0;

protected:
    ~VolumeSetting() = default;
};
