#include "app/Runner.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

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
#include "game/ball/AutoPlay.h"
#include "game/levels/LevelReport.h"

namespace app {
namespace {
const std::vector<std::string> kBuildOrder = {"Boot", "Game"};

void PrintLine(const nlohmann::json& j) {
    std::cout << j.dump() << '\n';
    std::cout.flush();
}

bool LoadScript(const std::string& file, br::ScriptPlayer& player) {
    std::ifstream in(file);
    if (!in) {
        br::Log::Error("cannot read script ", file);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto steps = br::ParseScript(text.str(), file, error);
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
    Random::Seed(o.seed);
    if (!o.dataDir.empty()) Paths::SetDataDir(o.dataDir);
    if (!o.assetsDir.empty()) Resources::SetRoot(std::filesystem::path(o.assetsDir) / "Resources");
    Settings::OpenDefault();
    // The same stored index the game advances, so the level plays exactly as it would in order.
    if (o.level > 0) Settings::SetInt("LevelIndex", o.level - 1);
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
        return code;
    };

    Engine& engine = Engine::Get();
    engine.SetBuildOrder(kBuildOrder);
    if (!o.script.empty() && !LoadScript(o.script, engine.GetModule<ScriptPlayer>())) return finish(2);
    if (o.autoplay) engine.GetModule<AutoPlay>();
    // "click NAME" in a script taps the middle of that control, as a finger would.
    ScriptActions::SetLocator([](const std::string& name) -> std::optional<glm::vec2> {
        Scene* scene = Engine::Get().ActiveScene();
        GameObject* go = scene ? scene->Find(name) : nullptr;
        RectTransform* rt = go ? go->GetComponent<RectTransform>() : nullptr;
        if (!rt) return std::nullopt;
        return rt->screenRect().center();
    });

    if (o.describeLevels) return finish(LevelReport::DescribeLevels("Game", stdout, o.level));

    AppConfig config;
    config.headless = o.headless;
    config.fullscreen = o.fullscreen;
    config.width = o.width;
    config.height = o.height;
    config.fixedDt = o.fixedDt;
    config.screenshotPath = o.screenshot;
    config.screenshotFrame = o.atFrame;
    config.draw = !o.noRender;
    App window;
    if (!window.Open(config)) return finish(2);

    const std::string first = !o.scene.empty() ? o.scene : o.level > 0 ? std::string("Game") : kBuildOrder.front();
    if (!engine.LoadScene(first)) {
        Log::Error("cannot start: the scene '", first, "' did not load");
        window.Close();
        return finish(1);
    }

    // Headless runs stop after a fixed number of frames; a window runs until it is closed.
    const int64_t frames = o.frames >= 0 ? o.frames : (window.windowed() ? -1 : 600);
    const int64_t ran = window.Run(frames, [] { return stopAfter >= 0 && Time::frameCount > stopAfter; });
    window.Close();
    if (o.events) PrintLine({{"frames", ran}});
    return finish(0);
}

}  // namespace app
