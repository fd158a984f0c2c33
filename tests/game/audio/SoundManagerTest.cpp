#include <gtest/gtest.h>

#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

class SoundManagerTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        scene().CreateGameObject("GameManager")->AddComponent<GameManager>();
        camera = scene().CreateGameObject("Main Camera");
        camera->SetTag("MainCamera");
        for (int i = 0; i < 2; ++i) camera->AddComponent<AudioSource>()->SetEnabled(false);
        sounds = scene().CreateGameObject("Sound")->AddComponent<SoundManager>();
        for (SoundType t : {SoundType::Collect, SoundType::Win, SoundType::Click}) {
            SoundAndVolume e;
            e.soundType = t;
            e.volume = 0.5f;
            e.maxClipCount = 3;
            e.audioClips = {Clip(t == SoundType::Win ? 0.5f : 0.1f)};
            sounds->soundAndVolumes.push_back(e);
        }
        step();  // Start: finds the camera's sources
        ASSERT_EQ(sounds->audioSources.size(), 2u);
    }
    static std::shared_ptr<AudioClip> Clip(float seconds) {
        return AudioClip::FromSamples("tone", std::vector<int16_t>(static_cast<size_t>(seconds * 8000), 100), 1, 8000);
    }
    SoundAndVolume& Entry(SoundType t) {
        for (auto& e : sounds->soundAndVolumes)
            if (e.soundType == t) return e;
        throw std::runtime_error("no entry");
    }
    GameObject* camera = nullptr;
    SoundManager* sounds = nullptr;
};

TEST_F(SoundManagerTest, LastFreeSourceFirstThenThePoolGrows) {
    auto before = sounds->audioSources;
    sounds->PlaySound(SoundType::Collect);
    sounds->PlaySound(SoundType::Win);
    sounds->PlaySound(SoundType::Click);
    ASSERT_EQ(sounds->audioSources.size(), 3u) << "a third source is made on the camera";
    EXPECT_EQ(sounds->audioSources[2]->gameObject(), camera);
    EXPECT_EQ(before[1]->clip, Entry(SoundType::Collect).audioClips[0]) << "the last free source takes the first sound";
    EXPECT_EQ(before[0]->clip, Entry(SoundType::Win).audioClips[0]);
    for (auto* s : sounds->audioSources) {
        EXPECT_TRUE(s->enabled());
        EXPECT_FLOAT_EQ(s->pitch, 1.0f) << "pitch stays 1 without pitchEnabled";
    }
    simulate(0.2f);  // the short clips are released after their length in game time
    EXPECT_EQ(Entry(SoundType::Collect).currentClipCount, 0);
    EXPECT_FALSE(before[1]->enabled());
    EXPECT_TRUE(before[0]->enabled()) << "the longer clip still plays";
    simulate(0.4f);
    EXPECT_FALSE(before[0]->enabled());
}

TEST_F(SoundManagerTest, CapAndGap) {
    Entry(SoundType::Click).maxClipCount = 0;
    sounds->PlaySound(SoundType::Click);
    EXPECT_EQ(Entry(SoundType::Click).currentClipCount, 0) << "cap 0 never plays";

    auto& collect = Entry(SoundType::Collect);
    collect.deltaTime = 0.25f;
    collect.audioClips = {Clip(1.0f)};  // still playing when the next request comes
    simulate(0.5f);  // the gap counts from game time 0 too
    sounds->PlaySound(SoundType::Collect);
    sounds->PlaySound(SoundType::Collect);
    EXPECT_EQ(collect.currentClipCount, 1) << "the second request in the same frame falls in the gap";
    step(14);
    sounds->PlaySound(SoundType::Collect);
    EXPECT_EQ(collect.currentClipCount, 1);
    step(1);  // exactly 0.25 s after the first start
    sounds->PlaySound(SoundType::Collect);
    EXPECT_EQ(collect.currentClipCount, 2) << "a gap of exactly deltaTime passes";
}

// A gap of three frames (the collect sound's 0.05 s) passes after three frames whatever the
// clock reads: minutes into a session a float of it is too coarse to tell them from a frame less,
// so the frame a sound could play again (and what it draws from the random stream) moved with
// the time the scene had run before.
TEST_F(SoundManagerTest, TheGapIsTheSameFramesAtAnyClock) {
    auto& collect = Entry(SoundType::Collect);
    collect.deltaTime = 0.05f;
    collect.audioClips = {Clip(1.0f)};  // each play is still counted when the next request comes
    for (const double clock : {100.0 + 1.0 / 3, 300.1, 1000.0 + 1.0 / 3, 3600.0}) {
        SCOPED_TRACE(testing::Message() << "clock at " << clock << " s");
        Time::time = clock;
        sounds->PlaySound(SoundType::Collect);
        const int started = collect.currentClipCount;
        step(2);
        sounds->PlaySound(SoundType::Collect);
        EXPECT_EQ(collect.currentClipCount, started) << "a frame short of the gap";
        step(1);
        sounds->PlaySound(SoundType::Collect);
        EXPECT_EQ(collect.currentClipCount, started + 1) << "exactly the gap";
        simulate(1.5f);
    }
}

TEST_F(SoundManagerTest, VolumeChangeAffectsLaterSoundsOnly) {
    sounds->PlaySound(SoundType::Win);
    AudioSource* first = sounds->audioSources[1];
    EXPECT_FLOAT_EQ(first->volume, 0.5f);
    sounds->VolumeChange(0.4f);
    sounds->PlaySound(SoundType::Collect);
    EXPECT_FLOAT_EQ(first->volume, 0.5f);
    EXPECT_FLOAT_EQ(sounds->audioSources[0]->volume, 0.2f);
}

}  // namespace
}  // namespace br::test

namespace br::test {
namespace {

class ShippedSoundsTest : public GameFixture {};

TEST_F(ShippedSoundsTest, EveryTypePlaysOnTheNullDeviceAndItsSourceFreesAfterTheClip) {
    LoadGame();
    simulate(1.0f);  // past every entry's gap from game time 0
    SoundManager* sounds = SoundManager::Instance();
    ASSERT_TRUE(sounds);
    ASSERT_EQ(sounds->soundAndVolumes.size(), 9u);
    for (int t = 0; t <= static_cast<int>(SoundType::Cash); ++t) {
        const auto type = static_cast<SoundType>(t);
        SoundAndVolume* entry = nullptr;
        for (auto& e : sounds->soundAndVolumes)
            if (e.soundType == type) entry = &e;
        ASSERT_TRUE(entry) << t;
        ASSERT_FALSE(entry->audioClips.empty()) << t;
        sounds->PlaySound(type);
        EXPECT_EQ(entry->currentClipCount, 1) << t;
        AudioSource* busy = nullptr;
        for (auto* s : sounds->audioSources)
            if (s->enabled()) busy = s;
        ASSERT_TRUE(busy) << t;
        EXPECT_TRUE(busy->isPlaying()) << t;
        EXPECT_EQ(busy->clip, entry->audioClips[0]);
        simulate(busy->clip->length() + 0.05f);
        EXPECT_EQ(entry->currentClipCount, 0) << t;
        EXPECT_FALSE(busy->enabled()) << "freed after the clip's length, type " << t;
    }
}

}  // namespace
}  // namespace br::test
