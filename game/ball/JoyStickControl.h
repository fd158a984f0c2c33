#pragma once
// The floating screen joystick: shown where a finger goes down in the lower 70 % of the screen,
// its knob follows the finger up to maxDistance, and it hides when the finger lifts. The result
// is joystickDirection on the ground plane (x = screen right, z = screen up, y = 0), length 0..1,
// which the ball movement copies every frame. It steers only while the game is in PLAY and the
// pause panel is closed.
//
// A drag only steers when its press was taken as a joystick press (in the lower band, during
// PLAY, not paused): a drag that began on the top of the screen, in a menu or under the pause
// panel leaves the ball alone until the finger lifts and goes down again.
//
// maxDistance is in pixels of the 1080 x 1920 reference screen: it is scaled with the canvas,
// so the knob keeps to the base's rim on every screen size.
//
// The pause panel subscribes Pause to its OnPause event.
#include <glm/glm.hpp>

#include "engine/ui/Graphic.h"
#include "game/core/Singleton.h"

class GameManager;

class JoyStickControl : public Singleton<JoyStickControl> {
public:
    static constexpr float kBandTop = 0.7f;  // viewport height of the joystick's band

    br::Ref<br::GameObject> inner;  // the knob node
    br::Ref<br::Image> innerImage;
    br::Ref<br::Image> outImage;  // taken from this object before the first frame
    br::Ref<br::Image> backgroundImage;
    float maxDistance = 0.0f;
    glm::vec3 joystickDirection{0.0f};
    glm::vec3 start{0.0f};
    glm::vec3 current{0.0f};
    GameManager* gameManager = nullptr;
    bool onPause = false;

    void Start() override;
    void Update() override;
    void Pause(bool isPause);

    // Shows or hides the three images together.
    void ImageSet(bool active);
    // maxDistance in screen pixels for the current screen.
    float maxDistancePixels() const;
    // Whether the current drag steers (its press was taken in the band during play).
    bool steering() const { return pressTaken_; }

private:
    void InputStep();
    bool pressTaken_ = false;
};
