/*
 * Lays 441 small cubes on a ground and asks the physics world for overlaps and ray hits, varying
 * the mask, length, trigger rule and result cap. The cubes stand on a regular 0.5 grid in a layer
 * of their own, so expected counts and distances follow from a plain loop or simple sums. No test
 * here runs a simulation step, so a collider that was moved, disabled or given another layer has
 * to show up correctly in the very next query.
 */
#include <algorithm>

#include "PhysicsFixture.h"

namespace br::test {

class QueryTest : public PhysicsFixture {
protected:
    void SetUp() override {
        // Must run first: it resets the layers, and Collectable is added after that.
        PhysicsFixture::SetUp();
        collectable = Layers::Add("Collectable");
        Ground();
        // A sheet of small cubes on their own layer, some rotated.
        for (int x = -10; x <= 10; ++x)
            for (int z = -10; z <= 10; ++z) {
                // Centre height is half the edge, so the cubes stand on the ground with their tops
                // at 0.15.
                GameObject* c = Box("Cube", {x * 0.5f, 0.075f, z * 0.5f}, glm::vec3(0.15f));
                // The remainder is zero for negative multiples of 3 too, so the turned cubes are
                // spread over both sides of the origin.
                if ((x + z) % 3 == 0) c->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(0, 30, 0))));
                c->SetLayer(collectable);
                cubes.push_back(c);
            }
    }
    int collectable = -1;
    std::vector<GameObject*> cubes;
};

TEST_F(QueryTest, OverlapSphereHonoursTheMaskAndMatchesABruteForceCount) {
    const glm::vec3 centre(0.3f, 0.5f, -0.2f);
    const float r = 1.5f;
    auto found = physics().OverlapSphere(centre, r, LayerMask::Of(collectable));
    int expected = 0;
    for (GameObject* c : cubes) {
        // Sphere against the cube's box, done here the slow way.
        const glm::vec3 local = glm::inverse(c->transform()->rotation()) * (centre - c->transform()->position());
        // The offset from the nearest point of the cube, in the cube's own frame; it is zero when
        // the centre lies inside. Comparing squares avoids a root, and a bare touch counts as
        // overlap.
        const glm::vec3 d = local - glm::clamp(local, glm::vec3(-0.075f), glm::vec3(0.075f));
        if (glm::dot(d, d) <= r * r) ++expected;
    }
    // Keeps the comparison from passing with two empty results.
    EXPECT_GT(expected, 10);
    EXPECT_EQ(static_cast<int>(found.size()), expected);
    for (Collider* c : found) EXPECT_EQ(c->gameObject()->layer(), collectable);

    auto ground = physics().OverlapSphere(centre, r, LayerMask::Of(0));
    ASSERT_EQ(ground.size(), 1u);
    EXPECT_EQ(ground[0]->gameObject()->name(), "Ground");
    EXPECT_EQ(physics().OverlapSphere(centre, r).size(), found.size() + 1);

    // A capped query is the start of the whole list, the cubes' part and the ground's alike.
    std::vector<Collider*> all, capped;
    physics().OverlapSphere(centre, r, all);
    // The caps cover no result, a cut within the cubes, a cut right after them, the exact total
    // and more than there is.
    for (size_t cap : {size_t{0}, size_t{1}, size_t{8}, found.size(), found.size() + 1, found.size() + 5}) {
        EXPECT_EQ(physics().OverlapSphere(centre, r, capped, LayerMask::kEverything, QueryTriggers::Collide, cap),
                  std::min(cap, all.size()));
        // The same vector is reused, so each call has to replace its content: anything left from
        // the call before would break the match with the start of all.
        EXPECT_TRUE(std::equal(capped.begin(), capped.end(), all.begin())) << "cap " << cap;
    }

    // A layer change is seen by the next query.
    found[0]->gameObject()->SetLayer(0);
    EXPECT_EQ(physics().OverlapSphere(centre, r, LayerMask::Of(collectable)).size(), found.size() - 1);
}

