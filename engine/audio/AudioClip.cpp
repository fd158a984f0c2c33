/*
 * Turns WAV files or ready-made 16-bit samples into clips and shares the loaded ones through one
 * process-wide cache. A load by name passes the name check, then the cache, then the file lookup,
 * and the bytes end in the WAV parser; the JSON codec takes the same road. Failure travels as a
 * null clip with a message, which each layer extends with what it knows. The cache has no lock, so
 * loading and clearing must not overlap between threads.
 */
#include "engine/audio/AudioClip.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace br {
namespace {

// Built byte by byte, so neither the pointer's alignment nor the host's byte order matters: 0x44
// 0xAC gives 0xAC44, or 44100.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// Compares exactly four bytes, so the caller must have four to read and "fmt " needs its trailing
// space.
bool Tag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

std::shared_ptr<AudioClip> Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
}

std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> cache;
    return cache;
}

// The size test comes first because the subtraction would wrap for a string shorter than the
// ending.
bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// A buffer number means something only to the engine that made it. If that engine is gone or
// another has taken its place, the ids differ and nothing is released.
AudioClip::~AudioClip() {
    if (buffer_ == 0) return;
    if (AudioEngine* audio = AudioEngine::Current(); audio && audio->id() == bufferOwner_) audio->ReleaseBuffer(buffer_);
}

// Collects the format and the data position first and checks them after the walk, since either
// chunk may come first. The samples are copied, so the bytes need not outlive the call.
std::shared_ptr<AudioClip> AudioClip::FromWav(std::span<const uint8_t> bytes, std::string name, std::string* error) {
    const uint8_t* b = bytes.data();
    const size_t n = bytes.size();
    if (n < 12 || !Tag(b, "RIFF")) return Fail(error, "not a RIFF file");
    if (!Tag(b + 8, "WAVE")) return Fail(error, "a RIFF file but not WAVE");

    bool haveFmt = false;
    uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // Chunks in any order; unknown ones (LIST, fact, cue) are skipped.
    for (size_t pos = 12; pos + 8 <= n;) {
        const uint8_t* chunk = b + pos;
        const size_t size = U32(chunk + 4);
        const size_t body = pos + 8;
        // The loop condition keeps body within n, so this subtraction cannot wrap, whereas body +
        // size could where size_t has 32 bits.
        if (size > n - body) {
            if (Tag(chunk, "data")) return Fail(error, "data chunk runs past the end of the file");
            if (Tag(chunk, "fmt ")) return Fail(error, "fmt chunk runs past the end of the file");
            break;  // a cut-off trailing chunk of no interest
        }
        if (Tag(chunk, "fmt ")) {
            if (size < 16) return Fail(error, "fmt chunk too short");
            const uint8_t* f = b + body;
            format = U16(f);
            channels = U16(f + 2);
            rate = U32(f + 4);
            blockAlign = U16(f + 12);
            bits = U16(f + 14);
            // The extensible header carries the real format in its sub-format GUID.
            if (format == kFormatExtensible && size >= 40) format = U16(f + 24);
            haveFmt = true;
        } else if (Tag(chunk, "data") && !data) {
            // Points at the first data chunk; later ones are passed over.
            data = b + body;
            dataSize = size;
        }
        // A 5-byte chunk at 12 has its body at 20 and the next header at 26.
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFmt) return Fail(error, "no fmt chunk");
    // An extensible header shorter than 40 bytes still holds 0xFFFE here and is refused too.
    if (format != kFormatPcm)
        return Fail(error, "sample format " + std::to_string(format) + " is not PCM (only 8- and 16-bit PCM is read)");
    if (bits != 8 && bits != 16)
        return Fail(error, std::to_string(bits) + " bits per sample (only 8 and 16 are read)");
    if (channels != 1 && channels != 2)
        return Fail(error, std::to_string(channels) + " channels (only mono and stereo are read)");
    if (rate < 1000 || rate > 192000) return Fail(error, "sample rate " + std::to_string(rate) + " out of range");
    // The checks above leave only 1, 2 or 4 bytes, so the division below never meets zero.
    const size_t frameBytes = static_cast<size_t>(channels) * bits / 8;
    if (blockAlign != frameBytes)
        return Fail(error, "block align " + std::to_string(blockAlign) + " does not match " + std::to_string(channels) +
                               " channels of " + std::to_string(bits) + " bits");
    if (!data) return Fail(error, "no data chunk");
    const size_t frames = dataSize / frameBytes;  // a torn last frame is dropped
    if (frames == 0) return Fail(error, "no samples");

    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->channels_ = channels;
    clip->sampleRate_ = static_cast<int>(rate);
    clip->bits_ = bits;
    clip->frames_ = frames;
    clip->data_.assign(data, data + frames * frameBytes);
    // WAV stores 16-bit samples low byte first, while a clip holds them in host order; 8-bit
    // samples need no swap.
    if constexpr (std::endian::native == std::endian::big) {
        if (bits == 16)
            for (size_t i = 0; i + 1 < clip->data_.size(); i += 2) std::swap(clip->data_[i], clip->data_[i + 1]);
    }
    return clip;
}

