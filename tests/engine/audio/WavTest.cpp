/*
 * Checks the WAV reader against files built in memory, then loading by name from a temporary
 * resource root. Wav describes a valid file by default, and a case changes just the fields it is
 * about, so a refusal can be traced to one cause. Good files are compared by format, length and
 * size, bad ones by a part of the reason given. The last test switches the process-wide resource
 * root, so it has to put the old one back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "tests/support/LogCapture.h"

namespace br::test {
namespace {

// Builds a WAV file byte by byte, so each case can break exactly one thing.
struct Wav {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    // Added to the correct block align, so any value but 0 makes the header contradict itself.
    int blockAlignDelta = 0;
    uint32_t dataBytes = 4410;  // 0.1 s of mono 16-bit at 22050 Hz
    int dataSizeDelta = 0;      // what the data header claims beyond what is there
    bool fmt = true, data = true;
    bool extensible = false;
    bool oddChunkFirst = false;  // a padded odd-sized chunk before fmt
    // Exactly four characters are copied from this and from wave, so a replacement must be at
    // least that long.
    const char* riff = "RIFF";
    const char* wave = "WAVE";

    // Lays out the RIFF header (12 bytes), the optional odd chunk, fmt and data, in that order.
    // The default file has 12 + 8 + 16 + 8 = 44 bytes before its samples. Numbers are copied as
    // they lie in memory, which matches WAV on a little-endian machine.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b;
        auto put = [&](const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
        auto u16 = [&](uint16_t v) { put(&v, 2); };
        auto u32 = [&](uint32_t v) { put(&v, 4); };
        put(riff, 4);
        u32(0);  // readers ignore the RIFF size, as we do
        put(wave, 4);
        if (oddChunkFirst) {
            put("LIST", 4);
            u32(3);
            put("abc\0", 4);  // 3 bytes and a pad byte
        }
        if (fmt) {
            put("fmt ", 4);
            // The extensible form adds a 2-byte size and the 22 bytes it announces to the basic
            // 16: 16 + 2 + 22 = 40.
            u32(extensible ? 40 : 16);
            // The extensible tag hides the real format, which then stands in the sub-format below;
            // a reader has to look there to tell PCM from float.
            u16(extensible ? 0xFFFE : format);
            u16(channels);
            u32(rate);
            u32(rate * channels * bits / 8);
            u16(static_cast<uint16_t>(channels * bits / 8 + blockAlignDelta));
            u16(bits);
            if (extensible) {
                u16(22);
                u16(bits);
                // Speaker mask: front centre for mono, front left and right otherwise.
                u32(channels == 1 ? 4 : 3);
                u16(format);  // sub-format GUID: its first two bytes are the format tag
                // The length is given because the bytes contain zeros, which would end a string
                // early.
                put("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
            }
        }
        if (data) {
            put("data", 4);
            u32(dataBytes + dataSizeDelta);
            // The pattern repeats only after 256 bytes, so samples that are shifted or swapped
            // show up in a comparison.
            for (uint32_t i = 0; i < dataBytes; ++i) b.push_back(static_cast<uint8_t>(i * 7));
        }
        return b;
    }
};

struct GoodCase {
    const char* what;
    Wav wav;
    int channels, bits;
    float seconds;
};

TEST(WavTest, ReadsPcm8And16MonoAndStereo) {
    const GoodCase cases[] = {
        {"mono 16", {}, 1, 16, 0.1f},
        {"stereo 16", {.channels = 2, .dataBytes = 8820}, 2, 16, 0.1f},
        {"mono 8", {.bits = 8}, 1, 8, 0.2f},
        {"stereo 8", {.channels = 2, .bits = 8}, 2, 8, 0.1f},
        {"extensible PCM", {.extensible = true}, 1, 16, 0.1f},
        {"padded odd chunk before fmt", {.oddChunkFirst = true}, 1, 16, 0.1f},
        {"torn last frame dropped", {.dataBytes = 4411}, 1, 16, 0.1f},
        {"44.1 kHz", {.rate = 44100, .dataBytes = 88200}, 1, 16, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto clip = AudioClip::FromWav(c.wav.Bytes(), "t", &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->bitsPerSample(), c.bits);
        // Length is bytes / (rate * channels * bytes per sample): 8820 / (22050 * 2 * 2) = 0.1 s
        // for the 16-bit stereo case.
        EXPECT_FLOAT_EQ(clip->length(), c.seconds);
        // The data must hold whole frames. The torn case has 4411 bytes, so 2205 frames remain and
        // 4410 bytes are kept.
        EXPECT_EQ(clip->data().size(), clip->frames() * c.channels * c.bits / 8);
    }
}

TEST(WavTest, SamplesArePassedThroughUntouched) {
    Wav w;
    w.dataBytes = 8;
    auto bytes = w.Bytes();
    // The reason is optional: a null pointer is accepted in its place.
    auto clip = AudioClip::FromWav(bytes, "t", nullptr);
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->frames(), 4u);
    // The data chunk is written last, so the samples are the final 8 bytes of the file.
    EXPECT_EQ(0, std::memcmp(clip->data().data(), bytes.data() + bytes.size() - 8, 8));
}

struct BadCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;  // a part of the reason
};

TEST(WavTest, RefusesWhatItCannotPlayWithAReason) {
    // Takes the bytes by value, so the caller's file stays whole. A cut at 24 leaves the RIFF
    // header, the fmt chunk's header and 4 of its 16 bytes.
    auto cut = [](std::vector<uint8_t> b, size_t n) {
        b.resize(n);
        return b;
    };
    // Some cases break two rules, and the expected reason fixes the order of the checks: 32-bit
    // float must be refused as not PCM, before its bit depth is looked at. The 24-bit case has
    // 6615 bytes, a whole 2205 frames, so its size is not at fault.
    const BadCase cases[] = {
        {"empty", {}, "not a RIFF file"},
        {"not RIFF", Wav{.riff = "RIFX"}.Bytes(), "not a RIFF file"},
        {"not WAVE", Wav{.wave = "AVI "}.Bytes(), "not WAVE"},
        {"no fmt", Wav{.fmt = false}.Bytes(), "no fmt chunk"},
        {"no data", Wav{.data = false}.Bytes(), "no data chunk"},
        {"float samples", Wav{.format = 3, .bits = 32}.Bytes(), "not PCM"},
        {"extensible float", Wav{.format = 3, .bits = 32, .extensible = true}.Bytes(), "not PCM"},
        {"compressed", Wav{.format = 2, .bits = 4}.Bytes(), "not PCM"},
        {"24-bit", Wav{.bits = 24, .dataBytes = 6615}.Bytes(), "24 bits per sample"},
        {"three channels", Wav{.channels = 3}.Bytes(), "3 channels"},
        {"no channels", Wav{.channels = 0}.Bytes(), "0 channels"},
        {"zero rate", Wav{.rate = 0}.Bytes(), "sample rate 0"},
        {"block align", Wav{.blockAlignDelta = 2}.Bytes(), "block align"},
        {"data past the end", Wav{.dataSizeDelta = 100}.Bytes(), "runs past the end"},
        {"fmt cut short", cut(Wav{}.Bytes(), 24), "fmt chunk runs past the end"},
        {"empty data", Wav{.dataBytes = 0}.Bytes(), "no samples"},
        {"one byte of 16-bit data", Wav{.dataBytes = 1}.Bytes(), "no samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(AudioClip::FromWav(c.bytes, "t", &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Loading by name: one log line for a file we do not read, and clips found under the current root.
TEST(WavTest, LoadClipLogsOneLineForABadFile) {
    // Kept to be restored below, since later tests in this process load from the same root.
    const std::filesystem::path oldRoot = Resources::Root();
    const auto root = std::filesystem::temp_directory_path() / ("blockroll-wav-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Sounds");
    auto write = [&](const char* file, const Wav& w) {
        auto b = w.Bytes();
        std::ofstream(root / "Sounds" / file, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    };
    write("Float.wav", Wav{.format = 3, .bits = 32});
    write("Good.wav", Wav{});
    Resources::SetRoot(root);
    LogCapture log;
    std::vector<std::string>& lines = log.lines;

    // No error string is passed, so the reason has to arrive in the log, along with the clip's
    // name.
    EXPECT_FALSE(LoadClip("Sounds/Float"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Sounds/Float"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("not PCM"), std::string::npos) << lines[0];
    // A name may carry the extension; the line below loads the same file without it.
    auto good = LoadClip("Sounds/Good.wav");
    ASSERT_TRUE(good);
    EXPECT_FLOAT_EQ(good->length(), 0.1f);
    EXPECT_EQ(LoadClip("Sounds/Good"), LoadClip("Sounds/Good")) << "loaded once, shared";

    Resources::SetRoot(oldRoot);
    // Drops the line from the float file, so the count below covers just the failed load that
    // follows.
    lines.clear();
    // Good.wav was loaded a moment ago under the other root; handing it out here would mean clips
    // are remembered by name alone.
    EXPECT_FALSE(LoadClip("Sounds/Good")) << "another root, another set of clips";
    EXPECT_EQ(lines.size(), 1u);
    log.Stop();
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace br::test
