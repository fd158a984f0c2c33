#pragma once
// The debug level jump: type a 1-based level number, press the button, the game scene reloads
// on that level.
#include "engine/scene/Component.h"
#include "engine/ui/Widgets.h"

class SetLevel : public br::Component {
public:
    br::Ref<br::TextInput> levelInputField;

    // Levels below 1 jump to level 1; text that is not a whole number does nothing.
    void SetLevelButtonPressed();
};
