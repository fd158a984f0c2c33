/*
 * Keeps the list of enabled lights in the order they were enabled; its front is the active sun.
 * Each light remembers its own place in the list, with SIZE_MAX meaning it is not in it.
 */
#include "engine/render/Light.h"

#include "engine/scene/Reflection.h"

namespace br {

void DirectionalLight::OnEnable() {
    if (slot_ != SIZE_MAX) return;
    slot_ = all_.size();
    all_.push_back(this);
}

void DirectionalLight::OnDisable() {
    if (slot_ == SIZE_MAX) return;
    all_.erase(all_.begin() + static_cast<std::ptrdiff_t>(slot_));
    // Erasing in place keeps that order, so the lights behind move down one: with slot 0 gone, 1
    // and 2 become 0 and 1.
    for (size_t i = slot_; i < all_.size(); ++i) all_[i]->slot_ = i;
    slot_ = SIZE_MAX;
}

BR_REGISTER_COMPONENT(DirectionalLight) {
    t.Field("color", &DirectionalLight::color);
    t.Field("intensity", &DirectionalLight::intensity);
    t.Field("ambientSkyColor", &DirectionalLight::ambientSkyColor);
    t.Field("ambientGroundColor", &DirectionalLight::ambientGroundColor);
    t.Field("shadows", &DirectionalLight::shadows);
    t.Field("shadowStrength", &DirectionalLight::shadowStrength);
    t.Field("shadowDistance", &DirectionalLight::shadowDistance);
    t.Field("shadowResolution", &DirectionalLight::shadowResolution);
    t.Field("shadowBias", &DirectionalLight::shadowBias);
}

}  // namespace br
