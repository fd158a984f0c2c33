#pragma once
// A ball for the growth, hull and anchor tests: CollectableController, colour tallies and the
// anchor shell on one object at the origin, a camera looking along +z, and a trace of the growth
// events in the order they are raised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "game/ball/BallCollisionController.h"
#include "game/collection/BallCollectColorController.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableController.h"
#include "game/collection/SphereObjectGenerator.h"
#include "samples/Ball.h"
#include "support/GameFixture.h"

namespace br::test {

class GrowthFixture : public GameFixture {
protected:
    // directions: the anchor shell's list (none: an empty hull); a trigger radius above 0 adds the
    // ball's contact object.
    void MakeBall(std::vector<glm::vec3> directions, float triggerRadius = 0.0f) {
        GameObject* cam = scene().CreateGameObject("Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>();
        cam->transform()->SetPosition({0, 0, -10});
        camera = cam;

        const samples::Ball b = samples::BuildBall(
            scene(), {.hull = true, .directions = std::move(directions), .triggerRadius = triggerRadius});
        ball = b.object;
        solid = b.solid;
        hull = b.hull;
        mesh = b.mesh;
        controller = b.controller;
        colors = b.colors;
        generator = b.generator;
        contacts = b.contacts;
        controller->LevelUp.Subscribe([this](float l, bool natural) {
            trace.push_back("LevelUp(" + std::to_string(static_cast<int>(l)) + (natural ? ",true)" : ",false)"));
        });
        controller->OnChangeDiameter.Subscribe([this](float d) {
            diameterEvents.push_back(d);
            trace.push_back("Diameter");
        });
        controller->OnChangeNextLevelRatio.Subscribe([this](float r) {
            ratios.push_back(r);
            trace.push_back("Ratio");
        });
        step();
    }

    // A loose cube (no object above it) on the layer the attachment query sees.
    Collectable* MakeCube(glm::vec3 at, ColorType color = ColorType::RED) {
        GameObject* c = scene().CreateGameObject("Cube");
        c->transform()->SetPosition(at);
        c->transform()->SetLocalScale(glm::vec3(0.15f));
        c->AddComponent<BoxCollider>();
        c->SetLayer(Layers::Add("Collectable"));
        auto* cube = c->AddComponent<Collectable>();
        cube->colorType = color;
        return cube;
    }
    // A cube already riding on a segment node, at a local position.
    Collectable* AttachCube(Transform* segment, glm::vec3 local, bool locked = false) {
        GameObject* c = scene().CreateGameObject("HullCube", segment);
        c->transform()->SetLocalPosition(local);
        auto* cube = c->AddComponent<Collectable>();
        cube->isTake = true;
        cube->lockMoveInsideOfBall = locked;
        return cube;
    }
    void StartPlay() {
        controller->OnGameStart();
        trace.clear();
        diameterEvents.clear();
        ratios.clear();
    }

    GameObject* ball = nullptr;
    GameObject* camera = nullptr;
    GameObject* hull = nullptr;
    GameObject* mesh = nullptr;
    SphereCollider* solid = nullptr;
    CollectableController* controller = nullptr;
    BallCollectColorController* colors = nullptr;
    SphereObjectGenerator* generator = nullptr;
    BallCollisionController* contacts = nullptr;
    std::vector<std::string> trace;
    std::vector<float> diameterEvents;
    std::vector<float> ratios;
};

}  // namespace br::test
