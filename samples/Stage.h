#pragma once
// A lit ground with a camera and the sun: the stage the render tests, benchmarks and the cube
// field stand on.
//
//   // given: br::Scene& scene
//   auto stage = br::samples::BuildStage(scene, 40.0f);
#include <glm/vec3.hpp>

#include "engine/scene/Scene.h"

namespace br {
class Camera;
class DirectionalLight;
class MeshRenderer;
}  // namespace br

namespace br::samples {

struct StageInfo {
    Camera* camera = nullptr;
    DirectionalLight* light = nullptr;
    MeshRenderer* ground = nullptr;
};

// Camera (tag "MainCamera") looking down at the origin from behind and above, a sun from the
// front left, and a ground plane of `groundSize` units.
StageInfo BuildStage(Scene& scene, float groundSize = 80.0f, glm::vec3 cameraPosition = {0, 22, -34},
                     glm::vec3 lookAt = {0, 0, -1.5f});

// A solid floor for the ball to roll on: a box collider ("Ground") `size` units square and half a
// unit thick, its top at y = 0. Undrawn.
GameObject* BuildFloor(Scene& scene, float size = 40.0f);

}  // namespace br::samples
