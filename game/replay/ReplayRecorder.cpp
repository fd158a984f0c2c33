/*
 * Records each level of the game scene into a Replay while it is played, or drives the level from
 * a loaded one. Both modes pass through the same hooks: OnSceneLoading saves or restores the
 * clock, seed and settings, OnSceneLoaded notes or checks the level, and OnPhase handles input at
 * the start of a frame and bookkeeping at its end. Once the game reports a win or a loss, EndLevel
 * fixes the frame and the run's hash and, when recording, saves the file. State restored for
 * playback has to match what recording captured, field for field.
 */
#include "game/replay/ReplayRecorder.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/input/Input.h"
#include "engine/input/Script.h"
#include "engine/storage/Settings.h"
#include "game/ball/BallMovement.h"
#include "game/core/GameManager.h"
#include "game/levels/LevelManager.h"
#include "game/replay/Bests.h"
#include "game/replay/RunHash.h"
#include "game/replay/Version.h"

namespace {
constexpr const char* kGameScene = "Game";

// UTC, from the game's own clock. The fields have a fixed width, so names of the same level sort
// by time.
std::string Stamp() {
    const std::time_t t = std::chrono::system_clock::to_time_t(br::WallClock::Now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}
}  // namespace

std::filesystem::path ReplayRecorder::Folder() { return br::Paths::DataDir() / "replays"; }

// Prune spares files by this "best-" prefix, so the two must agree.
std::filesystem::path ReplayRecorder::BestFile(const std::string& levelKey) {
    return Folder() / ("best-" + levelKey + ".replay");
}

// A daily level is known by its date, others by their index. Without a LevelManager in the scene,
// the stored "LevelIndex" stands in.
std::string ReplayRecorder::CurrentLevelKey() {
    br::Scene* scene = br::Engine::Get().ActiveScene();
    LevelManager* lm = scene ? scene->FindObjectOfType<LevelManager>() : nullptr;
    if (Level* level = lm ? lm->currentLevel.Get() : nullptr; level && !level->dailyDate.empty())
        return Bests::DailyKey(level->dailyDate);
    return Bests::LevelKey(lm ? lm->levelIndex : br::Settings::GetInt("LevelIndex", 0));
}

// Demands exactly the same version: a replay holds inputs, not results, and other game code could
// turn the same inputs into another run.
bool ReplayRecorder::CheckPlayable(const Replay& replay, std::string& error) {
    if (replay.version != kGameVersion) {
        error = "recorded by game version " + (replay.version.empty() ? std::string("(none)") : replay.version) +
                ", this is version " + kGameVersion + ": it cannot be played back";
        return false;
    }
    return true;
}

ReplayRecorder::ReplayRecorder() {
    br::ScriptActions::SetListener([this](const std::string& name, const std::string& argument) {
        // Actions are kept while frames are being recorded. framesInLevel_ goes up at the end of a
        // frame, so here it is the index of the frame in progress.
        if (playing() || !inLevel_ || result_ != ReplayResult::None) return;
        recording_.actions.push_back({static_cast<uint32_t>(framesInLevel_), name, argument});
    });
}

// The listener holds `this`, so it must be taken away before the object is gone.
ReplayRecorder::~ReplayRecorder() { br::ScriptActions::SetListener(nullptr); }

// Nothing starts here: the recorded state is applied at the next loading of the game scene, while
// played_ is still 0. The replay needs at least one frame.
void ReplayRecorder::Play(Replay replay) {
    playback_ = std::move(replay);
    played_ = 0;
    nextAction_ = 0;
}

float ReplayRecorder::FrameTime(float real, bool windowed) {
    // Past the end the last frame's time is repeated. played_ moves on at the end of a frame, so
    // this and the Input phase read the same entry.
    if (playing()) return played_ < playback_->frames.size() ? playback_->frames[played_].dt : playback_->frames.back().dt;
    return windowed ? QuantizeFrameTime(real) : real;
}

void ReplayRecorder::OnSceneLoading(const std::string& name) {
    inLevel_ = false;
    if (name != kGameScene) return;
    if (playing()) {
        if (played_ > 0) return;  // the replay covers one level; a second loading is not part of it
        const Replay& r = *playback_;
        br::Time::time = r.time;
        br::Time::unscaledTime = r.unscaledTime;
        br::Time::realtimeSinceStartup = r.realtime;
        br::Time::fixedTime = r.fixedTime;
        br::Time::frameCount = r.frameCount;
        br::Time::fixedDeltaTime = r.fixedDeltaTime;
        br::Time::maximumDeltaTime = r.maximumDeltaTime;
        br::Time::timeScale = r.timeScale;
        br::Application::targetFrameRate = r.targetFrameRate;
        br::Engine::Get().SetFixedAccumulator(r.fixedAccumulator);
        br::Random::Seed(r.seed);
        // The calendar runs on from the recorded moment with the game's real time.
        // (The replay reader admits only calendar times a time point holds.)
        br::WallClock::SetFake([start = br::WallClock::FromBinary(r.wallClock).value_or(br::WallClock::TimePoint{}),
                                t0 = r.realtime] {
            // If the replay began at real time 12.0 and the game is now at 15.5, the calendar
            // shows the recorded moment plus 3.5 s.
            return start + std::chrono::duration_cast<br::WallClock::TimePoint::duration>(
                               std::chrono::duration<double>(br::Time::realtimeSinceStartup - t0));
        });
        // Cleared first, so that a setting the replay does not name cannot carry over into the
        // run.
        br::Settings::DeleteAll();
        for (const auto& e : r.settings) br::Settings::Set(e);
        br::Input::SetScreenSize(r.screen);
    } else {
        // Each level gets a seed of its own, drawn from the run's, so it can be replayed alone.
        const uint64_t seed = br::Random::Engine()();
        // Reseeded even when recording, so that the run starts from exactly the state the stored
        // seed gives back.
        br::Random::Seed(seed);
        // Starting afresh also drops the frames of an earlier level that was left undecided.
        recording_ = Replay{};
        recording_.version = kGameVersion;
        recording_.seed = seed;
        recording_.time = br::Time::time;
        recording_.unscaledTime = br::Time::unscaledTime;
        recording_.realtime = br::Time::realtimeSinceStartup;
        recording_.fixedTime = br::Time::fixedTime;
        recording_.fixedAccumulator = br::Engine::Get().FixedAccumulator();
        recording_.frameCount = br::Time::frameCount;
        recording_.fixedDeltaTime = br::Time::fixedDeltaTime;
        recording_.maximumDeltaTime = br::Time::maximumDeltaTime;
        recording_.timeScale = br::Time::timeScale;
        recording_.targetFrameRate = br::Application::targetFrameRate;
        recording_.wallClock = br::WallClock::ToBinary(br::WallClock::Now());
        recording_.screen = br::Input::screenSize();
        recording_.settings = br::Settings::All();
    }
    // Restarted at the same point in both modes, so that the hashes at the end can be compared.
    br::Engine::Get().GetModule<RunHash>().Restart();
    inLevel_ = true;
    result_ = ReplayResult::None;
    // -1 stands for not decided yet; in the same way a negative playStart_ means play has not
    // begun.
    endFrame_ = -1;
    endHash_ = 0;
    framesInLevel_ = 0;
    playStart_ = -1.0;
    newBest_ = false;
    lastStatus_ = 0;
}

void ReplayRecorder::OnSceneLoaded(br::Scene& scene) {
    if (!inLevel_) return;
    game_ = scene.FindObjectOfType<GameManager>();
    LevelManager* lm = scene.FindObjectOfType<LevelManager>();
    const std::string tpl = lm ? lm->currentLevelTemplate() : std::string();
    if (playing()) {
        Level* level = lm ? lm->currentLevel.Get() : nullptr;
        // Compares the level that was really built with the one the replay names. A mismatch is
        // noted in wrongLevel_; playback is not stopped here.
        wrongLevel_ = !level || tpl != playback_->levelTemplate || lm->levelIndex != playback_->levelIndex ||
                      level->dailyDate != playback_->daily;
    } else {
        recording_.levelIndex = lm ? lm->levelIndex : br::Settings::GetInt("LevelIndex", 0);
        recording_.levelTemplate = tpl;
        if (Level* level = lm ? lm->currentLevel.Get() : nullptr) recording_.daily = level->dailyDate;
    }
}

void ReplayRecorder::OnSceneUnload(br::Scene&) {
    // A level left before it was decided (a restart from the pause menu) is not saved.
    inLevel_ = false;
    // The manager belongs to the scene that is going away; OnSceneLoaded looks for the new one.
    game_ = nullptr;
}

// Called for each phase of a frame, but acts on two: Input, where the frame's input is put in
// place, and EndOfFrame, where the frame is recorded, the outcome noticed and the counters moved
// on.
void ReplayRecorder::OnPhase(br::FramePhase phase) {
    if (!inLevel_) return;
    if (phase == br::FramePhase::Input) {
        if (playing()) {
            br::InputState s;
            if (played_ < playback_->frames.size()) s = playback_->frames[played_].input;
            else s.position = br::Input::mousePosition();  // past the end: the finger is lifted
            br::Input::SetState(s);
            br::Input::SetScreenSize(playback_->screen);
            const auto& actions = playback_->actions;
            // Runs all that is due, in stored order: with actions at frames 3, 3 and 10, frame 3
            // runs two. This relies on the list being in frame order, which ParseReplay ensures by
            // adding up unsigned steps.
            while (nextAction_ < actions.size() && actions[nextAction_].frame <= played_) {
                const ReplayAction& a = actions[nextAction_++];
                if (!br::ScriptActions::Run(a.name, a.argument))
                    br::Log::Warning("replay: the game has no action '", a.name, "'");
            }
        } else {
            br::InputState s = br::Input::State();
            // Put back into Input before the game reads it, so that the live run uses the same
            // rounded position the file will hold.
            s.position = QuantizePointer(s.position);
            br::Input::SetState(s);
        }
        return;
    }
    if (phase != br::FramePhase::EndOfFrame) return;
    // Worked out before EndLevel can set the result, so the deciding frame is recorded too. A
    // level decided in frame 99 has 100 frames, and endFrame stays below the count as ParseReplay
    // demands.
    const bool recording = !playing() && result_ == ReplayResult::None;
    if (recording) recording_.frames.push_back({br::Time::realDeltaTime, br::Input::State()});
    const int status = game_ ? static_cast<int>(game_->gameStatus) : 0;
    if (status == static_cast<int>(GameManager::GameStatus::PLAY) && playStart_ < 0) playStart_ = br::Time::time;
    if (recording && playStart_ >= 0) {
        br::Scene* scene = br::Engine::Get().ActiveScene();
        if (auto* ball = scene ? scene->FindObjectOfType<BallMovement>() : nullptr) {
            const double since = br::Time::time - playStart_;
            // Catches up after a long frame: 0.25 s into play with one point stored, it adds those
            // for 0.1 and 0.2, both at the ball's present place. The first point falls at 0. The
            // tiny margin keeps rounding from putting a due point off by a frame.
            while (since + 1e-9 >= static_cast<double>(recording_.ghost.size()) * kGhostStep)
                recording_.ghost.push_back(glm::vec4(ball->transform()->position(), ball->diameter));
        }
    }
    // The first outcome stands; a later change of status does not end the level again.
    if (result_ == ReplayResult::None) {
        if (status == static_cast<int>(GameManager::GameStatus::SUCCESS)) EndLevel(ReplayResult::Won);
        else if (status == static_cast<int>(GameManager::GameStatus::FAIL)) EndLevel(ReplayResult::Lost);
    }
    lastStatus_ = status;
    // Comes after EndLevel, which takes the old value as the deciding frame's index.
    ++framesInLevel_;
    if (playing()) ++played_;
}

// Fixes the outcome in both modes. Playback stops after the hash, so a replayed win neither
// touches the bests nor writes a file.
void ReplayRecorder::EndLevel(ReplayResult result) {
    RunHash& hash = br::Engine::Get().GetModule<RunHash>();
    hash.Sample();
    result_ = result;
    endFrame_ = framesInLevel_;
    endHash_ = hash.value();
    if (playing()) return;
    br::Scene* scene = br::Engine::Get().ActiveScene();
    LevelManager* lm = scene ? scene->FindObjectOfType<LevelManager>() : nullptr;
    recording_.result = result;
    recording_.endFrame = static_cast<uint32_t>(endFrame_);
    recording_.finalHash = endHash_;
    // The clock may have run slightly below zero; the file and the bests get 0 instead.
    recording_.timeLeft = lm ? std::max(0.0f, lm->currentTime) : 0.0f;
    const std::string key = CurrentLevelKey();
    // A lost run never reaches Bests::Record. timeLeft has to be set by now, as it is the score.
    newBest_ = result == ReplayResult::Won && Bests::Record(key, recording_.timeLeft);
    if (save) SaveReplay();
}

// Level index 4 is named level-5, since names count from 1. After the stamp, the frame count tells
// apart runs saved within the same second.
void ReplayRecorder::SaveReplay() {
    const std::string what =
        recording_.daily.empty() ? "level-" + std::to_string(recording_.levelIndex + 1) : "daily-" + recording_.daily;
    const std::string name = what + "-" + Stamp() + "-f" +
                             std::to_string(br::Time::frameCount) +
                             (recording_.result == ReplayResult::Won ? "-won" : "-lost") + ".replay";
    std::string error;
    const auto file = Folder() / name;
    if (!WriteReplayFile(file, recording_, error)) {
        br::Log::Warning("replay not saved: ", error);
        return;
    }
    lastSaved_ = file;
    // A second copy under the level's fixed name, replacing the former best. It is reached after
    // the ordinary file has been saved.
    if (newBest_ && !WriteReplayFile(BestFile(CurrentLevelKey()), recording_, error))
        br::Log::Warning("best run not saved: ", error);
    Prune();
}

void ReplayRecorder::Prune() {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With the error code passed in, a folder that cannot be opened gives an empty listing instead
    // of an exception, and nothing is removed.
    for (const auto& e : std::filesystem::directory_iterator(Folder(), ec)) {
        const std::string n = e.path().filename().string();
        // Best runs are not counted towards `keep`, and ".part" files are passed over because
        // their extension differs.
        if (e.path().extension() == ".replay" && n.rfind("best-", 0) != 0) files.push_back(e.path());
    }
    if (files.size() <= keep) return;
    std::sort(files.begin(), files.end());
    // With keep at 20 and 23 files, the first three are removed. Adding keep to i avoids an
    // unsigned subtraction.
    for (size_t i = 0; i + keep < files.size(); ++i) std::filesystem::remove(files[i], ec);
}