// Samples count every channel, so 88200 values in stereo make 44100 frames. An empty list or a
// half-filled last frame breaks the precondition.
std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<int16_t> samples, int channels,
                                                  int sampleRate) {
    BR_ASSERT(channels == 1 || channels == 2, "a clip has one or two channels");
    BR_ASSERT(sampleRate > 0 && samples.size() % channels == 0 && !samples.empty(), "bad samples for clip ", name);
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->channels_ = channels;
    clip->sampleRate_ = sampleRate;
    clip->bits_ = 16;
    clip->frames_ = samples.size() / static_cast<size_t>(channels);
    clip->data_.resize(samples.size() * sizeof(int16_t));
    std::memcpy(clip->data_.data(), samples.data(), clip->data_.size());
    return clip;
}

// A failure goes either to the caller's string or to the log, never both, and is not cached, so a
// later call tries the file again.
std::shared_ptr<AudioClip> LoadClip(std::string_view name, std::string* error) {
    std::string why;
    auto fail = [&]() -> std::shared_ptr<AudioClip> {
        if (error) *error = why;
        else Log::Error(why);
        return nullptr;
    };
    if (std::string refused = Resources::CheckName(name); !refused.empty()) {
        why = "sound clip name refused (" + refused + "): '" + std::string(name.substr(0, 200)) + "'";
        return fail();
    }
    // "Sounds/Collect" and "Sounds/Collect.wav" therefore share one cache entry, and the clip
    // keeps the name that loaded it first.
    const std::string file = EndsWith(name, ".wav") ? std::string(name) : std::string(name) + ".wav";
    // Keyed by where the file would be, so a moved resource root never hands out an old clip.
    const std::string key = (Resources::Root() / file).string();
    if (auto it = Cache().find(key); it != Cache().end()) return it->second;

    auto path = Resources::Locate(file);
    if (!path) {
        why = "no sound clip '" + std::string(name) + "' (" + file + " under " + Resources::Root().string() + ")";
        return fail();
    }
    std::ifstream in(*path, std::ios::binary);
    // The extra parentheses round the first iterator stop the line from being read as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without end-of-file, and is caught
    // here.
    if (!in.good() && !in.eof()) {
        why = "sound clip '" + std::string(name) + "': cannot read " + path->string();
        return fail();
    }
    std::string parseError;
    auto clip = AudioClip::FromWav(bytes, std::string(name), &parseError);
    if (!clip) {
        why = "sound clip '" + std::string(name) + "' not loaded: " + path->string() + ": " + parseError;
        return fail();
    }
    Cache().emplace(key, clip);
    return clip;
}

// Drops only the cache's share: clips held elsewhere live on, and the next load of the same name
// makes a separate clip.
void ClearClipCache() { Cache().clear(); }

// Null is a valid value meaning no clip. Passing an error string keeps a failed load out of the
// log and hands its message to the context; the field is then left null.
bool FieldCodec<std::shared_ptr<AudioClip>>::Read(const json& j, std::shared_ptr<AudioClip>& clip, LoadContext& ctx) {
    if (j.is_null()) {
        clip = nullptr;
        return true;
    }
    if (!j.is_string()) return ctx.Fail("expected a sound clip name (\"Sounds/Collect\") or null");
    std::string error;
    clip = LoadClip(j.get<std::string>(), &error);
    if (!clip) return ctx.Fail(error);
    return true;
}

}  // namespace br
