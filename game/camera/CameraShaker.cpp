/*
 * Start gathers the noise channels once; ShakeCamera then writes its gains to them and schedules
 * StopShake, which writes zeros through the same SetGains.
 */
#include "game/camera/CameraShaker.h"

#include "engine/core/Log.h"
#include "engine/scene/Reflection.h"

// ShakeCamera schedules the stop by this name, so both strings must match.
BR_REGISTER_COMPONENT(CameraShaker) { t.Method("StopShake", &CameraShaker::StopShake); }

void CameraShaker::Start() {
    // Inactive views too (the black-hole view starts switched off): a shake moves every view.
    for (br::VirtualCamera* v : gameObject()->GetComponentsInChildren<br::VirtualCamera>(true)) {
        virtualCameras.emplace_back(v);
        br::NoiseChannel* n = v->noise();
        if (!n) br::Log::Warning("CameraShaker: virtual camera '", v->gameObject()->name(), "' has no noise channel");
        // Pushed even when null, so an index means the same camera in both lists.
        multiChannelPerlins.emplace_back(n);
    }
}

void CameraShaker::SetGains(float amplitudeGain, float frequencyGain) {
    for (auto& n : multiChannelPerlins) {
        if (!n) continue;
        n->amplitudeGain = amplitudeGain;
        n->frequencyGain = frequencyGain;
    }
}

void CameraShaker::ShakeCamera(float amplitudeGain, float frequencyGain, float duration) {
    // Gains are overwritten, not summed: 1.75 followed by 1.0 leaves 1.0.
    SetGains(amplitudeGain, frequencyGain);
    Invoke("StopShake", duration);
}

void CameraShaker::StopShake() { SetGains(0.0f, 0.0f); }
