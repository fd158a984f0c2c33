#pragma once
// The frame loop and the scenes. One Engine per process; tests reset it between cases.
//
// One frame, in this order:
//   1. input and app notices (the platform layer fills Input before calling RunFrame)
//   2. advance time (scaled, clamped)
//   3. fixed steps while the accumulator holds one: FixedUpdate, then each module's fixed step
//      (the physics step and its trigger and contact callbacks)
//   4. Start of components that have not started
//   5. Update
//   6. routines waiting for the next frame, for seconds or for a condition
//   7. modules: normal tweens                  (FramePhase::Tweens)
//   8. LateUpdate
//   9. modules: late tweens                    (FramePhase::LateTweens)
//  10. modules: render the 3D scene, then UI   (FramePhase::Render, FramePhase::RenderUI)
//  11. routines waiting for the end of the frame, modules' end-of-frame work, deferred destruction
//  12. a scene change asked for during the frame
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/scene/Scene.h"

namespace br {

enum class FramePhase { Input, Tweens, LateTweens, Render, RenderUI, EndOfFrame };

// A subsystem that takes part in the frame (physics, tweens, rendering, audio).
class Module {
public:
    virtual ~Module() = default;
    virtual void OnFixedStep(float /*dt*/) {}
    virtual void OnPhase(FramePhase /*phase*/) {}
    virtual void OnSceneUnload(Scene& /*scene*/) {}
    // A scene is about to be built (the old one is gone): nothing of it exists yet.
    virtual void OnSceneLoading(const std::string& /*name*/) {}
    virtual void OnSceneLoaded(Scene& /*scene*/) {}
};

class Engine {
public:
    static Engine& Get();
    // Drops the scene, the modules and the time: a clean process state for the next test.
    static void Reset();

    // ---- scenes
    void SetBuildOrder(std::vector<std::string> names) { buildOrder_ = std::move(names); }
    const std::vector<std::string>& BuildOrder() const { return buildOrder_; }
    Scene* ActiveScene() const { return scene_.get(); }
    // Loads now (asked for during a frame, at its end): the old scene dies whole (objects, components, routines, events), then the new
    // one is built from "Scenes/<name>" (or the provider). False, with the old scene gone and an
    // empty scene in its place, when the file does not load.
    [[nodiscard]] bool LoadScene(const std::string& name);
    // An empty scene, for tests and tools.
    Scene& NewEmptyScene(const std::string& name = "Untitled");
    // Asked for during a frame: happen at its end.
    void RequestLoadScene(const std::string& name) { pendingLoad_ = name; }
    void RequestReload() { pendingLoad_ = scene_ ? scene_->name() : std::string(); }
    bool RequestLoadNext();  // the scene after the active one in build order
    using SceneProvider = std::function<std::shared_ptr<const class Template>(const std::string& name, std::string& error)>;
    void SetSceneProvider(SceneProvider provider) { provider_ = std::move(provider); }

    // ---- the frame
    void RunFrame(float realDeltaTime);
    int64_t FrameCount() const;
    // The game time not yet spent on fixed steps. Runs that must repeat exactly (replays) save it
    // with the clock and put it back.
    double FixedAccumulator() const { return fixedAccumulator_; }
    void SetFixedAccumulator(double seconds) { fixedAccumulator_ = seconds; }
    // The fixed steps start afresh from now: the part of a step already waiting is dropped, so
    // the next step falls one whole step later whatever frame this is (a game starting its play
    // puts the steps on the same frames of play however long the frames before it took).
    void RestartFixedSteps();

    // ---- app notices
    void NotifyPause(bool paused);
    void NotifyQuit();
    bool QuitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    // ---- modules
    template <class T>
    T& GetModule() {
        for (auto& m : modules_)
            if (auto* t = dynamic_cast<T*>(m.get())) return *t;
        modules_.push_back(std::make_unique<T>());
        return static_cast<T&>(*modules_.back());
    }
    template <class T>
    T* FindModule() const {
        for (auto& m : modules_)
            if (auto* t = dynamic_cast<T*>(m.get())) return t;
        return nullptr;
    }

private:
    Engine() = default;
    void UnloadActive();
    void ForModules(const std::function<void(Module&)>& fn);

    std::unique_ptr<Scene> scene_;
    std::vector<std::unique_ptr<Module>> modules_;
    std::vector<std::string> buildOrder_;
    std::string pendingLoad_;
    SceneProvider provider_;
    double fixedAccumulator_ = 0.0;
    bool quitRequested_ = false;
    bool inFrame_ = false;
};

// The game's view of scene management.
struct SceneManager {
    static Scene* ActiveScene() { return Engine::Get().ActiveScene(); }
    static void LoadScene(const std::string& name) { Engine::Get().RequestLoadScene(name); }
    static void ReloadActiveScene() { Engine::Get().RequestReload(); }
    static bool LoadNextScene() { return Engine::Get().RequestLoadNext(); }
};

}  // namespace br
