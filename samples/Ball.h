#pragma once
// The game's ball as the tests and benchmarks build it: an object carrying the
// CollectableController, with the parts a test asks for. The rolling ball moves on a character
// controller of diameter 0.75 with the game's level speeds; the hull ball carries cubes on an
// anchor shell; the trigger is the separate contact object that the game's ball scene has.
//
//   // given: br::Scene& scene
//   #include "game/ball/BallMovement.h"
//   auto ball = br::samples::BuildBall(scene, {.position = {0, 0.4f, 0}, .rolling = true});
//   ball.movement->movementLock = false;
#include <glm/vec3.hpp>
#include <vector>

#include "engine/scene/Scene.h"

namespace br {
class CharacterController;
class SphereCollider;
}  // namespace br
class BallCollectColorController;
class BallCollisionController;
class BallMovement;
class CollectableController;
class SphereObjectGenerator;

namespace br::samples {

// The game's ball speeds, level 1 to 10.
std::vector<float> BallSpeeds();

struct BallOptions {
    glm::vec3 position{0, 0, 0};
    // A CharacterController of diameter 0.75 and BallMovement at the game's speeds.
    bool rolling = false;
    // A "Hull" and a "Mesh" child, a solid SphereCollider, the colour tallies and the anchor
    // shell along `directions` (none: an empty hull).
    bool hull = false;
    std::vector<glm::vec3> directions;
    // Above 0: a "BallTrigger" object with a trigger sphere of this radius, a kinematic body and
    // the BallCollisionController, wired to the controller (and to the movement when rolling).
    float triggerRadius = 0.0f;
};

struct Ball {
    GameObject* object = nullptr;
    CollectableController* controller = nullptr;
    // rolling
    CharacterController* character = nullptr;
    BallMovement* movement = nullptr;
    // hull
    GameObject* hull = nullptr;
    GameObject* mesh = nullptr;
    SphereCollider* solid = nullptr;
    BallCollectColorController* colors = nullptr;
    SphereObjectGenerator* generator = nullptr;
    // trigger
    GameObject* trigger = nullptr;
    BallCollisionController* contacts = nullptr;
};

// Builds the ball (named "Ball") in `scene`; no frame is run.
Ball BuildBall(Scene& scene, const BallOptions& options = {});

}  // namespace br::samples
