#pragma once
// The ghost: while a level that has been won before is played, a translucent ball follows the
// path of its best win, started with play, so the player races their own best. It is drawn only:
// no collider, no body, nothing the game's rules can see. The ghost's object is made in every
// game scene, shown or not, so the scene's objects are numbered the same whether there is a ghost
// or not (a run must not depend on it). Switched by the stored setting "Ghost" (1: on, the default).
//
//   Engine::Get().GetModule<Ghost>();   // from the runner, once
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Handle.h"
#include "engine/runtime/Engine.h"

class GameManager;

class Ghost : public br::Module {
public:
    static constexpr const char* kSettingKey = "Ghost";
    static bool Enabled();
    static void SetEnabled(bool on);

    void OnSceneLoaded(br::Scene& scene) override;
    void OnSceneUnload(br::Scene& scene) override;
    void OnPhase(br::FramePhase phase) override;

    bool hasRun() const { return !path_.empty(); }
    // The ghost's object in the game scene (shown or not), null elsewhere.
    br::GameObject* object() const { return ball_.Get(); }
    bool shown() const;
    // Where the path puts the ghost `seconds` after the start of play (centre, diameter).
    static glm::vec4 At(const std::vector<glm::vec4>& path, double seconds);

private:
    br::Ref<br::GameObject> ball_;
    br::Ref<GameManager> game_;
    std::vector<glm::vec4> path_;
    double playStart_ = -1.0;
};
