/*
 * Loads fixed joints with a weight and with a steady torque, and checks that they hold and report
 * the load below their limits and let go above them. A Ref is kept to each joint because a broken
 * one is removed, and the Ref can still be asked whether it is there.
 */
#include "PhysicsFixture.h"

namespace br::test {

class JointTest : public PhysicsFixture {};

TEST_F(JointTest, FixedJointBreaksPastItsLimitAndNotBelow) {
    // A 10 kg wall held to the world: its joint carries its weight, about 98 N.
    struct Case {
        float breakForce;
        bool breaks;
    };
    for (Case c : {Case{200.0f, false}, Case{50.0f, true}}) {
        SCOPED_TRACE(c.breakForce);
        // A fresh scene for each case, so the wall of the last one takes no part.
        Engine::Get().NewEmptyScene("Joint");
        GameObject* wall = Box("Wall", {0, 5, 0}, {2, 2, 0.5f});
        Rigidbody* rb = Body(wall, 10.0f);
        auto* joint = wall->AddComponent<FixedJoint>();
        joint->breakForce = c.breakForce;
        Ref<FixedJoint> ref(joint);
        simulate(1.0f);
        if (c.breaks) {
            EXPECT_FALSE(ref) << "removed, reads as absent";
            EXPECT_EQ(wall->GetComponent<FixedJoint>(), nullptr);
            // One second of free fall covers about 4.9 units, and there is no ground to stop the
            // wall.
            EXPECT_LT(wall->transform()->position().y, 2.0f) << "falls once free";
        } else {
            ASSERT_TRUE(ref);
            EXPECT_FALSE(ref->broken());
            EXPECT_NEAR(wall->transform()->position().y, 5.0f, 0.02f);
            EXPECT_NEAR(glm::length(ref->currentForce()), 98.1f, 5.0f);
            EXPECT_LT(rb->speed(), 0.05f);
        }
    }
}

// Twists its body at every fixed step.
struct Twister : Component {
    // Must be set before the first fixed step, as FixedUpdate uses it unchecked.
    Rigidbody* rb = nullptr;
    glm::vec3 torque{0.0f};
    void FixedUpdate() override { rb->AddTorque(torque); }
};

TEST_F(JointTest, TorqueLimitAndAJointToAnotherBody) {
    GameObject* anchor = Box("Anchor", {0, 5, 0}, {1, 1, 1});
    Rigidbody* a = Body(anchor, 1.0f);
    a->isKinematic = true;
    GameObject* arm = Box("Arm", {1.5f, 5, 0}, {2, 0.2f, 0.2f});
    Rigidbody* rb = Body(arm, 4.0f);
    // Without the arm's weight, the twister's 50 is the only load to compare the reading with.
    rb->useGravity = false;
    auto* joint = arm->AddComponent<FixedJoint>();
    joint->connectedBody = a;
    joint->breakTorque = 100.0f;
    auto* twister = arm->AddComponent<Twister>();
    twister->rb = rb;
    twister->torque = {0, 0, 50};
    Ref<FixedJoint> ref(joint);
    simulate(0.5f);
    ASSERT_TRUE(ref) << "50 is below the limit";
    EXPECT_NEAR(glm::length(ref->currentTorque()), 50.0f, 5.0f);
    EXPECT_NEAR(arm->transform()->position().y, 5.0f, 0.01f);
    // The load stays at 50 while the limit drops from 100 to 20, so a changed limit has to count
    // on a joint already in use.
    ref->breakTorque = 20.0f;
    simulate(0.5f);
    EXPECT_FALSE(ref);
    EXPECT_GT(glm::length(rb->angularVelocity()), 1.0f) << "spins once free";
}

}  // namespace br::test
