// Every shipped level's ground is walled in on all four sides, high enough for the biggest ball
// to stay on it: probes just past each edge, low and near the top of a wall, are inside a wall.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Template.h"
#include "game/levels/Level.h"
#include "game/levels/LevelData.h"
#include "support/EngineFixture.h"

namespace br::test {
namespace {

class EnclosureTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Resources::SetRoot(std::filesystem::path(BR_ASSET_DIR) / "Resources");
    }
    void TearDown() override {
        Resources::SetRoot({});
        EngineFixture::TearDown();
    }
};

struct Edge {
    glm::vec3 from, to, outward;
};

TEST_F(EnclosureTest, EveryShippedGroundIsWalledIn) {
    const auto folder = Resources::Root() / "Levels" / "Items";
    int levels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        Engine::Get().NewEmptyScene("Enclosure");
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto file = LevelFiles::ReadLevelItems(text.str(), entry.path().string(), error);
        ASSERT_TRUE(file) << error;
        // A course of several floors (bridges over water, raised floors reached by ramps and lifts,
        // rails over gaps) is open where its pieces meet, by design; a ball that still leaves it is
        // put back. The plain levels stand on one walled-in ground.
        int groundPieces = 0;
        bool course = false;
        for (const auto& item : file->items) {
            const std::string name = Level::CleanItemName(item.levelItemName);
            if (name.rfind("Ground", 0) == 0) ++groundPieces;
            if ((name.rfind("Ground", 0) == 0 || name.rfind("Border", 0) == 0) &&
                !std::filesystem::exists(Resources::Root() / "Items" / "Platforms" / (name + ".json")))
                course = true;
        }
        if (course || groundPieces != 1) continue;
        std::vector<GameObject*> grounds;
        for (const auto& item : file->items) {
            const std::string name = Level::CleanItemName(item.levelItemName);
            const bool ground = name.rfind("Ground", 0) == 0;
            if (!ground && name.rfind("Border", 0) != 0) continue;
            auto tpl = Resources::LoadTemplate("Items/Platforms/" + name, &error);
            ASSERT_TRUE(tpl) << error;
            const glm::quat rot = item.rotation == glm::quat(0, 0, 0, 0) ? glm::quat(1, 0, 0, 0) : item.rotation;
            GameObject* go = Instantiate(*tpl, scene(), item.position, rot);
            if (ground) grounds.push_back(go);
        }
        ASSERT_FALSE(grounds.empty());
        step();
        for (GameObject* g : grounds)
            for (BoxCollider* top : g->GetComponentsInChildren<BoxCollider>()) {
                const glm::vec3 c = top->transform()->position();
                const glm::vec3 half = top->transform()->lossyScale() * 0.5f;
                const float inset = 0.05f;
                const float x0 = c.x - half.x + inset, x1 = c.x + half.x - inset;
                const float z0 = c.z - half.z + inset, z1 = c.z + half.z - inset;
                const Edge edges[] = {{{x0, 0, z0}, {x0, 0, z1}, {-1, 0, 0}},
                                      {{x1, 0, z0}, {x1, 0, z1}, {1, 0, 0}},
                                      {{x0, 0, z0}, {x1, 0, z0}, {0, 0, -1}},
                                      {{x0, 0, z1}, {x1, 0, z1}, {0, 0, 1}}};
                for (const Edge& e : edges) {
                    const int samples = static_cast<int>(glm::length(e.to - e.from) / 0.5f) + 1;
                    for (int i = 0; i <= samples; ++i) {
                        const glm::vec3 at = glm::mix(e.from, e.to, static_cast<float>(i) / static_cast<float>(samples));
                        for (float y : {0.1f, 0.75f}) {
                            // A small probe just past the edge, low and near a wall's top, is inside a wall.
                            const glm::vec3 probe = at + e.outward * 0.2f + glm::vec3(0, y, 0);
                            std::vector<Collider*> touching;
                            ASSERT_GT(PhysicsWorld::Get().OverlapSphere(probe, 0.05f, touching), 0u)
                                << "no wall at (" << probe.x << ", " << y << ", " << probe.z << ")";
                        }
                    }
                }
            }
        ++levels;
    }
    EXPECT_GE(levels, 30);
}

}  // namespace
}  // namespace br::test
