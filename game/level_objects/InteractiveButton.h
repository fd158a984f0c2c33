#pragma once
// A floor button. The ball's ground pass calls Pressed() when a big enough ball rolls onto it:
// the cap sinks to `activeTransform` in 0.2 s, takes the pressed colour and `buttonPressed` is
// raised, once; later presses do nothing.
//
//   // given: InteractiveButton* button, br::GameObject* gate
//   button->buttonPressed.Subscribe(gate, [gate] { gate->SetActive(false); });   // the way opens
#include "engine/core/Event.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class InteractiveButton : public br::Component {
public:
    br::Event<> buttonPressed;
    br::Ref<br::GameObject> buttonTransform;  // the cap
    br::Ref<br::GameObject> activeTransform;  // where the cap goes when pressed
    br::Gradient colorGradient;               // 0: idle colour, 1: pressed colour
    br::Ref<br::MeshRenderer> meshRenderer;
    bool isPressed = false;

    void Start() override;
    void Pressed();

private:
    void SetCapColor(float t);
};
