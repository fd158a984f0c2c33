// The bot's choice of way against a ball that, as the game's does, follows the stick a frame late.
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/glm.hpp>

#include "game/bot/AutoPlay.h"
#include "samples/Object.h"
#include "support/GameFixture.h"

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

}  // namespace
}  // namespace br::test
