/*
 * Offers two separate grounds: BuildStage makes one that is drawn, with camera and sun but no
 * collider, and BuildFloor one that is solid but has no renderer. Both objects are named "Ground",
 * so a search by name cannot tell them apart in a scene that has both.
 */
#include "samples/Stage.h"

#include <memory>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace br::samples {

StageInfo BuildStage(Scene& scene, float groundSize, glm::vec3 cameraPosition, glm::vec3 lookAt) {
    StageInfo s;
    GameObject* cam = scene.CreateGameObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition(cameraPosition);
    // Set after the position, since the direction to the target depends on where the camera
    // stands.
    cam->transform()->LookAt(lookAt);
    s.camera = cam->AddComponent<Camera>();
    s.camera->fieldOfView = 50.0f;
    s.camera->backgroundColor = {0.53f, 0.78f, 0.95f, 1.0f};

    GameObject* sun = scene.CreateGameObject("Sun");
    sun->transform()->SetEulerAngles({50.0f, 35.0f, 0.0f});
    s.light = sun->AddComponent<DirectionalLight>();

    GameObject* ground = scene.CreateGameObject("Ground");
    // The plane mesh counts as 10 units wide, so a ground of 80 gets scale 8.
    ground->transform()->SetLocalScale(glm::vec3(groundSize / 10.0f, 1.0f, groundSize / 10.0f));
    ground->AddComponent<MeshFilter>()->mesh = Mesh::Plane();
    s.ground = ground->AddComponent<MeshRenderer>();
    auto groundMat = std::make_shared<Material>("Ground");
    groundMat->SetColor({0.86f, 0.84f, 0.8f, 1.0f});
    s.ground->materials = {groundMat};
    s.ground->shadowCasting = ShadowCastingMode::Off;
    return s;
}

GameObject* BuildFloor(Scene& scene, float size) {
    GameObject* ground = scene.CreateGameObject("Ground");
    // Half the thickness of 0.5 below zero, so the box spans -0.5 to 0; a new thickness needs a
    // new offset.
    ground->transform()->SetPosition({0, -0.25f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({size, 0.5f, size});
    return ground;
}

}  // namespace br::samples
