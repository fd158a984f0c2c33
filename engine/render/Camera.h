#pragma once
// A perspective camera. The main camera is the first enabled one tagged "MainCamera" (else the
// first enabled one). It looks down its node's +Z (forward) with +Y up and +X to the right of
// the screen. Screen points are in
// pixels of the current render target with (0, 0) at the bottom left, as Input reports them.
//
//   // given: br::Transform* ball
//   glm::vec3 s = br::Camera::main()->WorldToScreenPoint(ball->position());  // s.z: distance
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace br {

enum class CameraClearFlags { SolidColor, Depth, Nothing };

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0, 0, 1};
    glm::vec3 GetPoint(float d) const { return origin + direction * d; }
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.49f, 0.71f, 0.89f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    float depth = 0.0f;  // cameras draw in increasing depth

    static Camera* main();
    static const std::vector<Camera*>& All() { return all_; }

    // Pixel size of what this camera draws into (the current render target).
    glm::vec2 pixelSize() const;
    float aspect() const;
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;
    glm::mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }

    // x, y in pixels (bottom-left origin); z the distance in front of the camera along forward.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // The inverse: z is that distance.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;  // x, y in 0..1
    Ray ScreenPointToRay(const glm::vec2& screen) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    size_t slot_ = SIZE_MAX;
    static inline std::vector<Camera*> all_;
};

}  // namespace br

BR_ENUM_NAMES(br::CameraClearFlags, "SolidColor", "Depth", "Nothing");
