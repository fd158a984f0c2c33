#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"

namespace br {

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : all_) {
        if (c->gameObject()->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

glm::vec2 Camera::pixelSize() const {
    const glm::ivec2 s = Renderer::CurrentTargetSize();
    if (s.x > 0 && s.y > 0) return glm::vec2(s);
    return Input::screenSize();
}

float Camera::aspect() const {
    const glm::vec2 s = pixelSize();
    return s.y > 0 ? s.x / s.y : 1.0f;
}

glm::mat4 Camera::viewMatrix() const {
    // The node's +X is the screen's right, +Y up, +Z into the screen (a left-handed view, the
    // way the game's scenes are laid out); GL's view space looks down -Z, so z is flipped. The
    // flip mirrors winding: the renderer culls with clockwise front faces in camera passes.
    const Transform* t = transform();
    const glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
    return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

glm::mat4 Camera::projectionMatrix() const {
    // Explicitly GL's -1..1 depth: the build's GLM settings must not change what GL expects.
    return glm::perspectiveRH_NO(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const glm::vec4 clip = viewProjectionMatrix() * glm::vec4(world, 1.0f);
    const float w = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
    const glm::vec3 ndc = glm::vec3(clip) / w;
    const float dist = glm::dot(world - transform()->position(), transform()->forward());
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, dist};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 v = WorldToViewportPoint(world);
    const glm::vec2 size = pixelSize();
    return {v.x * size.x, v.y * size.y, v.z};
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
    const glm::vec2 size = pixelSize();
    const glm::vec2 ndc = screen / size * 2.0f - 1.0f;
    const glm::mat4 inv = glm::inverse(viewProjectionMatrix());
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
    a /= a.w;
    b /= b.w;
    return {glm::vec3(a), glm::normalize(glm::vec3(b - a))};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    const Ray ray = ScreenPointToRay(glm::vec2(screen));
    // z is measured along forward, not along the ray.
    const float along = glm::dot(ray.direction, transform()->forward());
    const glm::vec3 eye = transform()->position();
    return eye + ray.direction * (screen.z / std::max(along, 1e-6f));
}

void Camera::OnEnable() {
    if (slot_ != SIZE_MAX) return;
    slot_ = all_.size();
    all_.push_back(this);
}

void Camera::OnDisable() {
    if (slot_ == SIZE_MAX) return;
    all_.erase(all_.begin() + static_cast<std::ptrdiff_t>(slot_));
    for (size_t i = slot_; i < all_.size(); ++i) all_[i]->slot_ = i;
    slot_ = SIZE_MAX;
}

BR_REGISTER_COMPONENT(Camera) {
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("nearClipPlane", &Camera::nearClipPlane);
    t.Field("farClipPlane", &Camera::farClipPlane);
    t.Field("backgroundColor", &Camera::backgroundColor);
    t.Field("clearFlags", &Camera::clearFlags);
    t.Field("depth", &Camera::depth);
}

}  // namespace br
