#pragma once
// Shakes every virtual camera of the rig for a moment: raises the gains of their noise channels
// and drops them back to 0 when the scheduled StopShake runs. A later shake does not cancel an
// earlier stop: the first stop ends all shaking.
//
//   CameraShaker::Instance()->ShakeCamera(1.75f, 1.5f, 0.3f);   // a bomb
#include <vector>

#include "engine/camera/NoiseChannel.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Handle.h"
#include "game/core/Singleton.h"

class CameraShaker : public Singleton<CameraShaker> {
public:
    std::vector<br::Ref<br::VirtualCamera>> virtualCameras;
    std::vector<br::Ref<br::NoiseChannel>> multiChannelPerlins;  // same order; empty for a camera without one

    void Start() override;
    void ShakeCamera(float amplitudeGain, float frequencyGain, float duration);
    void StopShake();

private:
    void SetGains(float amplitudeGain, float frequencyGain);
};
