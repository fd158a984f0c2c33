// The bot's choice of way against a ball that, as the game's does, follows the stick a frame late.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/glm.hpp>

#include "engine/physics/Collider.h"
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

class AutoPlayTest : public GameFixture {
protected:
    // A level manager whose current level asks for `count` red cubes; the level never loads, it
    // only holds the targets.
    void AskForRed(int count) {
        auto* manager = scene().CreateGameObject("LevelManager")->AddComponent<LevelManager>();
        GameObject* levelObject = scene().CreateGameObject("Level");
        levelObject->SetActive(false);
        Level* level = levelObject->AddComponent<Level>();
        level->targetItems = {{ColorType::RED, count}};
        manager->currentLevel = level;
    }
};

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
    AskForRed(1);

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

// Two objects the ball may take, the nearer one worse for what the level still needs: 20 red
// cubes among 600 others when 50 are asked for (eating through the others at the game's take
// rate costs more than the way to an all-red one), or 30 red ones when 400 are asked for and a
// bigger all-red one stands a little farther. The bot drives for the farther one first.
TEST_F(AutoPlayTest, WeighsObjectsByWhatOfThemTheLevelStillNeeds) {
    LogCapture quiet;  // the manager has no level list here, and says so
    struct Case {
        int asked;
        float nearAt;
        int nearCubes, nearRed;
        float farAt;
        int farCubes;
    };
    for (const Case& c : {Case{50, -2.0f, 620, 20, 5.0f, 100}, Case{400, -4.0f, 30, 30, 4.5f, 300}}) {
        SCOPED_TRACE(c.asked);
        Engine::Get().NewEmptyScene("Test");
        SingletonRegistry::ResetAll();
        AskForRed(c.asked);
        auto build = [&](float x, int cubes, int red) {
            CollectableParent* p = samples::BuildObject(scene(), {.at = {x, 0, 0}, .cubes = cubes, .columns = 10});
            for (Collectable* cube : p->cubesParent->GetComponentsInChildren<Collectable>(true))
                cube->colorType = red-- > 0 ? ColorType::RED : ColorType::BLUE;
        };
        build(c.nearAt, c.nearCubes, c.nearRed);
        build(c.farAt, c.farCubes, c.farCubes);
        step();
        AutoPlay bot;
        const glm::vec2 dir = bot.ChooseDirection({0.0f, 0.375f, 0.0f}, 3.0f, 0.75f);
        EXPECT_GT(dir.x, 0.9f) << "toward the all-red object at x = " << c.farAt << ", not the one at x = " << c.nearAt;
    }
}

// A cube of an object's group, placed by hand (in the group's space, on the object's origin).
Collectable* AddCube(Scene& scene, CollectableParent* p, const glm::vec3& local) {
    GameObject* c = scene.CreateGameObject("Cube", p->cubesParent->transform());
    c->transform()->SetLocalPosition(local);
    c->transform()->SetLocalScale(glm::vec3(0.15f));
    c->AddComponent<BoxCollider>();
    return c->AddComponent<Collectable>();
}

// A pushed object carries its cubes away on its movable mesh. Once the ball is big enough the
// object opens, its cubes show and the movable mesh is hidden, but it stays where the push left
// it: the bot drives there, not to where the object stood at first.
TEST_F(AutoPlayTest, DrivesForAPushedObjectWhereThePushLeftIt) {
    LogCapture quiet;  // no level list here, and the manager says so
    CollectableParent* pushed = samples::BuildObject(scene(), {.level = 2});
    step();
    ASSERT_TRUE(pushed->Move({0.0f, 0.375f, -1.0f}, 1.0f));  // a level 1 ball pushes it
    pushed->DisableNonStaticCollider();
    step();
    pushed->nonStaticTotalMeshTransform->transform()->SetPosition({4.0f, 0.0f, 0.0f});
    AutoPlay bot;
    const glm::vec2 dir = bot.ChooseDirection({0.0f, 0.375f, -4.0f}, 3.0f, 0.75f);
    EXPECT_GT(dir.x, 0.6f) << "toward (4, 0), where its cubes are, not its first place (0, 0)";
}

