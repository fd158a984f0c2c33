#pragma once
// Plays short sound effects by type: one entry per type with its clips, volume, a cap on voices
// at once and a least gap between starts; requests over the cap or inside the gap are dropped.
// Sounds play on a pool of audio sources on the main camera that grows when all are busy.
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "game/core/ManagerInterfaces.h"
#include "game/core/Singleton.h"
#include "game/core/Types.h"

struct SoundAndVolume {
    SoundType soundType = SoundType::Collect;
    float volume = 1.0f;
    std::vector<std::shared_ptr<br::AudioClip>> audioClips;
    int32_t maxClipCount = 1;
    int32_t currentClipCount = 0;
    double lastTime = 0.0;  // game time as the clock keeps it: past two minutes a float rounds by more than a gap's tolerance
    float deltaTime = 0.0f;
    bool pitchEnabled = false;
    static void Reflect(auto& r) {
        r("soundType", &SoundAndVolume::soundType);
        r("volume", &SoundAndVolume::volume);
        r("audioClips", &SoundAndVolume::audioClips);
        r("maxClipCount", &SoundAndVolume::maxClipCount);
        r("deltaTime", &SoundAndVolume::deltaTime);
        r("pitchEnabled", &SoundAndVolume::pitchEnabled);
    }
};

class SoundManager : public Singleton<SoundManager>, public SoundPlayer {
public:
    std::vector<SoundAndVolume> soundAndVolumes;
    br::Transform* cameraTransform = nullptr;
    std::vector<br::AudioSource*> audioSources;
    float globalVolume = 1.0f;

    void Start() override;
    void PlaySound(SoundType soundType) override;
    void VolumeChange(float volume) { globalVolume = volume; }
};
