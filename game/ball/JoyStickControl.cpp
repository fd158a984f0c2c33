/*
 * Converts a pointer drag into a steering vector that holds until the pointer lifts, play stops or
 * Pause clears it. Update checks the game status and onPause, then InputStep handles a press, a
 * hold or a release. pressTaken_ carries the decision made at the press into the later hold
 * frames, while start keeps the point from which the drag is measured.
 */
#include "game/ball/JoyStickControl.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/Reflection.h"
#include "engine/ui/Canvas.h"
#include "game/core/GameManager.h"
#include "game/core/Maths.h"

BR_REGISTER_COMPONENT(JoyStickControl) {
    t.Field("inner", &JoyStickControl::inner);
    t.Field("innerImage", &JoyStickControl::innerImage);
    t.Field("backgroundImage", &JoyStickControl::backgroundImage);
    t.Field("maxDistance", &JoyStickControl::maxDistance);
}

void JoyStickControl::Start() {
    gameManager = GameManager::Instance();
    outImage = GetComponent<br::Image>();
    ImageSet(false);
    onPause = false;
}

void JoyStickControl::ImageSet(bool active) {
    for (br::Image* img : {outImage.Get(), innerImage.Get(), backgroundImage.Get()})
        if (img) img->SetEnabled(active);
}

float JoyStickControl::maxDistancePixels() const {
    const br::Canvas* canvas = gameObject()->GetComponentInParent<br::Canvas>(true);
    // With maxDistance 100, a canvas scale of 1.5 gives 150 pixels; without a canvas the value is
    // used unscaled.
    return maxDistance * (canvas ? canvas->scaleFactor() : 1.0f);
}

void JoyStickControl::Update() {
    if (gameManager && gameManager->gameStatus == GameManager::GameStatus::PLAY && !onPause) {
        InputStep();
        return;
    }
    // A press that was held into a menu or a pause must not steer once play goes on.
    pressTaken_ = false;
    // The base image's enabled state doubles as the sign of a joystick on show, so hiding it makes
    // this reset run once instead of every frame.
    if (outImage && outImage->enabled()) {
        ImageSet(false);
        joystickDirection = glm::vec3(0.0f);
    }
}

void JoyStickControl::InputStep() {
    const glm::vec2 screen = br::Input::screenSize();
    const glm::vec2 pointer = br::Input::mousePosition();
    const glm::vec3 viewport(screen.x > 0 ? pointer.x / screen.x : 0.0f, screen.y > 0 ? pointer.y / screen.y : 0.0f,
                             0.0f);
    if (br::Input::GetMouseButtonDown()) {
        start = viewport;
        if (start.y <= kBandTop) {
            pressTaken_ = true;
            ImageSet(true);
            transform()->SetPosition({start.x * screen.x, start.y * screen.y, 0.0f});
            if (inner) inner->transform()->SetPosition(transform()->position());
        } else {
            pressTaken_ = false;
            start = glm::vec3(0.0f);
        }
        // A tap that went down and up within this frame leaves nothing on screen.
        if (!br::Input::GetMouseButton()) {
            ImageSet(false);
            pressTaken_ = false;
        }
    } else if (br::Input::GetMouseButton()) {
        if (!pressTaken_) return;  // the drag began outside the joystick: it does not steer
        current = viewport;
        const glm::vec3 d = NormalisedOrZero(current - start);
        // start and current are fractions of the screen, so they are scaled back to pixels to
        // compare the drag with maxPixels.
        const float dx = current.x * screen.x - start.x * screen.x;
        const float dy = current.y * screen.y - start.y * screen.y;
        const float pixels = std::sqrt(dx * dx + dy * dy);
        const float maxPixels = maxDistancePixels();
        const float clamped = std::min(maxPixels, pixels);
        if (inner) inner->transform()->SetPosition(transform()->position() + d * clamped);
        // With a limit of 150 pixels, a 60 pixel drag gives 0.4 and a 300 pixel drag is cut to 1.
        // A zero limit yields no steering instead of a division by zero.
        const float strength = maxPixels == 0.0f ? 0.0f : std::clamp(clamped / maxPixels, 0.0f, 1.0f);
        joystickDirection = {d.x * strength, 0.0f, d.y * strength};
    } else if (br::Input::GetMouseButtonUp()) {
        pressTaken_ = false;
        ImageSet(false);
        joystickDirection = glm::vec3(0.0f);
    }
}

void JoyStickControl::Pause(bool isPause) {
    if (isPause) {
        ImageSet(false);
        onPause = true;
        pressTaken_ = false;
        // The direction has to be cleared here: ImageSet has just disabled the base image, so
        // Update's own reset will be skipped and an old direction would keep steering.
        joystickDirection = start = current = glm::vec3(0.0f);
    } else {
        onPause = false;
    }
}
