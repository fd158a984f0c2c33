/*
 * Turns the referenced blades by a time-scaled angle each frame and does nothing without them.
 */
#include "game/level_objects/Fan.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Time.h"
#include "engine/scene/Reflection.h"

BR_REGISTER_COMPONENT(Fan) {
    t.Field("rotateSpeed", &Fan::rotateSpeed);
    t.Field("fanTransform", &Fan::fanTransform);
}

void Fan::Update() {
    if (!fanTransform) return;
    br::Transform* blades = fanTransform->transform();
    const float degrees = rotateSpeed * br::Time::deltaTime;
    // Multiplied on the right, so the turn is about the blades' own z axis: 360 degrees per second
    // over 0.02 s adds 7.2.
    blades->SetLocalRotation(blades->localRotation() * glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)));
}
