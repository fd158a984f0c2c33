#pragma once
// The sun: one directional light shining along its node's forward (+Z), with the scene's
// ambient light (a sky colour from above, a ground colour from below) and soft shadows from a
// shadow map filtered over several taps.
//
//   // given: br::GameObject* go
//   auto* sun = go->AddComponent<br::DirectionalLight>();
//   go->transform()->SetEulerAngles({50, -30, 0});
#include <vector>

#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace br {

enum class LightShadows { None, Hard, Soft };

class DirectionalLight : public Component {
public:
    Color color{1.0f, 0.96f, 0.9f, 1.0f};
    float intensity = 0.8f;
    Color ambientSkyColor{0.45f, 0.48f, 0.56f, 1.0f};
    Color ambientGroundColor{0.3f, 0.28f, 0.26f, 1.0f};
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.6f;  // 0: no darkening, 1: only ambient light in shadow
    float shadowDistance = 40.0f; // the shadow map covers this much around what the camera sees
    int shadowResolution = 1024;
    float shadowBias = 0.002f;

    // The active light: the first enabled one.
    static DirectionalLight* main() { return all_.empty() ? nullptr : all_.front(); }

    void OnEnable() override;
    void OnDisable() override;

private:
    size_t slot_ = SIZE_MAX;
    static inline std::vector<DirectionalLight*> all_;
};

}  // namespace br

BR_ENUM_NAMES(br::LightShadows, "None", "Hard", "Soft");
