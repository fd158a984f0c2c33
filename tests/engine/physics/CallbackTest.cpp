/*
 * Checks which trigger and contact callbacks arrive, how often and on which side. Recorded objects
 * write to one shared log_ in lines of the form listener:event:other, such as "Zone:enter:Ball",
 * and Count tallies exact matches. Events come out of the physics step, so each test moves or
 * switches an object, steps, and then reads the log. Unless a test clears the log, its counts are
 * running totals.
 */
#include "PhysicsFixture.h"

namespace br::test {

class CallbackTest : public PhysicsFixture {
protected:
    // A kinematic ball with a trigger-less sphere, moved by its node like the game's touch sphere.
    GameObject* Ball(glm::vec3 pos, bool triggerSphere = false) {
        GameObject* go = scene().CreateGameObject("Ball");
        go->transform()->SetPosition(pos);
        auto* s = go->AddComponent<SphereCollider>();
        s->radius = 0.5f;
        s->isTrigger = triggerSphere;
        auto* rb = go->AddComponent<Rigidbody>();
        // Gravity and contacts do not move a kinematic body, so the ball goes only where a test
        // puts it.
        rb->isKinematic = true;
        Record(go);
        return go;
    }
    int Count(const std::string& line) const { return static_cast<int>(std::count(log_.begin(), log_.end(), line)); }
};

TEST_F(CallbackTest, TriggerEnterAndExitOnceEachOnBothSides) {
    // With a solid ball only the zone is a trigger, with a trigger ball both are; the same four
    // events are expected either way.
    for (bool ballIsTrigger : {false, true}) {
        SCOPED_TRACE(ballIsTrigger);
        log_.clear();
        GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
        Record(zone);
        GameObject* ball = Ball({-5, 0, 0}, ballIsTrigger);
        // Goes from x = -5 to 5 in steps of 0.1. The ball's radius of 0.5 and the zone's half
        // width of 1 make them overlap from about -1.5 to 1.5, so no step can jump over the zone.
        for (int i = 0; i <= 100; ++i) {
            ball->transform()->SetPosition({-5 + i * 0.1f, 0, 0});
            step();
        }
        EXPECT_EQ(Count("Zone:enter:Ball"), 1);
        EXPECT_EQ(Count("Ball:enter:Zone"), 1);
        EXPECT_EQ(Count("Zone:exit:Ball"), 1);
        EXPECT_EQ(Count("Ball:exit:Zone"), 1);
        // Four lines in all rules out any event besides those counted above.
        EXPECT_EQ(log_.size(), 4u);
        // Enter comes first.
        EXPECT_LT(std::find(log_.begin(), log_.end(), "Zone:enter:Ball") - log_.begin(),
                  std::find(log_.begin(), log_.end(), "Zone:exit:Ball") - log_.begin());
        scene().Destroy(zone);
        scene().Destroy(ball);
        // Lets both removals finish before the next round clears the log and uses the same names
        // again.
        step();
    }
}

TEST_F(CallbackTest, DeactivatingATriggerDeliversExitOnceAndReactivatingEntersAgain) {
    GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    Record(zone);
    GameObject* ball = Ball({0, 0, 0});
    step(3);
    EXPECT_EQ(Count("Ball:enter:Zone"), 1);
    zone->SetActive(false);
    step(3);
    EXPECT_EQ(Count("Ball:exit:Zone"), 1);
    EXPECT_EQ(Count("Zone:exit:Ball"), 0) << "an inactive object hears nothing";
    zone->SetActive(true);
    step(3);
    // The second enter: one from the start and one from switching the zone back on.
    EXPECT_EQ(Count("Ball:enter:Zone"), 2);
    EXPECT_EQ(Count("Zone:enter:Ball"), 2);
    // The ball leaving by deactivation tells the zone once.
    ball->SetActive(false);
    step(3);
    // The zone's first exit, since it heard none when it was itself switched off.
    EXPECT_EQ(Count("Zone:exit:Ball"), 1);
    // Destroying the zone while the ball sits inside also ends the pair once.
    ball->SetActive(true);
    step(2);
    scene().Destroy(zone);
    step(3);
    // One exit from switching the zone off and one from destroying it; the ball heard nothing when
    // it was itself switched off. The three enters are the start, the zone's return and the ball's
    // return.
    EXPECT_EQ(Count("Ball:exit:Zone"), 2) << testing::PrintToString(log_);
    EXPECT_EQ(Count("Ball:enter:Zone"), 3);
}

TEST_F(CallbackTest, DisabledCollidersSendNothing) {
    GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    Record(zone);
    zone->GetComponent<BoxCollider>()->SetEnabled(false);
    GameObject* ball = Ball({-3, 0, 0});
    for (int i = 0; i <= 60; ++i) {
        // Leads the ball from x = -3 to 3, right through the disabled zone.
        ball->transform()->SetPosition({-3 + i * 0.1f, 0, 0});
        step();
    }
    EXPECT_TRUE(log_.empty());
}

TEST_F(CallbackTest, ContactBeginsAndEndsWithPointsAndNormals) {
    GameObject* ground = Ground();
    Record(ground);
    GameObject* crate = Box("Crate", {0, 2, 0}, {1, 1, 1});
    Body(crate);
    Recorder* rec = Record(crate);
    simulate(2.0f);
    EXPECT_EQ(Count("Crate:begin:Ground"), 1);
    EXPECT_EQ(Count("Ground:begin:Crate"), 1);
    ASSERT_FALSE(rec->collisions.empty());
    // The first entry is the impact itself, when the crate still had its falling speed.
    const Collision& c = rec->collisions.front();
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.05f);
    EXPECT_GT(c.contacts[0].normal.y, 0.9f) << "from the ground towards the crate";
    EXPECT_LT(c.relativeVelocity.y, -1.0f) << "the crate was falling onto it";
    // Lifts the crate clear of the ground, which has to end the contact on both sides.
    crate->transform()->SetPosition({0, 5, 0});
    step(2);
    EXPECT_EQ(Count("Crate:end:Ground"), 1);
    EXPECT_EQ(Count("Ground:end:Crate"), 1);
}

