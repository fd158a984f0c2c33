#pragma once
// The sound device: an OpenAL device and context, opened on first use (the first clip played).
// Where no device opens (no sound card, a build machine) the engine goes silent: sources keep
// their clocks and report playing and stopping as they would with sound, and one log line says
// so. BLOCKROLL_NO_AUDIO=1 in the environment asks for the silent path on purpose; OpenAL's own
// ALSOFT_DRIVERS=null gives a real device that plays into nothing.
//
//   AudioEngine& audio = AudioEngine::Get();
//   if (audio.silent()) Log::Info("no sound");   // known only after the first use
#include <cstdint>
#include <vector>

#include "engine/runtime/Engine.h"

namespace br {

class AudioClip;
class AudioSource;

class AudioEngine : public Module {
public:
    AudioEngine();
    ~AudioEngine() override;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    static AudioEngine& Get() { return Engine::Get().GetModule<AudioEngine>(); }
    // The live audio engine, if the frame loop has one (clips and sources outlive it at exit).
    static AudioEngine* Current() { return current_; }

    // Opens the device once; true while it is open, false in silent mode.
    bool EnsureDevice();
    bool deviceOpen() const { return device_ != nullptr; }
    bool silent() const { return tried_ && !device_; }
    uint64_t id() const { return id_; }

    // Ends voices whose clip ran out and passes changed volume, pitch and loop to the device,
    // before the clock moves and after the frame's game code.
    void OnPhase(FramePhase phase) override;

    // For AudioSource and AudioClip.
    uint32_t BufferFor(const AudioClip& clip);  // 0 in silent mode
    void ReleaseBuffer(uint32_t buffer);
    uint32_t NewVoice();  // 0 in silent mode or when the device has no voices left
    void DeleteVoice(uint32_t voice);
    void Track(AudioSource* source);
    void Untrack(AudioSource* source);
    size_t trackedCount() const { return tracked_.size(); }

private:
    void Close();

    static inline AudioEngine* current_ = nullptr;
    static inline uint64_t nextId_ = 0;
    uint64_t id_;
    bool tried_ = false;
    bool voicesExhaustedLogged_ = false;
    void* device_ = nullptr;   // ALCdevice*, kept out of this header
    void* context_ = nullptr;  // ALCcontext*
    std::vector<uint32_t> buffers_;
    std::vector<uint32_t> voices_;
    std::vector<AudioSource*> tracked_;  // sources with a clip started
};

}  // namespace br
