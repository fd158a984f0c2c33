/*
 * Turns the swirl by rotateSpeed times the frame time, so its pace does not depend on the frame
 * rate.
 */
#include "game/level_objects/BlackHole.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

BR_REGISTER_COMPONENT(BlackHole) {
    t.Field("swirl", &BlackHole::swirl);
    t.Field("rotateSpeed", &BlackHole::rotateSpeed);
}

void BlackHole::Update() {
    if (!swirl) return;
    br::Transform* t = swirl->transform();
    // Multiplying on the left turns it about its parent's y axis, even when the swirl itself is
    // tilted.
    t->SetLocalRotation(glm::angleAxis(glm::radians(rotateSpeed * br::Time::deltaTime), glm::vec3(0, 1, 0)) * t->localRotation());
}
