#include "app/Runner.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Script.h"
#include "engine/platform/App.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/resources/Resources.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Settings.h"
#include "engine/ui/RectTransform.h"
#include "game/bot/AutoPlay.h"
#include "engine/core/WallClock.h"
#include "game/levels/DailyLevel.h"
#include "game/rendering/ColourSymbols.h"
#include "game/core/GameManager.h"
#include "game/levels/LevelReport.h"
#include "game/replay/Ghost.h"
#include "game/replay/ReplayRecorder.h"
#include "game/replay/RunHash.h"

namespace app {
namespace {
const std::vector<std::string> kBuildOrder = {"Boot", "Game"};

void PrintLine(const nlohmann::json& j) {
    std::cout << j.dump() << '\n';
    std::cout.flush();
}

bool LoadScript(const std::string& file, br::ScriptPlayer& player) {
    std::string error;
    auto steps = br::LoadScriptFile(file, error);
    if (!steps) {
        br::Log::Error(error);
        return false;
    }
    player.Load(std::move(*steps));
    return true;
}
}  // namespace

int Run(const Options& o) {
    using namespace br;
    // A replay brings its own level, seed, clock and stored settings, and leaves the player's alone.
    std::optional<Replay> replay;
    std::filesystem::path replayData;
    if (!o.replay.empty()) {
        std::string error;
        replay = ReadReplayFile(o.replay, error);
        if (!replay || !ReplayRecorder::CheckPlayable(*replay, error)) {
            std::cerr << "blockroll: replay " << o.replay << ": " << error << "\n";
            return 2;
        }
        replayData = std::filesystem::temp_directory_path() / ("blockroll-replay-" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::remove_all(replayData, ec);
        std::filesystem::create_directories(replayData, ec);
    }
    Random::Seed(o.seed);
    if (!replayData.empty()) Paths::SetDataDir(replayData);
    else if (!o.dataDir.empty()) Paths::SetDataDir(o.dataDir);
    if (!o.assetsDir.empty()) Resources::SetRoot(std::filesystem::path(o.assetsDir) / "Resources");
    // A store that cannot open (logged) leaves the settings at their defaults; the game plays on.
    (void)Settings::OpenDefault();
    // The same stored index the game advances, so the level plays exactly as it would in order.
    if (o.level > 0) Settings::SetInt("LevelIndex", o.level - 1);
    if (o.colourSymbols) ColourSymbols::SetEnabled(true);
    // The daily level is played when asked for; a daily left open when the app closed is not resumed.
    if (!o.daily.empty()) Settings::SetString(DailyLevel::kSettingKey, o.daily == "today" ? DailyLevel::Today() : o.daily);
    else if (!replay && Settings::HasKey(DailyLevel::kSettingKey)) DailyLevel::Leave();
    Analytics::SetSink(std::make_unique<JsonLinesSink>(Paths::DataDir() / "analytics.jsonl"));
    // --until-end: the frame after which the run stops, once the level has been decided.
    static int64_t stopAfter;
    stopAfter = -1;
    if (o.events || o.untilEnd) {
        Analytics::SetObserver([&o](const AnalyticsEvent& e) {
            if (o.untilEnd && stopAfter < 0 && (e.name == "level completed" || e.name == "level failed"))
                stopAfter = e.frame + static_cast<int64_t>(2.0f / o.fixedDt);
            if (!o.events) return;
            // stdout carries the events alone; log lines go to stderr.
            nlohmann::json line = {{"event", e.name}, {"frame", e.frame}};
            if (!e.args.empty()) line["args"] = e.args;
            PrintLine(line);
        });
    }
    if (o.events) GameEvents::SetObserver([](const nlohmann::json& e) { PrintLine(e); });
    auto finish = [&](int code) {
        Engine::Reset();
        // The GL driver's threads end here rather than racing the exit.
        GraphicsDevice::ShutdownHeadless();
        Settings::Close();
        Analytics::SetObserver(nullptr);
        GameEvents::SetObserver(nullptr);
        Analytics::SetSink(nullptr);
        WallClock::SetFake(nullptr);
        if (!replayData.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(replayData, ec);
        }
        return code;
    };

    Engine& engine = Engine::Get();
    engine.SetBuildOrder(kBuildOrder);
    if (!o.script.empty() && !LoadScript(o.script, engine.GetModule<ScriptPlayer>())) return finish(2);
    if (o.autoplay) engine.GetModule<AutoPlay>();
    // After every input source: the recorder reads (or, playing back, replaces) what they gave.
    engine.GetModule<RunHash>();
    ReplayRecorder& recorder = engine.GetModule<ReplayRecorder>();
    if (replay) recorder.Play(*replay);
    engine.GetModule<Ghost>();
    // "click NAME" in a script taps the middle of that control, as a finger would.
    ScriptActions::SetLocator([](const std::string& name) -> std::optional<glm::vec2> {
        Scene* scene = Engine::Get().ActiveScene();
        GameObject* go = scene ? scene->Find(name) : nullptr;
        RectTransform* rt = go ? go->GetComponent<RectTransform>() : nullptr;
        if (!rt) return std::nullopt;
        return rt->screenRect().center();
    });

    if (o.describeLevels) return finish(LevelReport::DescribeLevels("Game", stdout, o.level));

    App window;
    AppConfig config;
    config.headless = o.headless;
    config.fullscreen = o.fullscreen;
    config.width = o.width;
    config.height = o.height;
    config.fixedDt = o.fixedDt;
    config.screenshotPath = o.screenshot;
    config.screenshotFrame = o.atFrame;
    config.draw = !o.noRender;
    config.frameTime = [&recorder, &window](float dt) { return recorder.FrameTime(dt, window.windowed()); };
    if (!window.Open(config)) return finish(2);
    // A player's window draws a new random pool on every launch; headless runs stay repeatable.
    if (window.windowed() && !o.seedGiven && !replay)
        Random::Seed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    GameManager::debugControls = o.debug;

    const std::string first =
        !o.scene.empty() ? o.scene : (o.level > 0 || replay || !o.daily.empty()) ? std::string("Game") : kBuildOrder.front();
    if (!engine.LoadScene(first)) {
        Log::Error("cannot start: the scene '", first, "' did not load");
        window.Close();
        return finish(1);
    }
    if (replay && recorder.wrongLevel()) {
        std::cerr << "blockroll: replay " << o.replay << ": it is for level " << replay->levelIndex + 1 << " ("
                  << replay->levelTemplate << "), which this game does not build that way\n";
        window.Close();
        return finish(2);
    }

    // Headless runs stop after a fixed number of frames (a replay at its end); a window runs until
    // it is closed.
    const int64_t frames = o.frames >= 0 ? o.frames : (window.windowed() || replay ? -1 : 600);
    const int64_t ran = window.Run(frames, [&recorder] {
        return (stopAfter >= 0 && Time::frameCount > stopAfter) || recorder.finished();
    });
    const bool shotFailed = window.screenshotFailed();
    window.Close();
    // A screenshot asked for and not written fails the run (the line saying why is logged).
    int code = shotFailed ? 1 : 0;
    if (replay) {
        const char* names[] = {"undecided", "won", "lost"};
        const bool ended = recorder.finished();
        const bool same = ended && recorder.result() == replay->result &&
                          recorder.endFrame() == static_cast<int64_t>(replay->endFrame) &&
                          recorder.endHash() == replay->finalHash;
        if (ended && !same) code = 1;
        const std::string result = names[static_cast<int>(recorder.result())];
        if (o.events) {
            PrintLine({{"replay", result},
                       {"endFrame", recorder.endFrame()},
                       {"hash", RunHash::Hex(recorder.endHash())},
                       {"asRecorded", same}});
        }
        std::string line = !ended ? "replay: stopped before its end" :
                           same   ? "replay: " + result + " in frame " + std::to_string(recorder.endFrame()) + ", hash " +
                                      RunHash::Hex(recorder.endHash()) + ", as recorded" :
                                    "replay: diverged: recorded " + std::string(names[static_cast<int>(replay->result)]) +
                                      " in frame " + std::to_string(replay->endFrame) + " with hash " +
                                      RunHash::Hex(replay->finalHash) + ", played " + result + " in frame " +
                                      std::to_string(recorder.endFrame()) + " with hash " + RunHash::Hex(recorder.endHash());
        std::cerr << line << "\n";
    }
    if (o.events) {
        // The run's fingerprint (since the last loading of the game scene), second by second.
        const RunHash& hash = engine.GetModule<RunHash>();
        nlohmann::json seconds = nlohmann::json::array();
        for (uint64_t h : hash.perSecond()) seconds.push_back(RunHash::Hex(h));
        PrintLine({{"runHash", RunHash::Hex(hash.value())}, {"perSecond", seconds}});
        PrintLine({{"frames", ran}});
    }
    return finish(code);
}

}  // namespace app
