/*
 * Parks the platform at its resting place on start and leaves the rest to the button's event,
 * whose handler tweens it to the active place.
 */
#include "game/level_objects/ButtonPlatform.h"

#include "engine/scene/Reflection.h"
#include "engine/tween/Tween.h"
#include "game/level_objects/InteractiveButton.h"

BR_REGISTER_COMPONENT(ButtonPlatform) {
    t.Field("elevatorTransform", &ButtonPlatform::elevatorTransform);
    t.Field("elevatorActiveTransform", &ButtonPlatform::elevatorActiveTransform);
    t.Field("elevatorDisableTransform", &ButtonPlatform::elevatorDisableTransform);
    t.Field("interactiveButton", &ButtonPlatform::interactiveButton);
}

void ButtonPlatform::Start() {
    if (elevatorTransform && elevatorDisableTransform)
        elevatorTransform->transform()->SetPosition(elevatorDisableTransform->transform()->position());
    if (!interactiveButton) return;
    // The target position is read at the press, not at the start. raised_ turns true as the slide
    // begins, and stays false if either node is unset.
    interactiveButton->buttonPressed.Subscribe(this, [this] {
        if (!elevatorTransform || !elevatorActiveTransform) return;
        raised_ = true;
        br::Tween::Move(elevatorTransform->transform(), elevatorActiveTransform->transform()->position(), 1.0f)
            .SetEase(br::Ease::OutBack)
            .SetLink(this);
    });
}
