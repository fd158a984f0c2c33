// Whole-game runs of the shipped levels with hazards, in process so that every cube can be
// watched: a bomb's cubes land, are taken again and count once each; a ball steered into a black
// hole is swallowed, throws its cubes and fails the level only after the fall.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/input/Input.h"
#include "engine/storage/Settings.h"
#include "game/ball/BallMovement.h"
#include "game/bot/AutoPlay.h"
#include "game/ball/JoyStickControl.h"
#include "game/collection/BallCollectColorController.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableController.h"
#include "game/core/GameManager.h"
#include "game/economy/LivesManager.h"
#include "game/level_objects/Bomb.h"
#include "game/levels/Level.h"
#include "game/levels/LevelManager.h"
#include "game/menus/LevelPanel.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

class HazardsPlayTest : public GameFixture {
protected:
    void TearDown() override {
        Input::Reset();
        GameFixture::TearDown();
    }
    // Plays the level with this list index (0-based) up to the start of the ball's movement.
    void Open(int index) {
        Settings::SetInt("LevelIndex", index);
        Input::Reset();
        Input::SetScreenSize({1080, 1920});
        LoadGame();
        for (int i = 0; i < 600 && !(LevelManager::Instance()->currentLevel && LevelManager::Instance()->currentLevel->isLoaded()); ++i)
            step();
        ASSERT_TRUE(LevelManager::Instance()->currentLevel->isLoaded());
        // The menu's play control, as a player presses it: the level pop-up shows; its start
        // control starts play.
        LivesManager::Instance()->PlayLevelButton();
        ASSERT_TRUE(LevelPanel::Instance());
        LevelPanel::Instance()->StartButton();
        simulate(1.5f);
        ASSERT_EQ(GameManager::Instance()->gameStatus, GameManager::GameStatus::PLAY);
        ball = BallMovement::Instance();
        growth = ball->GetComponent<CollectableController>();
        colors = ball->GetComponent<BallCollectColorController>();
    }
    // One frame with the finger dragged toward `dir` (ground x, z), as the bot's finger does.
    void Drive(glm::vec2 dir) {
        const glm::vec2 press = glm::vec2(0.5f, 0.25f) * Input::screenSize();
        Input::BeginFrame();
        if (!down_) {
            Input::PointerDown(press);
            down_ = true;
        } else {
            Input::PointerMove(press + dir * JoyStickControl::Instance()->maxDistancePixels() * 1.5f);
        }
        step();
        Watch();
    }
    // The cubes on the ball now (hidden ones too).
    std::set<const Collectable*> OnBall() const {
        std::set<const Collectable*> now;
        for (Collectable* c : ball->gameObject()->GetComponentsInChildren<Collectable>(true))
            if (c->onBall) now.insert(c);
        return now;
    }
    // One frame of the bot's own choice of way.
    void Collect() {
        Drive(bot.ChooseDirection(ball->transform()->position(), static_cast<float>(std::max(ball->level, 1)), ball->diameter));
    }
    glm::vec2 Toward(glm::vec3 at) const {
        const glm::vec3 d = at - ball->transform()->position();
        return glm::normalize(glm::vec2(d.x, d.z));
    }
    // Every landing of a watched cube on the ball.
    void Watch() {
        for (auto& [c, on] : watched_) {
            if (c->onBall && !on) ++landings[c];
            on = c->onBall;
        }
    }
    void WatchCubes(const std::set<const Collectable*>& cubes) {
        for (const Collectable* c : cubes) watched_[c] = c->onBall;
    }
    int Tallied() const {
        int sum = 0;
        for (const auto& e : colors->colorTypeAndCounts) sum += e.count;
        return sum;
    }
    int Thrown(const std::string& key) const {
        int n = 0;
        for (const auto& e : events)
            if (e.contains(key)) n += e.value("thrown", 0);
        return n;
    }

    AutoPlay bot;
    BallMovement* ball = nullptr;
    CollectableController* growth = nullptr;
    BallCollectColorController* colors = nullptr;
    std::map<const Collectable*, int> landings;

private:
    bool down_ = false;
    std::map<const Collectable*, bool> watched_;
};

