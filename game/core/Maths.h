#pragma once
// Small vector helpers the game's components share.
//
//   // given: glm::vec3 target, glm::vec3 position, float& height, float goal
//   #include "engine/core/Time.h"
//   const glm::vec3 dir = NormalisedOrZero(target - position);   // zero when they (nearly) meet
//   height = DampedStep(height, goal, 0.05f, br::Time::deltaTime);
#include <glm/glm.hpp>

// v at length 1, or zero when v is shorter than 1e-5 (no direction to speak of).
template <class V>
V NormalisedOrZero(const V& v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : V(0.0f);
}

// One critically damped step of `current` toward `target` over `dt`, starting from rest (the
// smoothing speed is not carried between steps); `smoothTime` is roughly the time to get there.
template <class T>
T DampedStep(const T& current, const T& target, float smoothTime, float dt) {
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    return target + (current - target) * (1.0f + x) * k;
}
