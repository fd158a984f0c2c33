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

}  // namespace
}  // namespace br::test
