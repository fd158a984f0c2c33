#pragma once
// Sound clips: PCM samples read from WAV files (8- or 16-bit, mono or stereo), with their length.
// Clips are loaded by resource name and shared; the sound device's copy of the samples is made
// on first play, so clips load the same with or without a device.
//
//   std::shared_ptr<AudioClip> clip = LoadClip("Sounds/Collect");   // assets/Resources/Sounds/Collect.wav
//   float seconds = clip->length();
//
// In scene files a clip field is the resource name: "clip": "Sounds/Collect" (null for none).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Reflection.h"

namespace br {

class AudioClip {
public:
    // Reads a WAV file's bytes. Null, with `error` set to the reason, for anything but 8- or
    // 16-bit PCM with one or two channels.
    [[nodiscard]] static std::shared_ptr<AudioClip> FromWav(std::span<const uint8_t> bytes, std::string name, std::string* error);
    // A clip made in code (tests, generated sounds): interleaved 16-bit samples.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<int16_t> samples, int channels,
                                                  int sampleRate);

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;
    ~AudioClip();

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    int bitsPerSample() const { return bits_; }
    size_t frames() const { return frames_; }
    // Seconds at pitch 1.
    float length() const { return static_cast<float>(static_cast<double>(frames_) / sampleRate_); }
    // Interleaved samples in native byte order: unsigned bytes for 8 bits, int16 for 16 bits.
    const std::vector<uint8_t>& data() const { return data_; }

private:
    friend class AudioEngine;
    AudioClip() = default;

    std::string name_;
    int channels_ = 1;
    int sampleRate_ = 44100;
    int bits_ = 16;
    size_t frames_ = 0;
    std::vector<uint8_t> data_;
    // The device's buffer for these samples, and which audio engine made it.
    mutable uint32_t buffer_ = 0;
    mutable uint64_t bufferOwner_ = 0;
};

// Loads "name" from the resources (the name with ".wav" added, or as given when it already ends
// in ".wav"), once: later calls share the clip. Null when the name is refused, there is no such
// file or the file is not a clip we read; with `error` null that is logged in one line, else the
// reason is written to `error` and nothing is logged.
[[nodiscard]] std::shared_ptr<AudioClip> LoadClip(std::string_view name, std::string* error = nullptr);
void ClearClipCache();

// Clip fields in scene and template files: the clip's resource name.
template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
    static bool Read(const json& j, std::shared_ptr<AudioClip>& clip, LoadContext& ctx);
    static json Write(const std::shared_ptr<AudioClip>& clip) { return clip ? json(clip->name()) : json(nullptr); }
};

}  // namespace br
