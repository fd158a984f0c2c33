#pragma once
// A rolling ball for the tests of the ball and of what it rolls over: a level-1 ball (diameter
// 0.75) at the origin of a 40 x 40 floor whose top is at y = 0, the game manager left in MENU so
// the joystick's direction is the test's to set. A fixture that wants the ball's separate trigger
// object sets `triggerRadius` in its constructor.
#include "game/ball/BallCollisionController.h"
#include "game/ball/BallMovement.h"
#include "game/ball/JoyStickControl.h"
#include "game/collection/CollectableController.h"
#include "game/core/GameManager.h"
#include "samples/Ball.h"
#include "samples/Stage.h"
#include "support/GameFixture.h"

namespace br::test {

class RollingBallFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        samples::BuildFloor(scene());
        gm = GameManager::Instance();
        const samples::Ball b =
            samples::BuildBall(scene(), {.position = {0, 0.4f, 0}, .rolling = true, .triggerRadius = triggerRadius});
        ball = b.object;
        controller = b.controller;
        bm = b.movement;
        contacts = b.contacts;
        step();
        joy = JoyStickControl::Instance();
        bm->diameter = 0.75f;
    }
    // The start of play at size level 1, the ball free to move.
    void Play() {
        gm->OnGameStart.Invoke();
        bm->LevelUp(1, false);
        bm->movementLock = false;
    }
    void Steer(glm::vec3 d) { joy->joystickDirection = d; }

    float triggerRadius = 0.0f;
    GameManager* gm = nullptr;
    GameObject* ball = nullptr;
    CollectableController* controller = nullptr;
    BallMovement* bm = nullptr;
    BallCollisionController* contacts = nullptr;  // with a trigger only
    JoyStickControl* joy = nullptr;
};

}  // namespace br::test
