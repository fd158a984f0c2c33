#include "app/Runner.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/Script.h"
#include "engine/resources/Resources.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Settings.h"

namespace app {
namespace {
const std::vector<std::string> kBuildOrder = {"Boot", "Game"};

void PrintLine(const nlohmann::json& j) {
    std::cout << j.dump() << '\n';
    std::cout.flush();
}
}  // namespace

int Run(const Options& o) {
    using namespace br;
    Random::Seed(o.seed);
    if (!o.dataDir.empty()) Paths::SetDataDir(o.dataDir);
    if (!o.assetsDir.empty()) Resources::SetRoot(std::filesystem::path(o.assetsDir) / "Resources");
    Settings::OpenDefault();
    Analytics::SetSink(std::make_unique<JsonLinesSink>(Paths::DataDir() / "analytics.jsonl"));
    if (o.events) {
        // stdout carries the events alone; log lines stay on stderr.
        Analytics::SetObserver([](const AnalyticsEvent& e) {
            nlohmann::json line = {{"event", e.name}, {"frame", e.frame}};
            if (!e.args.empty()) line["args"] = e.args;
            PrintLine(line);
        });
        GameEvents::SetObserver([](const nlohmann::json& e) { PrintLine(e); });
    }

    if (!o.headless) Log::Info("no window backend in this build: running headless");

    Engine& engine = Engine::Get();
    engine.SetBuildOrder(kBuildOrder);
    if (!o.script.empty()) {
        std::ifstream in(o.script);
        if (!in) {
            Log::Error("cannot read script ", o.script);
            Settings::Close();
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto steps = ParseScript(text.str(), o.script, error);
        if (!steps) {
            Log::Error(error);
            Settings::Close();
            return 2;
        }
        engine.GetModule<ScriptPlayer>().Load(std::move(*steps));
    }
    const std::string first = o.scene.empty() ? kBuildOrder.front() : o.scene;
    if (!engine.LoadScene(first)) {
        Log::Error("cannot start: the scene '", first, "' did not load");
        Settings::Close();
        return 1;
    }

    const int frames = o.frames >= 0 ? o.frames : 600;
    for (int i = 0; i < frames && !engine.QuitRequested(); ++i) {
        Input::BeginFrame();
        engine.RunFrame(o.fixedDt);
    }

    engine.NotifyQuit();
    const int64_t ran = Time::frameCount;
    Engine::Reset();
    Settings::Close();
    if (o.events) PrintLine({{"frames", ran}});
    Analytics::SetObserver(nullptr);
    GameEvents::SetObserver(nullptr);
    Analytics::SetSink(nullptr);
    return 0;
}

}  // namespace app
