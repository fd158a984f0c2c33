/*
 * Times a clip on the frame clock and lets the OpenAL voice merely follow, so playing and ending
 * come out the same without a device. Play copies the public fields into the active ones and has
 * the AudioEngine track the source. From then on the engine calls Sync, which passes changed
 * fields to the voice and calls Stop once the clip has run out. The voice is kept between plays
 * and used only while voiceOwner_ matches the live engine.
 */
#include "engine/audio/AudioSource.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"

namespace br {
namespace {
// The frame clock sources are timed on.
double Now() { return Time::unscaledTime; }
// Frame times are float sums: a clip that ends on a frame boundary counts as ended on it.
constexpr double kEndSlack = 1e-6;

float ClampVolume(float v) { return std::clamp(v, 0.0f, 1.0f); }
// The lower bound keeps the clock moving forward: at a pitch of 0 or less the clip would never
// reach its end.
float ClampPitch(float p) { return std::clamp(p, 0.01f, 10.0f); }
}  // namespace

BR_REGISTER_COMPONENT(AudioSource) {
    t.Field("clip", &AudioSource::clip);
    t.Field("volume", &AudioSource::volume);
    t.Field("pitch", &AudioSource::pitch);
    t.Field("loop", &AudioSource::loop);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Method("Play", &AudioSource::Play);
    t.Method("Stop", &AudioSource::Stop);
}

AudioSource::~AudioSource() {
    AudioEngine* audio = AudioEngine::Current();
    if (audio && tracked_) audio->Untrack(this);
    if (audio && voice_ != 0 && voiceOwner_ == audio->id()) audio->DeleteVoice(voice_);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning("audio: Play on the disabled source of '", gameObject()->name(), "' ignored");
        return;
    }
    // Comes before the clip check, so Play with the clip set to null still ends the old sound.
    Stop();
    if (!clip) {
        Log::Warning("audio: Play on the source of '", gameObject()->name(), "' without a clip ignored");
        return;
    }
    AudioEngine& audio = AudioEngine::Get();
    playing_ = true;
    playingClip_ = clip;
    baseTime_ = Now();
    basePos_ = 0.0;
    activePitch_ = ClampPitch(pitch);
    activeVolume_ = ClampVolume(volume);
    activeLoop_ = loop;
    tracked_ = true;
    audio.Track(this);

    if (!audio.EnsureDevice()) return;
    if (voice_ != 0 && voiceOwner_ != audio.id()) voice_ = 0;  // made by an engine since closed
    if (voice_ == 0) {
        voice_ = audio.NewVoice();
        voiceOwner_ = audio.id();
    }
    const uint32_t buffer = audio.BufferFor(*clip);
    if (voice_ == 0 || buffer == 0) return;  // this one plays silent; its clock still runs
    alSourcei(voice_, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(voice_, AL_GAIN, activeVolume_);
    alSourcef(voice_, AL_PITCH, activePitch_);
    alSourcei(voice_, AL_LOOPING, activeLoop_ ? AL_TRUE : AL_FALSE);
    alSourcePlay(voice_);
}

void AudioSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    StopVoice();
    if (tracked_)
        if (AudioEngine* audio = AudioEngine::Current()) audio->Untrack(this);
    tracked_ = false;
}

void AudioSource::StopVoice() {
    AudioEngine* audio = AudioEngine::Current();
    if (voice_ != 0 && audio && voiceOwner_ == audio->id() && audio->deviceOpen()) {
        alSourceStop(voice_);
        // Detached before playingClip_ is dropped, as that may be the last hold on the clip and
        // OpenAL will not delete a buffer in use.
        alSourcei(voice_, AL_BUFFER, 0);
    }
    playingClip_.reset();
}

double AudioSource::Position() const { return basePos_ + (Now() - baseTime_) * activePitch_; }

bool AudioSource::isPlaying() const {
    if (!playing_ || !playingClip_) return false;
    if (activeLoop_) return true;
    // With a 1 s clip, position 0.9999995 already counts as ended.
    return Position() + kEndSlack < playingClip_->length();
}

float AudioSource::time() const {
    if (!isPlaying()) return 0.0f;
    const double pos = Position();
    return static_cast<float>(activeLoop_ ? std::fmod(pos, static_cast<double>(playingClip_->length())) : pos);
}

void AudioSource::Sync() {
    if (!isPlaying()) {
        Stop();
        return;
    }
    const bool hasVoice = voice_ != 0 && AudioEngine::Current() && voiceOwner_ == AudioEngine::Current()->id() &&
                          AudioEngine::Current()->deviceOpen();
    // A change of speed or looping starts a new stretch of the clock from where the clip is now.
    const float p = ClampPitch(pitch);
    if (p != activePitch_ || loop != activeLoop_) {
        // Pitch 1 for 2 s, then pitch 2: the base becomes 2, and one second later the position is
        // 2 + 1 × 2 = 4. Without the new base it would be 3 × 2 = 6.
        double pos = Position();
        // Keeps the present pass only: a 3 s clip looped to 7 goes on from 1 when looping ends,
        // where 7 would count as run out at once.
        if (activeLoop_) pos = std::fmod(pos, static_cast<double>(playingClip_->length()));
        basePos_ = pos;
        baseTime_ = Now();
        activePitch_ = p;
        activeLoop_ = loop;
        if (hasVoice) {
            alSourcef(voice_, AL_PITCH, activePitch_);
            alSourcei(voice_, AL_LOOPING, activeLoop_ ? AL_TRUE : AL_FALSE);
        }
    }
    const float v = ClampVolume(volume);
    if (v != activeVolume_) {
        activeVolume_ = v;
        if (hasVoice) alSourcef(voice_, AL_GAIN, activeVolume_);
    }
}

}  // namespace br