// The bomb level (the second of the levels after the first 25).
TEST_F(HazardsPlayTest, ABombsCubesLandAreTakenAgainAndCountOnceEach) {
    Open(26);
    for (int f = 0; f < 60 * 30 && growth->InsideCubeCount() < 200; ++f) Collect();
    ASSERT_GE(growth->InsideCubeCount(), 200);
    EXPECT_EQ(Tallied(), growth->InsideCubeCount());
    EXPECT_EQ(static_cast<int>(OnBall().size()), growth->InsideCubeCount());

    // Straight into the nearest bomb.
    std::vector<Bomb*> bombs = scene().FindObjectsOfType<Bomb>();
    ASSERT_FALSE(bombs.empty());
    Bomb* bomb = bombs.front();
    for (Bomb* b : bombs)
        if (glm::distance(b->transform()->position(), ball->transform()->position()) <
            glm::distance(bomb->transform()->position(), ball->transform()->position()))
            bomb = b;
    const glm::vec3 bombAt = bomb->transform()->position();
    std::set<const Collectable*> before;
    int countBefore = 0;
    for (int f = 0; f < 60 * 20 && Thrown("bomb") == 0; ++f) {
        before = OnBall();
        countBefore = growth->InsideCubeCount();
        Drive(Toward(bombAt));
    }
    const int thrown = Thrown("bomb");
    ASSERT_GT(thrown, 0) << "the ball reached the bomb";
    EXPECT_EQ(Count("bomb", "exploded"), 1);
    EXPECT_LE(thrown, 150);
    EXPECT_LE(growth->InsideCubeCount(), countBefore - thrown + 8) << "only a frame's takes came in meanwhile";
    std::set<const Collectable*> knockedOff;
    for (const Collectable* c : before)
        if (!c->onBall) knockedOff.insert(c);
    EXPECT_EQ(static_cast<int>(knockedOff.size()), thrown);
    EXPECT_EQ(Tallied(), growth->InsideCubeCount()) << "the thrown cubes left the tallies";
    WatchCubes(knockedOff);

    // Gather again (other bombs may go off on the way): every landing counts once, every
    // thrown cube leaves the count and the tallies, so they stay equal all along.
    int lastCount = growth->InsideCubeCount(), lastThrown = Thrown("bomb");
    for (int f = 0; f < 60 * 20; ++f) {
        Collect();
        const int landed = growth->InsideCubeCount() - lastCount + (Thrown("bomb") - lastThrown);
        ASSERT_LE(landed, 8 + 8) << "frame " << f << ": at most a frame's takes land";
        ASSERT_GE(landed, 0) << "frame " << f;
        ASSERT_EQ(Tallied(), growth->InsideCubeCount()) << "frame " << f;
        lastCount = growth->InsideCubeCount();
        lastThrown = Thrown("bomb");
        if (GameManager::Instance()->gameStatus != GameManager::GameStatus::PLAY) break;
    }
    int retaken = 0;
    for (const Collectable* c : knockedOff) {
        if (!landings.count(c)) continue;
        ++retaken;
        // Once per time it was taken again (a later bomb may throw it too).
        EXPECT_LE(landings[c], Count("bomb", "exploded"));
    }
    EXPECT_GT(retaken, thrown / 4) << "the thrown cubes are taken again";
    EXPECT_EQ(static_cast<int>(OnBall().size()), growth->InsideCubeCount()) << "each cube on the ball counts once";
}

// The black-hole level (the fourth of the levels after the first 25).
TEST_F(HazardsPlayTest, IntoABlackHoleTheBallIsSwallowedThrowsItsCubesAndTheLevelFails) {
    Open(28);
    for (int f = 0; f < 60 * 20 && growth->InsideCubeCount() < 120; ++f) Collect();
    ASSERT_GE(growth->InsideCubeCount(), 120);
    GameObject* hole = nullptr;
    for (Collider* c : scene().FindObjectsOfType<Collider>())
        if (c->gameObject()->CompareTag("BlackHole") &&
            (!hole || glm::distance(c->transform()->position(), ball->transform()->position()) <
                          glm::distance(hole->transform()->position(), ball->transform()->position())))
            hole = c->gameObject();
    ASSERT_TRUE(hole);
    events.clear();
    int touched = -1;
    for (int f = 0; f < 60 * 30 && GameManager::Instance()->gameStatus == GameManager::GameStatus::PLAY; ++f) {
        const int held = growth->InsideCubeCount();
        if (touched < 0 && ball->movementLock) touched = f;
        if (touched < 0) Drive(Toward(hole->transform()->position()));
        else step();
        if (touched >= 0 && GameManager::Instance()->gameStatus == GameManager::GameStatus::PLAY) {
            EXPECT_GE(growth->InsideCubeCount(), held) << "nothing is thrown during the fall";
        }
    }
    ASSERT_GE(touched, 0) << "the ball reached the hole";
    ASSERT_EQ(GameManager::Instance()->gameStatus, GameManager::GameStatus::FAIL);
    // The swallow line (with the cubes thrown) comes before the failure, half a second on.
    size_t swallowed = events.size(), failed = events.size();
    for (size_t i = 0; i < events.size(); ++i) {
        if (swallowed == events.size() && events[i].contains("blackHole")) swallowed = i;
        if (failed == events.size() && events[i].value("state", "") == "FAIL") failed = i;
    }
    ASSERT_LT(swallowed, events.size());
    ASSERT_LT(failed, events.size());
    EXPECT_LT(swallowed, failed);
    EXPECT_EQ(events[swallowed]["blackHole"], "swallowed");
    EXPECT_GT(events[swallowed]["thrown"].get<int>(), 0);
    EXPECT_LE(events[swallowed]["thrown"].get<int>(), 300);
    EXPECT_EQ(Count("blackHole", "swallowed"), 1);
}

}  // namespace
}  // namespace br::test
