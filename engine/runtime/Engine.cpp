#include "engine/runtime/Engine.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Template.h"

namespace br {
namespace {
std::unique_ptr<Engine>& Slot() {
    static std::unique_ptr<Engine> e;
    return e;
}
}  // namespace

Engine& Engine::Get() {
    auto& e = Slot();
    if (!e) e.reset(new Engine());
    return *e;
}

void Engine::Reset() {
    auto& e = Slot();
    if (e) {
        e->UnloadActive();
        // Modules go in reverse order of creation: later ones may lean on earlier ones.
        while (!e->modules_.empty()) e->modules_.pop_back();
    }
    e.reset();
    Time::Reset();
    Application::targetFrameRate = -1;
    Application::isQuitting = false;
}

void Engine::UnloadActive() {
    if (!scene_) return;
    ForModules([&](Module& m) { m.OnSceneUnload(*scene_); });
    scene_->Unload();
    scene_.reset();
}

Scene& Engine::NewEmptyScene(const std::string& name) {
    BR_ASSERT(!inFrame_, "NewEmptyScene during a frame: use RequestLoadScene");
    UnloadActive();
    scene_ = std::make_unique<Scene>(name);
    ForModules([&](Module& m) { m.OnSceneLoaded(*scene_); });
    return *scene_;
}

bool Engine::LoadScene(const std::string& name) {
    if (inFrame_) {
        // The frame still walks the old scene: the change waits for the end of it.
        pendingLoad_ = name;
        return true;
    }
    UnloadActive();
    ForModules([&](Module& m) { m.OnSceneLoading(name); });
    scene_ = std::make_unique<Scene>(name);
    std::string error;
    std::shared_ptr<const Template> tpl;
    if (provider_) tpl = provider_(name, error);
    if (!tpl && error.empty()) {
        // Scene files are read fresh each load: a reload must not see a half-used cache entry.
        auto text = Resources::LoadText("Scenes/" + name);
        if (!text) {
            error = "no scene file Scenes/" + name + ".json";
        } else {
            tpl = Template::Parse(*text, (Resources::Root() / ("Scenes/" + name + ".json")).string(), error,
                                  [](const std::string& n, std::string& e) { return Resources::LoadTemplate(n, &e); });
        }
    }
    bool ok = tpl && InstantiateAll(*tpl, *scene_, &error);
    if (!ok) Log::Error("scene '", name, "' not loaded: ", error);
    ForModules([&](Module& m) { m.OnSceneLoaded(*scene_); });
    return ok;
}

bool Engine::RequestLoadNext() {
    if (!scene_) return false;
    auto it = std::find(buildOrder_.begin(), buildOrder_.end(), scene_->name());
    if (it == buildOrder_.end() || it + 1 == buildOrder_.end()) return false;
    pendingLoad_ = *(it + 1);
    return true;
}

// Index loop: a module may be created (GetModule) while the others are being called.
void Engine::ForModules(const std::function<void(Module&)>& fn) {
    for (size_t i = 0; i < modules_.size(); ++i) fn(*modules_[i]);
}

int64_t Engine::FrameCount() const { return Time::frameCount; }

void Engine::RestartFixedSteps() {
    fixedAccumulator_ = 0.0;
    // Time since the last step is what interpolated bodies read: it starts from nothing as well.
    Time::fixedTime = Time::time;
}

void Engine::RunFrame(float realDeltaTime) {
    if (!scene_) NewEmptyScene();
    inFrame_ = true;
    // 1. input and app notices.
    ForModules([&](Module& m) { m.OnPhase(FramePhase::Input); });

    // 2. time.
    ++Time::frameCount;
    Time::realtimeSinceStartup += realDeltaTime;
    Time::realDeltaTime = realDeltaTime;
    Time::unscaledDeltaTime = std::min(realDeltaTime, Time::maximumDeltaTime);
    Time::unscaledTime += Time::unscaledDeltaTime;
    Time::deltaTime = Time::unscaledDeltaTime * Time::timeScale;
    Time::time += Time::deltaTime;

    Scene& scene = *scene_;

    // 3. fixed steps.
    fixedAccumulator_ += Time::deltaTime;
    const float fixedDt = std::max(Time::fixedDeltaTime, 1e-4f);
    // A tiny epsilon keeps 60 Hz frames from slipping a step to float rounding.
    while (fixedAccumulator_ + 1e-7 >= fixedDt) {
        fixedAccumulator_ -= fixedDt;
        Time::inFixedStep = true;
        Time::fixedTime += fixedDt;
        scene.RunFixedUpdate();
        ForModules([&](Module& m) { m.OnFixedStep(fixedDt); });
        Time::inFixedStep = false;
    }
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

    // 4-6. start, update, routines.
    scene.RunStart();
    scene.RunUpdate();
    scene.routines().RunFrame();

    // 7-9. tweens around LateUpdate.
    ForModules([&](Module& m) { m.OnPhase(FramePhase::Tweens); });
    scene.RunLateUpdate();
    ForModules([&](Module& m) { m.OnPhase(FramePhase::LateTweens); });

    // 10. render.
    ForModules([&](Module& m) { m.OnPhase(FramePhase::Render); });
    ForModules([&](Module& m) { m.OnPhase(FramePhase::RenderUI); });

    // 11. end of frame.
    scene.RunEndOfFrame();
    ForModules([&](Module& m) { m.OnPhase(FramePhase::EndOfFrame); });
    scene.FlushDestroyed();

    inFrame_ = false;

    // 12. scene change.
    if (!pendingLoad_.empty()) {
        std::string name;
        name.swap(pendingLoad_);
        (void)LoadScene(name);  // a scene that does not load has said why in the log
    }
}

void Engine::NotifyPause(bool paused) {
    if (scene_) scene_->NotifyPause(paused);
}

void Engine::NotifyQuit() {
    Application::isQuitting = true;
    if (scene_) scene_->NotifyQuit();
}

}  // namespace br
