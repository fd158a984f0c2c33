/*
 * Builds a scene from JSON text and checks that its colliders, bodies and joints behave as their
 * fields say, then checks how an interpolated body is shown. The first test goes from text to
 * template to scene objects found by path, and asserts each stage before the next one uses it. It
 * then simulates, so that values read from the file are also proved by where things come to rest.
 */
#include "PhysicsFixture.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Template.h"

namespace br::test {

class FileTest : public PhysicsFixture {};

// Scene files build colliders, bodies and joints through the registered fields.
TEST_F(FileTest, SceneFileBuildsCollidersBodiesAndJoints) {
    std::string err;
    auto tpl = Template::Parse(R"({
      "name": "Level", "children": [
        { "name": "Ground", "position": [0, -0.5, 0],
          "components": [{ "type": "BoxCollider", "size": [20, 1, 20],
                           "material": { "dynamicFriction": 0, "staticFriction": 0, "frictionCombine": "Minimum" } }] },
        { "name": "Crate", "position": [0, 3, 0],
          "components": [{ "type": "BoxCollider", "size": [1, 1, 1], "center": [0, 0, 0] },
                         { "type": "Rigidbody", "mass": 250, "drag": 0.5, "constraints": 80,
                           "interpolation": "Interpolate", "solverIterations": 4 }] },
        { "name": "Zone", "position": [5, 0, 0],
          "components": [{ "type": "SphereCollider", "radius": 2, "isTrigger": true }] },
        { "name": "Pill", "position": [-5, 1, 0],
          "components": [{ "type": "CapsuleCollider", "radius": 0.5, "height": 2, "direction": 1 }] },
        { "name": "Wall", "position": [0, 6, 5],
          "components": [{ "type": "BoxCollider", "size": [2, 2, 0.5] }, { "type": "Rigidbody", "mass": 10 },
                         { "type": "FixedJoint", "breakForce": 500, "breakTorque": 500 }] },
        { "name": "Ball", "position": [8, 1, 0],
          "components": [{ "type": "CharacterController", "radius": 0.4, "height": 0.8, "stepOffset": 0.2,
                           "skinWidth": 0.01 }] }
      ]})", "level.json", err, [](const std::string& n, std::string& e) { return Resources::LoadTemplate(n, &e); });
    ASSERT_TRUE(tpl) << err;
    ASSERT_TRUE(Instantiate(*tpl, scene())) << err;
    GameObject* crate = scene().Find("Level/Crate");
    ASSERT_TRUE(crate);
    auto* rb = crate->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->mass, 250.0f);
    // The file gives 80, which is 64 + 16, so the number is read as a bit mask and must equal the
    // two flags combined.
    EXPECT_EQ(rb->constraints, kFreezeRotationX | kFreezeRotationZ);
    EXPECT_EQ(rb->interpolation, RigidbodyInterpolation::Interpolate);
    EXPECT_EQ(scene().Find("Level/Ground")->GetComponent<BoxCollider>()->material.frictionCombine,
              PhysicsMaterialCombine::Minimum);
    EXPECT_EQ(scene().Find("Level/Ball")->GetComponent<CharacterController>()->stepOffset, 0.2f);
    simulate(3.0f);
    // The ground's centre is at -0.5 and it is 1 thick, so its top is at 0 and the 1-unit crate
    // rests with its centre at 0.5.
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.03f);
    // 10 kg weighs about 98 N, well under the breakForce of 500.
    EXPECT_NEAR(scene().Find("Level/Wall")->transform()->position().y, 6.0f, 0.02f) << "held by its joint";
    // The query reaches from 1.85 to 1.95 above the zone's centre, inside its radius of 2 and
    // clear of the ground, so exactly one collider is expected.
    EXPECT_EQ(physics().OverlapSphere({5, 1.9f, 0}, 0.05f).size(), 1u) << "the trigger sphere";
    // Height 2 around y = 1 puts the capsule's tip at y = 2, and the query spans 1.85 to 2.05.
    EXPECT_EQ(physics().OverlapSphere({-5, 1.95f, 0}, 0.1f).size(), 1u) << "the capsule's cap";
    auto hit = physics().Raycast({8, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    // The controller has to answer rays as a collider, ahead of the ground below it.
    EXPECT_EQ(hit->collider->gameObject()->name(), "Ball");
}

// An interpolated body is drawn between its last two steps, its own placement stays the step's.
TEST_F(FileTest, InterpolatedBodyIsShownBetweenSteps) {
    GameObject* go = Box("Mover", {0, 10, 0}, {1, 1, 1});
    Rigidbody* rb = Body(go);
    rb->useGravity = false;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    step();
    rb->SetVelocity({1, 0, 0});
    for (int i = 0; i < 12; ++i) {
        step();
        const float shown = go->transform()->position().x;
        EXPECT_LE(shown, rb->position().x + 1e-5f);
        // At 1 unit per second a step of 0.02 s covers 0.02, the most the shown x may lag.
        EXPECT_GE(shown, rb->position().x - 0.02f - 1e-5f) << "within one step behind";
    }
    // Frames of 1/60 against steps of 1/50: somewhere the shown placement is between steps.
    bool between = false;
    // Six frames last as long as five steps, 0.1 s, so 12 frames run through the pattern of
    // leftover time twice.
    for (int i = 0; i < 12; ++i) {
        step();
        between |= std::abs(go->transform()->position().x - rb->position().x) > 1e-3f;
    }
    EXPECT_TRUE(between);
}

}  // namespace br::test
