#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/scene/Scene.h"
#include "support/EngineFixture.h"

namespace br::test {
namespace {

bool Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}

using TransformTest = EngineFixture;

TEST_F(TransformTest, WorldPlacementFollowsParentsAndCacheRefreshes) {
    GameObject* a = scene().CreateGameObject("a");
    GameObject* b = scene().CreateGameObject("b", a->transform());
    b->transform()->SetLocalPosition({1, 0, 0});
    a->transform()->SetLocalScale({2, 2, 2});
    a->transform()->SetLocalEulerAngles({0, 90, 0});
    a->transform()->SetLocalPosition({0, 5, 0});
    EXPECT_TRUE(Near(b->transform()->position(), {0, 5, -2}));
    // Moving the parent again must refresh the child's cached matrix.
    a->transform()->SetLocalPosition({0, 6, 0});
    EXPECT_TRUE(Near(b->transform()->position(), {0, 6, -2}));
    EXPECT_TRUE(Near(b->transform()->InverseTransformPoint(b->transform()->position()), {0, 0, 0}));
}

TEST_F(TransformTest, ReparentingKeepsWorldOrLocalPlacement) {
    GameObject* p = scene().CreateGameObject("p");
    p->transform()->SetLocalPosition({10, 0, 0});
    p->transform()->SetLocalEulerAngles({0, 0, 90});
    GameObject* c = scene().CreateGameObject("c");
    c->transform()->SetLocalPosition({1, 2, 3});

    c->transform()->SetParent(p->transform(), true);
    EXPECT_TRUE(Near(c->transform()->position(), {1, 2, 3}));

    c->transform()->SetParent(nullptr, true);
    EXPECT_TRUE(Near(c->transform()->position(), {1, 2, 3}));

    c->transform()->SetParent(p->transform(), false);
    EXPECT_TRUE(Near(c->transform()->localPosition(), {1, 2, 3}));
    EXPECT_TRUE(Near(c->transform()->position(), p->transform()->TransformPoint({1, 2, 3})));
    EXPECT_EQ(scene().roots().size(), 1u);
}

TEST_F(TransformTest, CyclesAreRefused) {
    GameObject* a = scene().CreateGameObject("a");
    GameObject* b = scene().CreateGameObject("b", a->transform());
    a->transform()->SetParent(b->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);
    EXPECT_EQ(b->transform()->parent(), a->transform());
}

TEST_F(TransformTest, ChildListsFromNoneAndBackToNone) {
    GameObject* p = scene().CreateGameObject("p");
    Transform* t = p->transform();
    EXPECT_EQ(t->childCount(), 0u);
    EXPECT_TRUE(t->children().empty());
    EXPECT_EQ(t->Find("a"), nullptr);
    GameObject* a = scene().CreateGameObject("a", t);
    GameObject* b = scene().CreateGameObject("b", t);
    GameObject* c = scene().CreateGameObject("c", b->transform());
    EXPECT_EQ(t->Find("b/c"), c->transform());
    b->transform()->SetSiblingIndex(0);
    EXPECT_EQ(t->GetChild(0), b->transform());
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    // A dirty parent marks the children of its children dirty too.
    t->SetLocalPosition({0, 3, 0});
    EXPECT_TRUE(Near(c->transform()->position(), {0, 3, 0}));
    a->transform()->SetParent(nullptr);
    b->transform()->SetParent(nullptr);
    EXPECT_EQ(t->childCount(), 0u);
    EXPECT_TRUE(t->children().empty());
    EXPECT_EQ(b->transform()->childCount(), 1u);
}


// Moving a node whose children are stale already skips them; a child read in between (so fresh),
// or one hung under it fresh, must still follow the next move. Each step moves the root or reads a
// node; every node's world position is then checked against its locals summed up.
TEST_F(TransformTest, ChildrenFollowEveryMoveWhateverWasReadBetween) {
    GameObject* root = scene().CreateGameObject("root");
    GameObject* mid = scene().CreateGameObject("mid", root->transform());
    GameObject* leafA = scene().CreateGameObject("a", mid->transform());
    GameObject* leafB = scene().CreateGameObject("b", mid->transform());
    GameObject* loner = scene().CreateGameObject("loner");
    mid->transform()->SetLocalPosition({0, 1, 0});
    leafA->transform()->SetLocalPosition({1, 0, 0});
    leafB->transform()->SetLocalPosition({0, 0, 1});
    loner->transform()->SetLocalPosition({5, 5, 5});
    const auto expectAll = [&](const glm::vec3& r, const char* when) {
        EXPECT_TRUE(Near(mid->transform()->position(), r + glm::vec3(0, 1, 0))) << when;
        EXPECT_TRUE(Near(leafA->transform()->position(), r + glm::vec3(1, 1, 0))) << when;
        EXPECT_TRUE(Near(leafB->transform()->position(), r + glm::vec3(0, 1, 1))) << when;
    };
    Transform* t = root->transform();
    t->SetLocalPosition({1, 0, 0});
    t->SetLocalPosition({2, 0, 0});  // children stale from the first move: not visited
    (void)mid->transform()->position();  // mid fresh, its leaves still stale
    t->SetLocalPosition({3, 0, 0});
    (void)leafA->transform()->position();  // one leaf fresh, the other not
    t->SetLocalPosition({4, 0, 0});
    expectAll({4, 0, 0}, "after moves with reads between");
    t->SetLocalPosition({5, 0, 0});
    expectAll({5, 0, 0}, "after a move with everything fresh");
    // A fresh node hung under stale siblings (world placement kept), then the root moved.
    t->SetLocalPosition({6, 0, 0});
    (void)loner->transform()->position();
    loner->transform()->SetParent(mid->transform(), true);
    const glm::vec3 local = loner->transform()->localPosition();
    t->SetLocalPosition({7, 0, 0});
    EXPECT_TRUE(Near(loner->transform()->position(), glm::vec3(7, 1, 0) + local));
    expectAll({7, 0, 0}, "after hanging a fresh node below");
}

}  // namespace
}  // namespace br::test
