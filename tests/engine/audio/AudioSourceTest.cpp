/*
 * Checks that audio sources keep the same timing with and without a sound device, and that the
 * game's own sound files are fit to play. The fixture picks the device through environment
 * variables before the engine starts, then puts one source with a half-second tone in the scene.
 * The cases step the engine in frames of 1/60 s and compare what the source reports with what
 * OpenAL says of its voice, which exists just in the runs with a device. Warnings are captured
 * from the end of the engine's setup, so cases can count log lines exactly.
 */
#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/scene/Template.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

namespace br::test {
namespace {

enum class Device { NullDriver, None };

// A mono sine of about 421 Hz at 44100 Hz, with a peak of 8000. The length is rounded and not cut,
// so a product just under a whole number does not lose a sample: 0.5 s gives 22050.
std::shared_ptr<AudioClip> Tone(float seconds, int rate = 44100) {
    std::vector<int16_t> s(static_cast<size_t>(std::lround(seconds * rate)));
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(8000 * std::sin(0.06 * static_cast<double>(i)));
    return AudioClip::FromSamples("tone", std::move(s), 1, rate);
}

// Runs each case twice: on OpenAL's null driver (a real device that plays into nothing) and with
// no device at all. Sources must report the same busy and free times either way.
class AudioSourceTest : public EngineFixture, public ::testing::WithParamInterface<Device> {
protected:
    void SetUp() override {
        // Read by OpenAL when it first opens a device, and by us on every open.
        setenv("ALSOFT_DRIVERS", "null", 1);
        // Both branches set the state explicitly, so a variable inherited from the shell cannot
        // turn a device run into a silent one.
        if (GetParam() == Device::None) setenv("BLOCKROLL_NO_AUDIO", "1", 1);
        else unsetenv("BLOCKROLL_NO_AUDIO");
        EngineFixture::SetUp();
        // Starts after the engine's setup, so warnings from that setup do not count in the cases
        // that expect an exact number of lines.
        log_.emplace(LogLevel::Warning);
        go = scene().CreateGameObject("Speaker");
        src = go->AddComponent<AudioSource>();
        src->clip = Tone(0.5f);
    }
    void TearDown() override {
        // The engine goes down first, while the capture and the device choice are still in place.
        EngineFixture::TearDown();
        log_.reset();
        unsetenv("BLOCKROLL_NO_AUDIO");
    }
    bool real() const { return GetParam() == Device::NullDriver; }
    // The state starts at 0, which is no OpenAL source state. A query that fails leaves it so, and
    // the result then matches neither AL_PLAYING nor AL_STOPPED.
    ALint VoiceState(const AudioSource& s) const {
        ALint state = 0;
        alGetSourcei(s.voice(), AL_SOURCE_STATE, &state);
        return state;
    }
    // Frames until the source frees, counting the frame that frees it.
    int FramesUntilFree(AudioSource& s, int limit = 600) {
        // Counts from 1 because the step comes before the check: a 0.5 s clip at pitch 1 gives 30.
        // A source still busy after the limit (600 frames, 10 s) gives -1, which no expected count
        // equals.
        for (int i = 1; i <= limit; ++i) {
            step();
            if (!s.isPlaying()) return i;
        }
        return -1;
    }

    std::optional<LogCapture> log_;
    std::vector<std::string>& lines() { return log_->lines; }
    GameObject* go = nullptr;
    AudioSource* src = nullptr;

private:
};

TEST_P(AudioSourceTest, BusyForTheClipLengthThenFree) {
    EXPECT_FALSE(src->isPlaying());
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    AudioEngine& audio = AudioEngine::Get();
    EXPECT_EQ(audio.deviceOpen(), real());
    // A missing device is a mode of its own and not an error: Play still makes the source busy,
    // and just the voice is absent.
    EXPECT_EQ(audio.silent(), !real());
    if (real()) {
        ASSERT_NE(src->voice(), 0u);
        EXPECT_EQ(VoiceState(*src), AL_PLAYING);
    } else {
        EXPECT_EQ(src->voice(), 0u);
    }
    step(29);  // 0.483 s
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 29.0f / 60.0f, 1e-4f);
    step();  // 0.5 s: the clip has run out on this frame
    EXPECT_FALSE(src->isPlaying());
    // Running out resets the clock to 0 instead of leaving it at the clip's length.
    EXPECT_EQ(src->time(), 0.0f);
    if (real()) {
        EXPECT_EQ(VoiceState(*src), AL_STOPPED);
    }
    // A finished source must also leave the engine's list without a call to Stop.
    EXPECT_EQ(audio.trackedCount(), 0u);