// Stalls by an opened object that does not break: its middle eaten out and the cubes left either
// above the ball's reach or off to one side. The bot turns to the nearest cube it can take (not
// to the column straight above), and when an object is banned and nothing else is left, it goes
// back for that object rather than wander.
TEST_F(AutoPlayTest, LeavesAnEatenOutMiddleForACubeInReachAndComesBackToABannedObject) {
    LogCapture quiet;  // no level list here, and the manager says so
    CollectableParent* eaten = samples::BuildObject(scene(), {.cubes = 0});
    for (int k = 0; k < 6; ++k) AddCube(scene(), eaten, {0.0f, 1.2f + 0.15f * static_cast<float>(k), 0.0f});
    AddCube(scene(), eaten, {1.5f, 0.075f, 0.0f});
    AddCube(scene(), eaten, {-2.5f, 0.075f, 0.0f});
    step();
    eaten->DisableNonStaticCollider();
    step();
    AutoPlay bot;
    const glm::vec3 stuck(0.0f, 0.375f, 0.0f);  // the ball stays in the middle
    glm::vec2 dir(0.0f);
    for (int frame = 0; frame < 60; ++frame) dir = bot.ChooseDirection(stuck, 1.0f, 0.75f);
    EXPECT_GT(dir.x, 0.9f) << "toward the low cube at x = 1.5";

    AutoPlay patient;
    patient.patienceFrames = 20;
    samples::BuildObject(scene(), {.at = {0.0f, 0.0f, 6.0f}});
    step();
    for (int frame = 0; frame < 60; ++frame) dir = patient.ChooseDirection({0.0f, 0.375f, 20.0f}, 1.0f, 0.75f);
    EXPECT_LT(dir.y, -0.9f) << "back toward the banned objects at z = 0 and 6, not a wander";
}

// Loose cubes of a broken object: one lies in the strip along the ground's edge that the ball
// keeps out of (it cannot come near enough to take it), one further off inside. The bot drives
// for the one it can take instead of pressing against the edge.
TEST_F(AutoPlayTest, LeavesALooseCubeAtTheGroundsEdgeItCannotReach) {
    LogCapture quiet;  // no level list here, and the manager says so
    GameObject* ground = scene().CreateGameObject("Ground");
    GameObject* top = scene().CreateGameObject("Top", ground->transform());
    top->transform()->SetPosition({0.0f, -0.05f, 0.0f});
    top->AddComponent<BoxCollider>()->SetSize({10.0f, 0.1f, 10.0f});
    CollectableParent* broken = samples::BuildObject(scene(), {.cubes = 0});
    AddCube(scene(), broken, {4.9f, 0.075f, 0.0f});
    AddCube(scene(), broken, {1.0f, 0.075f, 0.0f});
    step();
    broken->DisableNonStaticCollider();
    broken->isDestroyed = true;
    step();
    AutoPlay bot;
    glm::vec2 dir(0.0f);
    for (int frame = 0; frame < 20; ++frame) dir = bot.ChooseDirection({3.5f, 0.375f, 0.0f}, 1.0f, 0.75f);
    EXPECT_LT(dir.x, -0.9f) << "toward the cube at x = 1, not the one 0.1 from the edge";
}

// A broken object's loose cubes as the ball takes them and others join its list: each look aims
// at the nearest red one there is then (the level asks for red), never at one that left the list,
// and at the nearest of the others once no red one is left.
TEST_F(AutoPlayTest, FollowsABrokenObjectsLooseCubesAsItsListChanges) {
    LogCapture quiet;  // no level list here, and the manager says so
    AskForRed(5);
    CollectableParent* broken = samples::BuildObject(scene(), {.cubes = 0});
    auto cube = [&](float x, ColorType colour) {
        Collectable* c = AddCube(scene(), broken, {x, 0.075f, 0.0f});
        c->colorType = colour;
        return c;
    };
    Collectable* nearRed = cube(2.0f, ColorType::RED);
    cube(-1.0f, ColorType::BLUE);
    Collectable* farRed = cube(-3.0f, ColorType::RED);
    step();
    broken->DisableNonStaticCollider();
    broken->isDestroyed = true;
    step();
    AutoPlay bot;
    const glm::vec3 ball(0.0f, 0.375f, 0.0f);
    auto steer = [&] {
        glm::vec2 dir(0.0f);
        for (int frame = 0; frame < 16; ++frame) dir = bot.ChooseDirection(ball, 3.0f, 0.75f);
        return dir.x;
    };
    auto drop = [&](Collectable* c) { std::erase(broken->collectables, Ref<Collectable>(c)); };
    EXPECT_GT(steer(), 0.9f) << "toward the red cube at x = 2, not the nearer blue one";
    drop(nearRed);
    EXPECT_LT(steer(), -0.9f) << "on to the red one at x = -3";
    // One joins the list at its end, and another red one is taken.
    broken->collectables.emplace_back(cube(4.0f, ColorType::RED));
    drop(farRed);
    EXPECT_GT(steer(), 0.9f) << "toward the red one that joined at x = 4";
    // The list in another order (each cube keeps its own colour), then no red one left.
    std::reverse(broken->collectables.begin(), broken->collectables.end());
    EXPECT_GT(steer(), 0.9f) << "still toward the red one at x = 4";
    drop(broken->collectables.front().Get());
    EXPECT_LT(steer(), -0.9f) << "toward the blue one at x = -1, the only one left";
}

}  // namespace
}  // namespace br::test
