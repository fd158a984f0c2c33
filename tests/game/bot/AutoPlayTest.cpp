// The bot's choice of way against a ball that, as the game's does, follows the stick a frame late.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/glm.hpp>

#include "game/bot/AutoPlay.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableParent.h"
#include "game/level_objects/Bomb.h"
#include "game/levels/Level.h"
#include "game/levels/LevelManager.h"
#include "samples/Object.h"
#include "support/GameFixture.h"
#include "support/LogCapture.h"

namespace br::test {
namespace {

class AutoPlayTest : public GameFixture {};

// Two objects the ball may take, 1.4 either side of it. The ball has come a hair past the middle
// still moving toward the left one, so from where it is the right one is the nearer; each frame
// it moves by the direction chosen the frame before. Choosing afresh every frame, the bot would
// steer right while the ball went left and left while it went right, and hold it in the middle
// for good (as on level 22, where two objects stood at nearly the same distance).
TEST_F(AutoPlayTest, DrivesOnToOneOfTwoNearlyEqualObjectsWhenTheBallFollowsAFrameLate) {
    samples::BuildObject(scene(), {.at = {-1.4f, 0, 0}});
    samples::BuildObject(scene(), {.at = {1.4f, 0, 0}});
    step();
    AutoPlay bot;
    const float stride = 3.8f / 60.0f;  // a frame's move at size level 3
    glm::vec2 ball(0.5f * stride, 0.0f), pending(-1.0f, 0.0f);
    for (int frame = 0; frame < 120; ++frame) {
        const glm::vec2 dir = bot.ChooseDirection({ball.x, 0.375f, ball.y}, 3.0f, 0.75f);
        ball += pending * stride;
        pending = dir;
    }
    const float nearest = std::min(glm::distance(ball, glm::vec2(-1.4f, 0.0f)), glm::distance(ball, glm::vec2(1.4f, 0.0f)));
    EXPECT_LT(nearest, 0.2f) << "the ball stayed at x = " << ball.x;
}

// A bomb threw a cube off the ball: it lies loose again, in no object's list, and is the last one
// of the colour the level still needs. The bot drives for it rather than for a nearer object whose
// cubes do not count (which it would otherwise take, and then wander: the level never ends).
TEST_F(AutoPlayTest, DrivesForACubeABombThrewWhenItIsTheOneThatCounts) {
    LogCapture quiet;  // the manager has no level list here, and says so
    auto* manager = scene().CreateGameObject("LevelManager")->AddComponent<LevelManager>();
    GameObject* levelObject = scene().CreateGameObject("Level");
    levelObject->SetActive(false);  // never loads: it only holds the targets
    Level* level = levelObject->AddComponent<Level>();
    level->targetItems = {{ColorType::RED, 1}};
    manager->currentLevel = level;

    samples::BuildObject(scene(), {.at = {-1.0f, 0, 0}});  // nearer, its cubes of no target's colour
    CollectableParent* emptied = samples::BuildObject(scene(), {.at = {3.0f, 0, 5.0f}, .cubes = 0});
    GameObject* loose = scene().CreateGameObject("Cube");
    loose->transform()->SetPosition({3.0f, 0.075f, 0.0f});
    Collectable* thrown = loose->AddComponent<Collectable>();
    Bomb* bomb = scene().CreateGameObject("Bomb")->AddComponent<Bomb>();
    step();
    AutoPlay bot;
    const glm::vec3 ball(0.0f, 0.375f, 0.0f);
    bot.ChooseDirection(ball, 3.0f, 0.75f);  // play begins: the bot finds the level's objects
    ASSERT_TRUE(bomb->Destroy());
    step();
    emptied->isDestroyed = true;
    thrown->colorType = ColorType::RED;
    thrown->collectableParent = emptied;
    glm::vec2 dir(0.0f);
    for (int frame = 0; frame < 20; ++frame) dir = bot.ChooseDirection(ball, 3.0f, 0.75f);
    EXPECT_GT(dir.x, 0.9f) << "toward the thrown cube at x = 3, not the object at x = -1";
}

}  // namespace
}  // namespace br::test