TEST_F(QueryTest, RaycastHonoursTheMaskAndTheLength) {
    const glm::vec3 above(0.0f, 10.0f, 0.0f);
    auto cube = physics().Raycast(above, {0, -1, 0}, kInfinity, LayerMask::Of(collectable));
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->collider->gameObject()->layer(), collectable);
    EXPECT_NEAR(cube->point.y, 0.15f, 1e-4f);
    // The cube below is turned about y only, so its top stays flat at 0.15, and 10 - 0.15 gives
    // 9.85.
    EXPECT_NEAR(cube->distance, 9.85f, 1e-4f);
    EXPECT_NEAR(cube->normal.y, 1.0f, 1e-4f);

    auto ground = physics().Raycast(above, {0, -1, 0}, kInfinity, LayerMask::Of(0));
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->collider->gameObject()->name(), "Ground");
    EXPECT_NEAR(ground->point.y, 0.0f, 1e-3f);

    // A ray of 5 from y = 10 ends at y = 5, far above the cubes.
    EXPECT_FALSE(physics().Raycast(above, {0, -1, 0}, 5.0f)) << "too short";
    EXPECT_FALSE(physics().Raycast(above, {0, 1, 0})) << "nothing above";
    // Between two cubes of the sheet the ray reaches the ground.
    auto gap = physics().Raycast({0.25f, 10, 0.25f}, {0, -1, 0});
    ASSERT_TRUE(gap);
    // The ray falls halfway between grid points 0.5 apart, and even a turned cube reaches only
    // about 0.10 from its centre.
    EXPECT_EQ(gap->collider->gameObject()->name(), "Ground");
    // Sideways along the sheet: the nearest cube.
    auto side = physics().Raycast({-20, 0.075f, 0}, {1, 0, 0}, kInfinity, LayerMask::Of(collectable));
    ASSERT_TRUE(side);
    // The first cube stands at x = -5 and is not turned, so its face is at -5 - 0.075.
    EXPECT_NEAR(side->point.x, -5.075f, 1e-3f);
}

TEST_F(QueryTest, TriggersAreHitUnlessIgnored) {
    Box("Fan", {0, 5, 0}, {3, 1, 3}, true);
    // The mask leaves out the cube at the origin, so once triggers are ignored the next hit is the
    // ground.
    auto hit = physics().Raycast({0, 10, 0}, {0, -1, 0}, kInfinity, LayerMask::Of(0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject()->name(), "Fan");
    hit = physics().Raycast({0, 10, 0}, {0, -1, 0}, kInfinity, LayerMask::Of(0), QueryTriggers::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject()->name(), "Ground");
    EXPECT_EQ(physics().OverlapSphere({0, 5, 0}, 0.5f, LayerMask::Of(0), QueryTriggers::Ignore).size(), 0u);
    EXPECT_EQ(physics().OverlapSphere({0, 5, 0}, 0.5f, LayerMask::Of(0)).size(), 1u);
}

TEST_F(QueryTest, QueriesFollowMovedAndDisabledColliders) {
    GameObject* c = cubes.front();
    c->transform()->SetPosition({30, 0.075f, 30});
    EXPECT_EQ(physics().OverlapSphere({30, 0.1f, 30}, 0.2f, LayerMask::Of(collectable)).size(), 1u);
    c->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(physics().OverlapSphere({30, 0.1f, 30}, 0.2f, LayerMask::Of(collectable)).size(), 0u);
    // Enabled again first, so the next empty result comes from the inactive object alone.
    c->GetComponent<BoxCollider>()->SetEnabled(true);
    c->SetActive(false);
    EXPECT_EQ(physics().OverlapSphere({30, 0.1f, 30}, 0.2f, LayerMask::Of(collectable)).size(), 0u);
    // Primitive shapes of the general world.
    GameObject* s = scene().CreateGameObject("Sphere");
    s->transform()->SetPosition({-30, 1, 0});
    s->AddComponent<SphereCollider>()->SetRadius(1.0f);
    // The sphere's top is at y = 2. A query of radius 1 reaches down to 1.9 here and to 2.1 in the
    // next line, so one overlaps by 0.1 and the other misses by 0.1. At x = -30 both are off the
    // ground, which ends at -20.
    EXPECT_EQ(physics().OverlapSphere({-30, 2.9f, 0}, 1.0f).size(), 1u);
    EXPECT_EQ(physics().OverlapSphere({-30, 3.1f, 0}, 1.0f).size(), 0u);
}

}  // namespace br::test
