#pragma once
// The lane runner: a second way of moving the ball, by physics instead of the character mover.
// Switched on by BallMovement::LevelDone, it launches the ball along +z and keeps driving it
// (harder the heavier the ball), while sideways swipes choose a lane across a road of
// `roadWidth` centred where the run began. After an "EOL" trigger the drive stops and the road's
// run-out brakes the ball; once it has almost stopped the level is won.
//
//   // given: BallMovement* ballMovement
//   #include "game/ball/BallMovement.h"
//   ballMovement->LevelDone(nullptr);   // the run starts in the next frame
#include <glm/glm.hpp>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"

class BallRunController : public br::Component {
public:
    br::Ref<br::Rigidbody> rbs;
    float originXPos = 0.0f;
    glm::vec3 startInput{0.0f};
    glm::vec3 currentInput{0.0f};
    float xRatio = 0.5f;
    float targetXValue = 0.0f;
    float roadWidth = 4.0f;
    bool cutSpeed = false;
    bool movementLock = false;
    // The drag of the run-out after "EOL", so that the ball comes to rest within a few seconds.
    float brakeDrag = 2.0f;

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(br::Collider& other) override;

    // The forward acceleration for a body of this mass: 50 up to mass 1, rising to 200 at 15.
    static float DriveFor(float mass);
    // One input step from the pointer (viewport coordinates).
    void InputStep(bool pressedNow, bool held, const glm::vec3& pointer);
    bool running() const { return started_ && !movementLock; }

private:
    bool started_ = false;
};