    // Free again: a second play runs the whole clip once more.
    src->Play();
    EXPECT_EQ(FramesUntilFree(*src), 30);
}

TEST_P(AudioSourceTest, NoDeviceSaysSoInOneLineAndNothingElse) {
    auto* other = scene().CreateGameObject("Other")->AddComponent<AudioSource>();
    other->clip = Tone(0.2f);
    // Six Plays from two sources. Each round lasts 20 frames (0.33 s), so src is started again in
    // mid-clip while other, at 0.2 s, has already run out.
    for (int i = 0; i < 3; ++i) {
        src->Play();
        other->Play();
        step(20);
    }
    if (real()) {
        // The message is evaluated just when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(lines().empty()) << lines().front();
    } else {
        ASSERT_EQ(lines().size(), 1u);
        EXPECT_NE(lines()[0].find("silent"), std::string::npos) << lines()[0];
    }
}

TEST_P(AudioSourceTest, PitchSetsTheSpeed) {
    src->pitch = 2.0f;
    src->Play();
    // 0.5 s of clip at double speed lasts 0.25 s, which is 15 frames.
    EXPECT_EQ(FramesUntilFree(*src), 15);

    // A change while playing counts from where the clip is: 0.25 s at pitch 1, then 0.25 s at 0.5.
    src->pitch = 1.0f;
    src->Play();
    step(15);
    // Takes effect without a new Play, since the source reads its pitch as it advances.
    src->pitch = 0.5f;
    EXPECT_EQ(FramesUntilFree(*src), 30);
}

TEST_P(AudioSourceTest, LoopPlaysUntilStopped) {
    src->loop = true;
    src->Play();
    simulate(1.85f);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.35f, 1e-3f);  // three whole turns and a bit
    if (real()) {
        EXPECT_EQ(VoiceState(*src), AL_PLAYING);
    }
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    if (real()) {
        EXPECT_EQ(VoiceState(*src), AL_STOPPED);
    }

    // Turning the loop off lets the current turn finish.
    src->Play();
    step(12);  // 0.2 s into the clip
    src->loop = false;
    // 0.5 s less the 0.2 s already played leaves 0.3 s, or 18 frames.
    EXPECT_EQ(FramesUntilFree(*src), 18);
}

TEST_P(AudioSourceTest, ADisabledSourceIsSilent) {
    src->Play();
    step(5);
    src->SetEnabled(false);
    EXPECT_FALSE(src->isPlaying());
    if (real()) {
        EXPECT_EQ(VoiceState(*src), AL_STOPPED);
    }
    src->Play();
    EXPECT_FALSE(src->isPlaying()) << "Play on a disabled source does nothing";
    EXPECT_EQ(lines().size(), real() ? 1u : 2u);  // the ignored Play (and the silent notice)

    // Enabling plays again only with playOnAwake.
    src->SetEnabled(true);
    EXPECT_FALSE(src->isPlaying());
    src->SetEnabled(false);
    src->playOnAwake = true;
    src->SetEnabled(true);
    EXPECT_TRUE(src->isPlaying());
    // The source is playing at this point, so the check below sees a real stop.
    go->SetActive(false);
    EXPECT_FALSE(src->isPlaying()) << "deactivating the object disables its sources";
}

