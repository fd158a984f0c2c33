/*
 * Handles a one-time press: the cap travels to its target, and on arrival the colour changes, an
 * analytics event goes out and subscribers are called. Start must run first, since it finds the
 * cap's renderer and gives it the material that SetCapColor paints.
 */
#include "game/level_objects/InteractiveButton.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Reflection.h"
#include "engine/services/Analytics.h"
#include "engine/tween/Tween.h"

BR_REGISTER_COMPONENT(InteractiveButton) {
    t.Field("buttonTransform", &InteractiveButton::buttonTransform);
    t.Field("activeTransform", &InteractiveButton::activeTransform);
    t.Field("colorGradient", &InteractiveButton::colorGradient);
}

void InteractiveButton::Start() {
    br::Transform* self = transform();
    self->SetLocalRotation(self->localRotation() * glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    isPressed = false;
    meshRenderer = buttonTransform ? buttonTransform->GetComponent<br::MeshRenderer>() : nullptr;
    // The cap's own copy of its material: other buttons keep their colour.
    if (meshRenderer && !meshRenderer->materials.empty() && meshRenderer->materials[0])
        meshRenderer->materials[0] = meshRenderer->materials[0]->Clone();
    SetCapColor(0.0f);
}

void InteractiveButton::SetCapColor(float t) {
    if (meshRenderer && !meshRenderer->materials.empty() && meshRenderer->materials[0])
        meshRenderer->materials[0]->SetColor("_BaseColor", colorGradient.Evaluate(t));
}

void InteractiveButton::Pressed() {
    if (isPressed) return;
    // Set before the cap moves, so a second call during the 0.2 s travel cannot start another
    // sequence or raise the event twice.
    isPressed = true;
    auto done = [this] {
        SetCapColor(1.0f);
        br::GameEvents::Emit({{"button", "pressed"}});
        buttonPressed.Invoke();
    };
    // With no cap or no target there is nothing to animate, but the press still counts and
    // completes at once.
    if (!buttonTransform || !activeTransform) {
        done();
        return;
    }
    // The target position is read once, here. The callback captures this, hence the link to the
    // component.
    br::Tween::Sequence()
        .Append(br::Tween::Move(buttonTransform->transform(), activeTransform->transform()->position(), 0.2f))
        .OnComplete(done)
        .SetLink(this);
}
