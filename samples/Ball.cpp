/*
 * Assembles a ball from the parts the options ask for and hands back pointers to them; the
 * pointers of parts left out stay null. The rolling and hull options are each tested twice, so
 * their colliders go on before the CollectableController and the components that build on them
 * after it. The trigger comes last because it is wired to parts made earlier.
 */
#include "samples/Ball.h"

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/ball/BallCollisionController.h"
#include "game/ball/BallMovement.h"
#include "game/collection/BallCollectColorController.h"
#include "game/collection/CollectableController.h"
#include "game/collection/SphereObjectGenerator.h"

namespace br::samples {

// Entry 0 is level 1, so level 4 has entry 3, which is 4.1.
std::vector<float> BallSpeeds() { return {3.2f, 3.5f, 3.8f, 4.1f, 4.5f, 5.0f, 5.4f, 6.0f, 6.5f, 7.0f}; }

Ball BuildBall(Scene& scene, const BallOptions& options) {
    Ball b;
    b.object = scene.CreateGameObject("Ball");
    b.object->transform()->SetPosition(options.position);
    if (options.rolling) {
        b.character = b.object->AddComponent<CharacterController>();
        b.character->radius = 0.375f;
        // Twice the radius (2 * 0.375), so the shape is as tall as it is wide; change both
        // together.
        b.character->height = 0.75f;
        b.character->Refresh();
    }
    if (options.hull) {
        b.solid = b.object->AddComponent<SphereCollider>();
        b.hull = scene.CreateGameObject("Hull", b.object->transform());
        b.mesh = scene.CreateGameObject("Mesh", b.object->transform());
    }
    b.controller = b.object->AddComponent<CollectableController>();
    if (options.rolling) {
        b.movement = b.object->AddComponent<BallMovement>();
        b.movement->moveSpeeds = BallSpeeds();
    }
    if (options.hull) {
        b.controller->sphereCollider = b.solid;
        b.controller->ballMeshTransform = b.mesh;
        b.colors = b.object->AddComponent<BallCollectColorController>();
        b.generator = b.object->AddComponent<SphereObjectGenerator>();
        b.generator->vectors = options.directions;
        b.generator->rotateParent = b.hull;
    }
    if (options.triggerRadius > 0.0f) {
        // Created without the ball as parent, unlike the hull and mesh, so its transform does not
        // hang from the ball's.
        b.trigger = scene.CreateGameObject("BallTrigger");
        auto* sphere = b.trigger->AddComponent<SphereCollider>();
        sphere->SetTrigger(true);
        sphere->SetRadius(options.triggerRadius);
        b.trigger->AddComponent<Rigidbody>()->isKinematic = true;
        b.contacts = b.trigger->AddComponent<BallCollisionController>();
        // Null when the ball is not rolling, since no BallMovement was added then.
        b.contacts->ballMovement = b.movement;
        b.contacts->collectableController = b.controller;
    }
    return b;
}

}  // namespace br::samples