TEST_P(AudioSourceTest, SettingsReachTheVoice) {
    src->volume = 0.25f;
    src->Play();
    if (!real()) {
        EXPECT_EQ(src->voice(), 0u) << "no voice without a device";
        return;
    }
    ALfloat gain = 0, pitch = 0;
    // Read without a step in between: Play itself hands the volume to the voice.
    alGetSourcef(src->voice(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.25f);
    src->volume = 3.0f;  // clamped to full
    src->pitch = 1.5f;
    // Changes to the fields of a playing source reach the voice with the next frame, so the step
    // is needed before reading it back.
    step();
    alGetSourcef(src->voice(), AL_GAIN, &gain);
    alGetSourcef(src->voice(), AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(gain, 1.0f);
    EXPECT_FLOAT_EQ(pitch, 1.5f);
}

TEST_P(AudioSourceTest, ClipsAndSourcesOutliveAnEngine) {
    // This copy of the shared pointer keeps the clip alive when the old scene and its source are
    // gone.
    auto clip = src->clip;
    src->loop = true;
    src->Play();
    step();
    Engine::Reset();  // the device closes under a playing source and a cached buffer
    Engine::Get().NewEmptyScene("Again");
    auto* again = scene().CreateGameObject("Speaker")->AddComponent<AudioSource>();
    // The same clip as before, on purpose: its OpenAL buffer belonged to the closed device, so
    // playing it needs a fresh one.
    again->clip = clip;
    again->loop = true;
    again->Play();
    EXPECT_TRUE(again->isPlaying());
    if (real()) {
        EXPECT_EQ(VoiceState(*again), AL_PLAYING) << "the clip's samples went to the new device";
    }
    scene().Destroy(again->gameObject());
    step();
    EXPECT_EQ(AudioEngine::Get().trackedCount(), 0u);
}

TEST_P(AudioSourceTest, SceneFilesNameTheClip) {
    const char* text = R"({"name": "Jukebox", "components": [
        {"type": "AudioSource", "clip": "Sounds/Collect", "volume": 0.5, "playOnAwake": true}]})";
    std::string error;
    auto tpl = Template::Parse(text, "jukebox.json", error);
    ASSERT_TRUE(tpl) << error;
    GameObject* box = Instantiate(*tpl, scene(), {}, &error);
    ASSERT_TRUE(box) << error;
    auto* s = box->GetComponent<AudioSource>();
    ASSERT_TRUE(s && s->clip);
    EXPECT_EQ(s->clip->name(), "Sounds/Collect");
    EXPECT_EQ(s->clip, LoadClip("Sounds/Collect")) << "one clip, shared";
    EXPECT_FLOAT_EQ(s->volume, 0.5f);
    EXPECT_TRUE(s->isPlaying()) << "playOnAwake starts it as the object comes alive";
    EXPECT_EQ(FieldCodec<std::shared_ptr<AudioClip>>::Write(s->clip), "Sounds/Collect");

    // The values are pasted into the file as raw JSON, so the names carry their own quotes and the
    // 3 stays a number.
    const std::pair<const char*, const char*> bad[] = {
        {R"("Sounds/NoSuchSound")", "no sound clip 'Sounds/NoSuchSound'"},
        {R"("../Sounds/Collect")", "refused"},
        {"3", "expected a sound clip name"},
    };
    for (const auto& [value, why] : bad) {
        SCOPED_TRACE(value);
        const std::string t = std::string(R"({"components": [{"type": "AudioSource", "clip": )") + value + "}]}";
        error.clear();
        auto badTpl = Template::Parse(t, "bad.json", error);
        // A bad value may be refused while parsing or while instantiating. Either will do, as long
        // as the reason ends up in error.
        if (badTpl) {
            EXPECT_FALSE(Instantiate(*badTpl, scene(), {}, &error));
        }
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, AudioSourceTest, ::testing::Values(Device::NullDriver, Device::None),
                         [](const auto& info) { return info.param == Device::NullDriver ? "NullDriver" : "NoDevice"; });

// The game's own sounds: every one is there, short, not silent and not clipping.
TEST(ShippedSoundsTest, AllNineLoad) {
    for (const char* name : {"Collect", "Break", "Bounce", "Win", "Fail", "Pop", "LevelUp", "Click", "Cash"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto clip = LoadClip(std::string("Sounds/") + name, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->bitsPerSample(), 16);
        EXPECT_EQ(clip->sampleRate(), 44100);
        EXPECT_GE(clip->length(), 0.05f);
        EXPECT_LE(clip->length(), 1.2f);
        // The data is raw bytes. With one channel of 16 bits a frame is exactly one int16_t, so
        // frames() bounds the index.
        const auto* s = reinterpret_cast<const int16_t*>(clip->data().data());
        int peak = 0;
        for (size_t i = 0; i < clip->frames(); ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
        EXPECT_GT(peak, 8000);
        // Full scale is 32767, so this leaves some headroom above the loudest sample.
        EXPECT_LT(peak, 30000);
        EXPECT_LT(std::abs(static_cast<int>(s[0])), 200) << "starts from silence";
        EXPECT_LT(std::abs(static_cast<int>(s[clip->frames() - 1])), 200) << "ends in silence";
    }
}

}  // namespace
}  // namespace br::test
