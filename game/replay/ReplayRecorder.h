#pragma once
// Records every level as it is played and saves it when the level is won or lost, as a replay
// under "replays/" in the data folder (the best win of each level also as "best-<key>.replay",
// which the ghost follows); keeps the personal bests. Or, given a replay, plays it back: the same
// clock, seed, stored settings and input per frame, and says whether the run ended as recorded.
//
// Each loading of the game scene starts a level: the recorder draws the level's seed from the
// run's randomness and reseeds with it, so a level can be replayed on its own.
//
//   // given: Replay replay
//   auto& rec = Engine::Get().GetModule<ReplayRecorder>();    // last of the input modules
//   rec.Play(std::move(replay));                              // instead: play one back
//   while (!rec.finished()) Engine::Get().RunFrame(rec.FrameTime(1 / 60.f, false));
//   const bool same = rec.endHash() == rec.replay().finalHash;   // the run repeated
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Handle.h"
#include "engine/runtime/Engine.h"
#include "game/replay/ReplayFile.h"

class GameManager;

class ReplayRecorder : public br::Module {
public:
    // Saving can be switched off (tests that count files, tools).
    bool save = true;
    // Replays kept in "replays/" besides the bests; older ones go.
    size_t keep = 200;

    ReplayRecorder();
    ~ReplayRecorder() override;
    void OnSceneLoading(const std::string& name) override;
    void OnSceneLoaded(br::Scene& scene) override;
    void OnSceneUnload(br::Scene& scene) override;
    void OnPhase(br::FramePhase phase) override;

    // The frame time to hand the next frame: a replay's, or the real one on the window's grid.
    float FrameTime(float real, bool windowed);

    // ---- playing back
    // Checks that this game can play the replay (version); false and `error` when not.
    [[nodiscard]] static bool CheckPlayable(const Replay& replay, std::string& error);
    void Play(Replay replay);
    bool playing() const { return playback_.has_value(); }
    // Every recorded frame has been played.
    bool finished() const { return playing() && played_ >= playback_->frames.size(); }
    // The template the scene built differs from the recorded one: the replay is for another level.
    bool wrongLevel() const { return wrongLevel_; }
    const Replay& replay() const { return *playback_; }

    // ---- what happened in the level (recorded or played back)
    ReplayResult result() const { return result_; }
    int64_t endFrame() const { return endFrame_; }  // the frame index in the level, -1 until decided
    uint64_t endHash() const { return endHash_; }
    // The last replay saved (empty before), and whether its level's best improved.
    const std::filesystem::path& lastSaved() const { return lastSaved_; }
    bool newBest() const { return newBest_; }
    // The replay of the level being played so far.
    const Replay& recording() const { return recording_; }

    static std::filesystem::path Folder();
    static std::filesystem::path BestFile(const std::string& levelKey);
    // The level key (Bests) of the game scene being played.
    static std::string CurrentLevelKey();

private:
    void StartLevel();
    void EndLevel(ReplayResult result);
    void SaveReplay();
    void Prune();

    bool inLevel_ = false;
    br::Ref<GameManager> game_;
    int lastStatus_ = 0;
    Replay recording_;
    std::optional<Replay> playback_;
    size_t played_ = 0;
    size_t nextAction_ = 0;
    bool wrongLevel_ = false;
    ReplayResult result_ = ReplayResult::None;
    int64_t endFrame_ = -1;
    uint64_t endHash_ = 0;
    int64_t framesInLevel_ = 0;
    double playStart_ = -1.0;
    std::filesystem::path lastSaved_;
    bool newBest_ = false;
};
