#pragma once
// Plays one clip at a time. Sources are flat (no position): every sound is heard as is.
//
//   // given: GameObject* go
//   auto* src = go->AddComponent<AudioSource>();
//   src->clip = LoadClip("Sounds/Win");
//   src->volume = 0.8f;
//   src->Play();            // isPlaying() until the clip's length / pitch has passed
//
// Playing is timed on the frame clock (Time::unscaledTime: real frame time, not slowed by the
// time scale, as the sound itself is not), the same with a device and without one, so game
// logic never depends on the audio thread. A disabled source is silent: disabling stops it and
// Play on it does nothing. With playOnAwake the clip starts each time the source is enabled.
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace br {

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback speed: 2 plays an octave up in half the time
    bool loop = false;
    bool playOnAwake = false;

    ~AudioSource() override;

    void Play();
    void Stop();
    bool isPlaying() const;
    // Seconds into the clip (wrapped when looping); 0 when stopped.
    float time() const;
    // The device's voice, 0 without one (silent mode, or nothing played yet).
    uint32_t voice() const { return voice_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioEngine;
    double Position() const;  // clip seconds played since Play, unwrapped
    void Sync();              // pass changed settings to the voice; stop it once the clip ran out
    void StopVoice();

    bool playing_ = false;
    std::shared_ptr<AudioClip> playingClip_;  // held while the voice may still use its buffer
    double baseTime_ = 0.0;                   // clock when basePos_ was taken
    double basePos_ = 0.0;
    float activePitch_ = 1.0f;
    float activeVolume_ = 1.0f;
    bool activeLoop_ = false;
    uint32_t voice_ = 0;
    uint64_t voiceOwner_ = 0;  // which audio engine the voice belongs to
    bool tracked_ = false;
};

}  // namespace br