TEST_F(CallbackTest, CollisionMatrixKeepsLayersApart) {
    const int ghost = Layers::Add("Ghost");
    Layers::SetCollision(ghost, 0, false);
    GameObject* ground = Ground();
    Record(ground);
    // Lies below the ground in the crate's path. The log must stay empty even as the crate passes
    // through, so the layer matrix has to hold for triggers as well as solids.
    GameObject* zone = Box("Zone", {0, -5, 0}, {4, 2, 4}, true);
    Record(zone);
    GameObject* crate = Box("Crate", {0, 2, 0}, {1, 1, 1});
    crate->SetLayer(ghost);
    Body(crate);
    Record(crate);
    simulate(2.0f);
    EXPECT_LT(crate->transform()->position().y, -3.0f) << "falls through the ground";
    EXPECT_TRUE(log_.empty());
    // Switching the layer back makes it solid again from the next step.
    crate->transform()->SetPosition({0, 2, 0});
    crate->SetLayer(0);
    simulate(2.0f);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
}

// A collider on a body may turn into a trigger and back while the body lives: as a trigger the
// body falls through the ground and the ground reports it passing; solid again, it rests.
TEST_F(CallbackTest, AColliderOnABodyTurnsTriggerAndBack) {
    Record(Ground());
    GameObject* ball = scene().CreateGameObject("Ball");
    ball->transform()->SetPosition({0, 2, 0});
    auto* sphere = ball->AddComponent<SphereCollider>();
    sphere->radius = 0.5f;
    sphere->Refresh();
    Rigidbody* rb = Body(ball);
    step(3);
    // Switched while the ball is still in the air, so it meets the ground as a trigger.
    sphere->SetTrigger(true);
    simulate(1.0f);
    EXPECT_LT(ball->transform()->position().y, 0.0f) << "a trigger holds nothing up";
    EXPECT_NE(std::find(log_.begin(), log_.end(), "Ground:enter:Ball"), log_.end());
    ball->transform()->SetPosition({0, 2, 0});
    // Clears the speed gained in the fall, so the second drop starts from rest like the first.
    rb->SetVelocity(glm::vec3(0.0f));
    // Comes after the ball is back above the ground; made solid further down, it would have
    // nothing beneath it to rest on.
    sphere->SetTrigger(false);
    simulate(2.0f);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f) << "a solid again, it rests on the ground";
}

}  // namespace br::test
