/*
 * Sets up a clean layer table and a 0.02 s step for each test, and offers short calls that put
 * colliders, bodies and recorders into the current scene. Box makes the objects, Ground is a Box
 * of fixed size, and Body and Record add a component to an object that exists. All recorders write
 * to one log, so events of different objects can be compared by order.
 */
#pragma once
// Scene builders for the physics tests: ground, boxes, bodies and a callback recorder.
#include <string>
#include <vector>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "support/EngineFixture.h"

namespace br::test {

// Writes every physics callback it receives as "<object>:<event>:<other object>".
struct Recorder : Component {
    // May stay null: Add then writes nothing, but collisions is still filled.
    std::vector<std::string>* log = nullptr;
    std::vector<Collision> collisions;
    void Add(const char* what, Collider& other) {
        if (log) log->push_back(gameObject()->name() + ":" + what + ":" + other.gameObject()->name());
    }
    void OnTriggerEnter(Collider& c) override { Add("enter", c); }
    void OnTriggerExit(Collider& c) override { Add("exit", c); }
    void OnCollisionEnter(const Collision& c) override {
        collisions.push_back(c);
        Add("begin", *c.collider);
    }
    void OnCollisionExit(const Collision& c) override { Add("end", *c.collider); }
};

class PhysicsFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Layers::Reset();
        Time::fixedDeltaTime = 0.02f;
    }
    void TearDown() override {
        EngineFixture::TearDown();
        // Keeps layers and collision rules set by one test out of the next.
        Layers::Reset();
    }
    PhysicsWorld& physics() { return PhysicsWorld::Get(); }

    GameObject* Box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger = false) {
        GameObject* go = scene().CreateGameObject(name);
        go->transform()->SetPosition(pos);
        auto* box = go->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        // Follows the direct writes to size and isTrigger, so it sees both.
        box->Refresh();
        return go;
    }
    // The box is 1 thick, so its centre goes half a unit below the wanted surface.
    GameObject* Ground(float top = 0.0f) { return Box("Ground", {0, top - 0.5f, 0}, {40, 1, 40}); }
    Rigidbody* Body(GameObject* go, float mass = 1.0f) {
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = mass;
        return rb;
    }
    Recorder* Record(GameObject* go) {
        auto* r = go->AddComponent<Recorder>();
        r->log = &log_;
        return r;
    }
    // Recorders hold a pointer to this list, so it has to outlive their callbacks.
    std::vector<std::string> log_;
};

}  // namespace br::test
