/*
 * Owns the OpenAL device and context and the buffers and voices made on them, handing those to
 * sources as plain numbers where 0 means silence. Nothing opens until EnsureDevice runs; until
 * then, or if opening failed, BufferFor and NewVoice return 0. A playing source is listed through
 * Track, and OnPhase syncs it twice a frame until it is untracked. The engine's id tells its
 * numbers from those of an earlier engine.
 */
#include "engine/audio/AudioEngine.h"

#include <filesystem>

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"

namespace br {
namespace {
// Unset, empty and "0" leave the sound on; any other value turns it off, even "false".
bool SilentAsked() {
    const char* v = std::getenv("BLOCKROLL_NO_AUDIO");
    return v && *v && std::strcmp(v, "0") != 0;
}

ALenum FormatOf(const AudioClip& clip) {
    if (clip.channels() == 1) return clip.bitsPerSample() == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return clip.bitsPerSample() == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}
}  // namespace

// Ids start at 1, so the 0 that clips and sources hold as owner at first matches no engine.
AudioEngine::AudioEngine() : id_(++nextId_) { current_ = this; }

AudioEngine::~AudioEngine() {
    // Sources that outlive us (none in the frame loop: scenes unload first) fall back to silence.
    for (AudioSource* s : tracked_) s->tracked_ = false;
    tracked_.clear();
    Close();
    if (current_ == this) current_ = nullptr;
}

bool AudioEngine::EnsureDevice() {
    if (tried_) return device_ != nullptr;
    // Set before the attempt, so a failure is final for this engine and is logged once, not on
    // each Play.
    tried_ = true;
    if (SilentAsked()) {
        Log::Warning("audio: sound turned off (BLOCKROLL_NO_AUDIO); the game goes on silent");
        return false;
    }
    // OpenAL's own complaints about missing hardware would add lines to ours.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // With no sound card at all, ALSA prints its own errors while OpenAL probes it: skip it then.
    std::error_code ec;
    // The last argument, 0, keeps a value the user has set.
    if (!std::filesystem::exists("/dev/snd", ec)) setenv("ALSOFT_DRIVERS", "pulse,pipewire,jack,oss", 0);
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        Log::Warning("audio: no sound device could be opened; the game goes on silent");
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        Log::Warning("audio: the sound device opened but gave no context; the game goes on silent");
        return false;
    }
    device_ = device;
    context_ = context;
    alGetError();
    return true;
}

// Voices go first because OpenAL will not delete a buffer still attached to one, and the context
// must stop being current before it is destroyed. tried_ stays set, so the device is not opened
// again.
void AudioEngine::Close() {
    if (!device_) return;
    for (uint32_t v : voices_) {
        alSourceStop(v);
        alSourcei(v, AL_BUFFER, 0);
    }
    if (!voices_.empty()) alDeleteSources(static_cast<ALsizei>(voices_.size()), voices_.data());
    if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
    voices_.clear();
    buffers_.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
    context_ = nullptr;
    device_ = nullptr;
}

void AudioEngine::OnPhase(FramePhase phase) {
    // Game code changes sources after the clock moved in a frame, tests between frames: syncing
    // at both ends of the frame catches every change before any more time has passed.
    if (phase != FramePhase::Input && phase != FramePhase::EndOfFrame) return;
    // Sync may untrack: walk a copy.
    const std::vector<AudioSource*> sources = tracked_;
    for (AudioSource* s : sources) s->Sync();
}

uint32_t AudioEngine::BufferFor(const AudioClip& clip) {
    if (!device_) return 0;
    // A clip can outlive the engine that filled its buffer_; the number then means nothing here,
    // and the owner check forces a fresh upload.
    if (clip.buffer_ != 0 && clip.bufferOwner_ == id_) return clip.buffer_;
    ALuint buffer = 0;
    // Drops any older error, so the checks below report on these calls alone.
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(buffer, FormatOf(clip), clip.data().data(), static_cast<ALsizei>(clip.data().size()),
                 clip.sampleRate());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        Log::Error("audio: the device refused the samples of clip '", clip.name(), "'");
        return 0;
    }
    buffers_.push_back(buffer);
    clip.buffer_ = buffer;
    clip.bufferOwner_ = id_;
    return buffer;
}

// Ignores numbers not made here. The buffer must be off every voice by now, which
// AudioSource::StopVoice sees to before it lets go of its clip.
void AudioEngine::ReleaseBuffer(uint32_t buffer) {
    auto it = std::find(buffers_.begin(), buffers_.end(), buffer);
    if (it == buffers_.end() || !device_) return;
    alDeleteBuffers(1, &buffer);
    buffers_.erase(it);
}

uint32_t AudioEngine::NewVoice() {
    if (!device_) return 0;
    ALuint voice = 0;
    alGetError();
    alGenSources(1, &voice);
    if (alGetError() != AL_NO_ERROR) {
        if (!voicesExhaustedLogged_)
            Log::Warning("audio: the device has no more voices; further sources play silent");
        voicesExhaustedLogged_ = true;
        return 0;
    }
    // Flat sound: every source sits on the listener.
    alSourcei(voice, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(voice, AL_POSITION, 0.0f, 0.0f, 0.0f);
    voices_.push_back(voice);
    return voice;
}

void AudioEngine::DeleteVoice(uint32_t voice) {
    // The voice is looked up first, so a second delete of the same number does nothing.
    auto it = std::find(voices_.begin(), voices_.end(), voice);
    if (it == voices_.end() || !device_) return;
    alSourceStop(voice);
    alSourcei(voice, AL_BUFFER, 0);
    alDeleteSources(1, &voice);
    voices_.erase(it);
}

void AudioEngine::Track(AudioSource* source) {
    if (std::find(tracked_.begin(), tracked_.end(), source) == tracked_.end()) tracked_.push_back(source);
}

void AudioEngine::Untrack(AudioSource* source) {
    tracked_.erase(std::remove(tracked_.begin(), tracked_.end(), source), tracked_.end());
}

}  // namespace br
