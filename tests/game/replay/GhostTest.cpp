/*
 * Tests the ghost first as plain path arithmetic, then in the game scene. Ghost::At is checked on
 * a hand-made path. The scene test wins a level so that the recorder leaves a best run, plays the
 * level again to compare the ghost's position with that file, and plays once more with the setting
 * off.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/core/GameManager.h"
#include "game/core/UIManager.h"
#include "game/replay/Ghost.h"
#include "game/replay/ReplayRecorder.h"
#include "game/replay/RunHash.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

TEST(GhostPathTest, FollowsThePathBetweenItsPointsAndStopsAtItsEnd) {
    const std::vector<glm::vec4> path = {{0, 0, 0, 1}, {1, 0, 2, 1}, {1, 0, 4, 2}};
    // Path points lie 0.1 s apart, so 0.05 s falls halfway between the first two, and 0.15 s
    // blends the fourth component from 1 and 2 to 1.5. Times outside the path hold its nearest
    // end.
    const std::pair<double, glm::vec4> cases[] = {
        {-1.0, path[0]}, {0.0, path[0]}, {0.05, {0.5f, 0, 1, 1}}, {0.1, path[1]}, {0.15, {1, 0, 3, 1.5f}}, {9.0, path[2]}};
    for (auto [t, want] : cases) EXPECT_LT(glm::length(Ghost::At(path, t) - want), 1e-4f) << t << " s";
    EXPECT_EQ(Ghost::At({}, 1.0), glm::vec4(0.0f));
}

class GhostTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Replays are files and outlast a test; a best run left behind would break the check that
        // there is nothing to race before the first win.
        std::filesystem::remove_all(ReplayRecorder::Folder());
        Engine::Get().GetModule<RunHash>();
        Engine::Get().GetModule<ReplayRecorder>();
        ghost = &Engine::Get().GetModule<Ghost>();
    }
    void TearDown() override {
        std::filesystem::remove_all(ReplayRecorder::Folder());
        GameFixture::TearDown();
    }
    GameManager* Play() {
        // Set on each call, so every round plays the level whose best run is filed under L0.
        Settings::SetInt("LevelIndex", 0);
        LoadGame();
        step();
        UIManager::Instance()->StartGameButton();
        simulate(0.1f);
        return GameManager::Instance();
    }
    GameObject* GhostObject() { return ghost->object(); }
    Ghost* ghost = nullptr;
};

TEST_F(GhostTest, AWonLevelIsRacedByItsBestRunAndTheSettingSwitchesItOff) {
    GameManager* gm = Play();
    ASSERT_NE(GhostObject(), nullptr) << "made in every game scene";
    EXPECT_FALSE(ghost->hasRun()) << "nothing to race before the first win";
    simulate(3.0f);
    gm->Success();
    step();

    gm = Play();
    ASSERT_TRUE(ghost->hasRun());
    simulate(1.0f);
    EXPECT_TRUE(ghost->shown());
    std::string error;
    auto best = ReadReplayFile(ReplayRecorder::BestFile("L0"), error);
    ASSERT_TRUE(best) << error;
    GameObject* g = GhostObject();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->GetComponent<Collider>(), nullptr) << "drawn only";
    // About a second into play, where the best run was a second in (to a frame).
    const glm::vec3 at = g->transform()->position();
    float nearest = 1e9f;
    // Play() has already run 0.1 s, so the ghost is about 1.1 s in. Taking the nearest of the
    // samples from 0.9 to 1.2 s, one per 60 Hz frame, keeps the check from hanging on the exact
    // frame.
    for (double t = 0.9; t <= 1.2; t += 1.0 / 60.0) nearest = std::min(nearest, glm::length(at - glm::vec3(Ghost::At(best->ghost, t))));
    EXPECT_LT(nearest, 0.05f);
    gm->Fail();
    step(2);
    EXPECT_FALSE(ghost->shown()) << "gone once the level is decided";

    Ghost::SetEnabled(false);
    Play();
    simulate(1.0f);
    EXPECT_FALSE(ghost->hasRun());
    EXPECT_FALSE(ghost->shown());
    EXPECT_NE(GhostObject(), nullptr) << "still made, so the scene is numbered the same";
}

}  // namespace
}  // namespace br::test
