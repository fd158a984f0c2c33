/*
 * Drives a ball-shaped CharacterController by direct Move calls and checks where it ends up,
 * whether it is grounded and what it touched. The tests run no simulation steps: each Move is one
 * displacement, and its results are read straight afterwards. A ball of radius 0.5 on ground at y
 * = 0 should rest with its centre near 0.5, and the tolerances there are wider than the 0.02 skin.
 */
#include "PhysicsFixture.h"

namespace br::test {

class MoverTest : public PhysicsFixture {
protected:
    CharacterController* Mover(glm::vec3 pos) {
        GameObject* go = scene().CreateGameObject("Mover");
        go->transform()->SetPosition(pos);
        auto* cc = go->AddComponent<CharacterController>();
        cc->radius = 0.5f;
        cc->height = 1.0f;  // a ball
        cc->stepOffset = 0.3f;
        cc->skinWidth = 0.02f;
        // Comes after the four field writes so that it sees their final values.
        cc->Refresh();
        cc->onHit.Subscribe([this](const ControllerColliderHit& h) { hits.push_back(h); });
        return cc;
    }
    // Collects the hits of every mover a test makes, in order of arrival.
    std::vector<ControllerColliderHit> hits;
};

TEST_F(MoverTest, StaysGroundedUnderConstantDownwardDisplacement) {
    Ground();
    CharacterController* cc = Mover({0, 0.6f, 0});
    for (int i = 0; i < 120; ++i) {
        cc->Move({0, -9.81f / 60.0f, 0});
        // The ball starts 0.1 above its resting height, so the first moves are left for landing.
        if (i > 2) {
            ASSERT_TRUE(cc->isGrounded()) << "frame " << i;
            ASSERT_NEAR(cc->transform()->position().y, 0.5f, 0.03f) << "frame " << i;
        }
    }
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.back().collider->gameObject()->name(), "Ground");
    EXPECT_NEAR(hits.back().point.y, 0.0f, 0.03f);
    // In the air it is not grounded.
    cc->transform()->SetPosition({0, 5, 0});
    cc->Move({0, -0.1f, 0});
    EXPECT_FALSE(cc->isGrounded());
}

TEST_F(MoverTest, SlidesAlongAWall) {
    Ground();
    Box("Wall", {2.0f, 1, 0}, {1, 2, 20});  // face at x = 1.5
    CharacterController* cc = Mover({0, 0.52f, 0});
    // Sixty moves ask for 6 along x and 3 along z. The wall's face at 1.5 less the radius stops x
    // at 1.0, while z must still reach 3.0.
    for (int i = 0; i < 60; ++i) cc->Move(glm::vec3(0.1f, -0.16f, 0.05f));
    const glm::vec3 p = cc->transform()->position();
    EXPECT_NEAR(p.x, 1.0f, 0.05f) << "stopped at the wall, no deeper";
    EXPECT_NEAR(p.z, 3.0f, 0.1f) << "the along part of the move is kept";
    EXPECT_NEAR(p.y, 0.5f, 0.03f);
    EXPECT_TRUE(cc->collisionFlags() & kCollidedSides);
    EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [](auto& h) { return h.collider->gameObject()->name() == "Wall"; }));
}

TEST_F(MoverTest, ClimbsStepsBelowTheOffsetAndNotAbove) {
    struct Case {
        float stepHeight;
        bool climbs;
    };
    for (Case c : {Case{0.1f, true}, Case{0.25f, true}, Case{0.4f, false}, Case{0.8f, false}}) {
        SCOPED_TRACE(c.stepHeight);
        Engine::Get().NewEmptyScene("Step");
        // Hits of the last case refer to colliders of the scene just replaced.
        hits.clear();
        Ground();
        Box("Step", {12, c.stepHeight / 2, 0}, {20, c.stepHeight, 4});  // front face at x = 2
        CharacterController* cc = Mover({0, 0.52f, 0});
        // The moves ask for 6 along x, enough to pass 3 when climbing, while a blocked ball stops
        // near 1.5. The 0.4 step is above the offset of 0.3 but below the ball's centre, so the
        // round underside must not ride up over its edge.
        for (int i = 0; i < 60; ++i) cc->Move(glm::vec3(0.1f, -0.16f, 0));
        const glm::vec3 p = cc->transform()->position();
        if (c.climbs) {
            EXPECT_GT(p.x, 3.0f);
            EXPECT_NEAR(p.y, 0.5f + c.stepHeight, 0.04f);
            EXPECT_TRUE(cc->isGrounded());
        } else {
            EXPECT_LT(p.x, 2.0f);
            EXPECT_NEAR(p.y, 0.5f, 0.04f);
        }
    }
}

TEST_F(MoverTest, RadiusGrowsAtRunTimeAndPassesThroughTriggersAndOtherLayers) {
    Ground();
    Box("Zone", {3, 0.5f, 0}, {1, 1, 1}, true);
    const int ghost = Layers::Add("Ghost");
    Box("Ghostwall", {5, 1, 0}, {1, 2, 4})->SetLayer(ghost);
    CharacterController* cc = Mover({0, 0.52f, 0});
    cc->gameObject()->SetLayer(ghost);
    // Wall and mover share this layer, so switching it off against itself frees the way, while the
    // ground on another layer still carries the ball.
    Layers::SetCollision(ghost, ghost, false);
    for (int i = 0; i < 80; ++i) cc->Move(glm::vec3(0.1f, -0.16f, 0));
    EXPECT_GT(cc->transform()->position().x, 7.5f) << "went through the trigger and the other layer";
    // Growing into the ground: the next move stands the bigger ball on it.
    cc->SetRadius(1.0f);
    // Twice the new radius, so the shape stays a ball. Its centre is still near 0.5, which leaves
    // the bottom about 0.5 under the ground, and the downward move must end with it raised to 1.0.
    cc->SetHeight(2.0f);
    cc->Move({0, -0.16f, 0});
    EXPECT_NEAR(cc->transform()->position().y, 1.0f, 0.05f);
    EXPECT_TRUE(cc->isGrounded());
}

}  // namespace br::test
