/*
 * Builds one sample replay and checks that encoding it and reading it back, in memory or through a
 * file on disk, gives the same frames bit for bit. The other tests start from that sample too:
 * they cut it short, alter its bytes or change its version, and expect a refusal with a reason.
 * The sample is built afresh on each call with fixed values, so two calls can stand for the same
 * replay. The comparison helper holds frames to exact bits but allows the ghost points a small
 * distance.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "game/replay/ReplayFile.h"
#include "game/replay/ReplayRecorder.h"
#include "game/replay/Version.h"

namespace {

// A replay that uses every form the frames can take: repeats, frame times on and off the grid,
// small, large and off-grid pointer moves, keys, actions, a path and stored values of each type.
Replay Sample() {
    Replay r;
    // The current version is needed here: the version test first expects the unchanged sample to
    // be playable.
    r.version = kGameVersion;
    r.levelIndex = 14;
    r.levelTemplate = "Levels/Level_14";
    // The seed takes 48 bits, so a reader that kept 32 of them would fail the comparison.
    r.seed = 0xDEADBEEFCAFEull;
    r.time = 12.5;
    r.unscaledTime = 12.25;
    r.realtime = 13.0;
    r.fixedTime = 12.48;
    r.fixedAccumulator = 0.0133;
    r.frameCount = 777;
    // A large negative number, not far from the lower end of a signed 64-bit value, so both sign
    // and full width have to survive.
    r.wallClock = -8584000000000000000ll;
    r.targetFrameRate = 60;
    r.screen = {540, 960};
    r.settings = {{"LevelIndex", 14}, {"Volume", 0.5f}, {"LastClosedTime", std::string("123")}};
    ReplayFrame f;
    f.dt = 1.0f / 60.0f;
    for (int i = 0; i < 40; ++i) r.frames.push_back(f);  // a long repeat
    f.input.pressed = f.input.held = true;
    f.input.position = {270.0f, 240.0f};
    r.frames.push_back(f);
    f.input.pressed = false;
    for (int i = 0; i < 30; ++i) {
        // x moves by 0, 0.25, 0.5, 0.75 or 1 and y by 0, -0.5 or -1. At i = 0 and i = 15 both are
        // zero and the pointer rests. The 30 steps add up to +15 and -15, ending at (285, 225),
        // and since they are multiples of a quarter the float sums are exact.
        f.input.position += glm::vec2(0.25f * static_cast<float>(i % 5), -0.5f * static_cast<float>(i % 3));  // small steps
        r.frames.push_back(f);
    }
    f.input.position = {10.0f, 900.0f};  // a jump
    r.frames.push_back(f);
    // Neither 10.3 nor 900.1 has an exact binary form, so this position has to come back with its
    // rounded float bits intact.
    f.input.position = {10.3f, 900.1f};  // off the grid
    r.frames.push_back(f);
    // The frame stores the quantized time, so the round trip is compared with that value and not
    // with the raw 0.0171.
    f.dt = QuantizeFrameTime(0.0171f);  // a window's frame times
    f.input.position = {12.0f, 880.0f};
    r.frames.push_back(f);
    f.dt = QuantizeFrameTime(0.0163f);
    // The key's enum value picks the bit: a key numbered n sets bit n in both masks.
    f.input.keysDown = f.input.keysHeld = 1u << static_cast<int>(br::Key::Escape);
    r.frames.push_back(f);
    // Clears the held button and the key bits from the frame before, while dt keeps its last
    // value. The position is then set again so that the pointer stays where it was.
    f.input = {};
    f.input.released = true;
    f.input.position = {12.0f, 880.0f};
    r.frames.push_back(f);
    r.actions = {{0, "start", ""}, {0, "click", "PlayButton"}, {70, "restart", "x y"}};
    r.result = ReplayResult::Lost;
    // The index of the last frame, not the count: 40 + 1 + 30 + 5 single frames make 76, so this
    // is 75.
    r.endFrame = static_cast<uint32_t>(r.frames.size() - 1);
    r.finalHash = 0x0123456789abcdefull;
    r.timeLeft = 3.25f;
    r.ghost = {{0, 0.5f, 0, 0.75f}, {1.25f, 0.5f, -3.0f, 0.75f}, {-200.0f, 4.0f, 77.5f, 3.5f}};
    return r;
}

// The size checks are ASSERTs because the loops after them index both lists with one counter. In a
// helper like this, a failed ASSERT leaves the helper but not the test that called it.
void ExpectSame(const Replay& a, const Replay& b) {
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.levelIndex, b.levelIndex);
    EXPECT_EQ(a.levelTemplate, b.levelTemplate);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.fixedAccumulator, b.fixedAccumulator);
    EXPECT_EQ(a.frameCount, b.frameCount);
    EXPECT_EQ(a.wallClock, b.wallClock);
    EXPECT_EQ(a.targetFrameRate, b.targetFrameRate);
    ASSERT_EQ(a.settings.size(), b.settings.size());
    for (size_t i = 0; i < a.settings.size(); ++i) {
        EXPECT_EQ(a.settings[i].key, b.settings[i].key);
        EXPECT_EQ(a.settings[i].value, b.settings[i].value);
    }
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) {
        // Bit for bit: a replay that is merely close is a different run.
        EXPECT_EQ(std::bit_cast<uint32_t>(a.frames[i].dt), std::bit_cast<uint32_t>(b.frames[i].dt)) << "frame " << i;
        // A plain float comparison would take -0.0 for 0.0; comparing the bits tells them apart.
        EXPECT_EQ(std::bit_cast<uint32_t>(a.frames[i].input.position.x), std::bit_cast<uint32_t>(b.frames[i].input.position.x)) << "frame " << i;
        EXPECT_EQ(std::bit_cast<uint32_t>(a.frames[i].input.position.y), std::bit_cast<uint32_t>(b.frames[i].input.position.y)) << "frame " << i;
        EXPECT_EQ(a.frames[i], b.frames[i]) << "frame " << i;
    }
    EXPECT_EQ(a.actions, b.actions);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.endFrame, b.endFrame);
    EXPECT_EQ(a.finalHash, b.finalHash);
    EXPECT_EQ(a.timeLeft, b.timeLeft);
    ASSERT_EQ(a.ghost.size(), b.ghost.size());
    // Ghost points may differ by up to 1/64, about 0.0156, measured as the length of the
    // difference over all components.
    for (size_t i = 0; i < a.ghost.size(); ++i) EXPECT_NEAR(glm::length(a.ghost[i] - b.ghost[i]), 0.0f, 1.0f / 64.0f);
}

TEST(ReplayFileTest, EveryFrameFormRoundTripsExactly) {
    const Replay r = Sample();
    const std::string bytes = EncodeReplay(r);
    std::string error;
    auto back = ParseReplay(bytes, error);
    ASSERT_TRUE(back) << error;
    ExpectSame(r, *back);
    // Repeats and small steps keep it small: well under two bytes a frame here.
    EXPECT_LT(bytes.size(), 400u);
}

TEST(ReplayFileTest, SavedWholeAndReadBack) {
    // The process id keeps test processes running at the same time apart. Nothing here creates the
    // folder, so the write has to succeed without it being there beforehand.
    const auto file = std::filesystem::temp_directory_path() / ("replay-test-" + std::to_string(::getpid())) / "a.replay";
    std::string error;
    ASSERT_TRUE(WriteReplayFile(file, Sample(), error)) << error;
    // A finished write must leave no file with .part added to its name beside the real one.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
    auto back = ReadReplayFile(file, error);
    ASSERT_TRUE(back) << error;
    ExpectSame(Sample(), *back);
    std::filesystem::remove_all(file.parent_path());
}

// Every cut of a good file, and a table of damaged ones: each is refused with a reason, none crashes.
TEST(ReplayFileTest, DamagedFilesAreRefusedWithAReason) {
    const std::string good = EncodeReplay(Sample());
    std::string error;
    // n stops one short of the full size, so the longest cut lacks just the last byte and the
    // whole file is not among the cuts.
    for (size_t n = 0; n < good.size(); ++n) {
        // Cleared on each pass; otherwise the reason from an earlier cut would satisfy the check
        // for this one.
        error.clear();
        EXPECT_FALSE(ParseReplay(std::string_view(good).substr(0, n), error)) << "cut at " << n;
        EXPECT_FALSE(error.empty()) << "cut at " << n;
    }
    struct Case {
        const char* what;
        std::string bytes;
        const char* expect;
    };
    std::string flipped = good;
    flipped[8] = 7;  // the format number
    std::string huge(kMaxReplayBytes + 1, 'x');
    // With the first eight bytes of a good file, this case differs from plain garbage, and the
    // reason expected for it is its size, one byte over the limit.
    std::memcpy(huge.data(), good.data(), 8);
    const Case cases[] = {
        {"empty", "", "not a replay file"},
        {"garbage", "hello, this is not a replay at all", "not a replay file"},
        {"another format", flipped, "format 7"},
        {"stray bytes", good + "zz", "stray bytes"},
        {"too big", huge, "more than"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(ParseReplay(c.bytes, error)) << c.what;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.what << ": " << error;
    }
    // Bytes changed at random past the header: refused or read, never a crash or a hang.
    uint64_t x = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string bad = good;
        for (int k = 0; k < 3; ++k) {
            // Unsigned overflow wraps, so this is a plain generator modulo 2^64. With its fixed
            // start, each run of the test tries the same 2000 damaged files.
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            // The index runs from 8 to size - 1, leaving the first eight bytes alone: with 300
            // bytes the remainder is 0 to 291 and the index 8 to 299. The three picks may fall on
            // the same byte.
            bad[8 + (x >> 33) % (bad.size() - 8)] = static_cast<char>(x >> 20);
        }
        (void)ParseReplay(bad, error);
    }
}

TEST(ReplayFileTest, AnotherVersionIsNotPlayed) {
    Replay r = Sample();
    std::string error;
    // The sample passes before its version is changed, which ties the refusal below to the version
    // alone.
    EXPECT_TRUE(ReplayRecorder::CheckPlayable(r, error)) << error;
    r.version = "0.0.1";
    EXPECT_FALSE(ReplayRecorder::CheckPlayable(r, error));
    EXPECT_NE(error.find("version 0.0.1"), std::string::npos) << error;
    EXPECT_NE(error.find(kGameVersion), std::string::npos) << error;
}

}  // namespace
