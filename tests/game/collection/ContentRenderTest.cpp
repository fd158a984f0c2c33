// Shipped objects and levels drawn headless from a game-like camera: the merged meshes show
// with their materials' colours. The pictures land in build/screenshots/ for a look.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "samples/Stage.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "game/collection/CollectableParent.h"
#include "game/collection/VoxelTemplate.h"
#include "game/levels/LevelData.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

namespace fs = std::filesystem;

// Loads shipped templates and level files, draws them into an offscreen target and saves the
// pictures. SetUp prepares the device, resource root, loader and target that Place and Leaning
// depend on, and skips the test where no headless OpenGL is available. The object test compares
// colour shares before and after placing objects, while the level test checks that each listed
// item finds a template.
class ContentRenderTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        if (!GraphicsDevice::InitHeadless()) GTEST_SKIP() << "no headless OpenGL: " << GraphicsDevice::LastError();
        Resources::SetRoot(fs::path(BR_ASSET_DIR) / "Resources");
        Material::ClearRegistry();
        VoxelTemplate::RegisterLoader();
        Renderer::Get().SetOffscreenTarget(540, 960);
    }
    void TearDown() override {
        // Root and material registry are static state shared between tests, so both are reset
        // here, also after a skipped SetUp.
        Resources::SetRoot({});
        Material::ClearRegistry();
        GameFixture::TearDown();
    }
    GameObject* Place(const std::string& name, glm::vec3 at, float yaw = 0) {
        auto tpl = Resources::LoadTemplate(name);
        // A missing template fails the test without ending it, so the remaining objects are still
        // placed and drawn.
        EXPECT_TRUE(tpl) << name;
        if (!tpl) return nullptr;
        return Instantiate(*tpl, scene(), at, glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
    }
    // Share of pixels whose colour leans clearly to one channel (0 = r, 1 = g, 2 = b).
    double Leaning(int channel) {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        // A failed read counts as no coloured pixels, which makes a later greater-than check fail.
        if (!Renderer::Get().ReadPixels(px, w, h)) return 0;
        long n = 0;
        // Four bytes a pixel; the fourth is stepped over and not compared.
        for (size_t i = 0; i + 3 < px.size(); i += 4) {
            // The remainder wraps to the other two channels: for blue (2) they are 0 and 1.
            const int c = px[i + channel], o1 = px[i + (channel + 1) % 3], o2 = px[i + (channel + 2) % 3];
            // The lead must exceed 60 over both others: (200, 130, 90) counts as red, (200, 150,
            // 90) does not.
            if (c > o1 + 60 && c > o2 + 60) ++n;
        }
        return static_cast<double>(n) / (w * h);
    }
    std::string Shot(const std::string& name) { return std::string(BR_SCREENSHOT_DIR) + "/" + name; }
};

TEST_F(ContentRenderTest, ObjectsShowTheirColours) {
    auto stage = samples::BuildStage(scene(), 40.0f, {0, 5.5f, -7.5f}, {0, 0.6f, 1.5f});
    stage.ground->materials = {Material::Find("Ground_Meadow")};
    step();
    // Taken with the stage alone, so colour already in the picture is not credited to the objects.
    const double redBefore = Leaning(0), blueBefore = Leaning(2);

    Place("Items/Base/MiniItems/Apple", {-2.2f, 0, -2.5f}, 20);
    Place("Items/Base/MiniItems/TrafficCone", {-1.0f, 0, -2.6f});
    Place("Items/Base/MiniItems/Donut", {0.3f, 0, -2.6f});
    Place("Items/Base/MiniItems/GiftBox", {1.5f, 0, -2.6f}, 30);
    Place("Items/Base/Theme1/Hydrant", {2.6f, 0, -2.4f});
    Place("Items/Base/Theme1/Car", {-2.0f, 0, -0.5f}, 60);
    Place("Items/Base/Theme1/CarBlue", {1.8f, 0, -0.5f}, -50);
    Place("Items/Theme_1/Tree", {-3.2f, 0, 2.0f});
    Place("Items/Base/Theme2/Tractor", {0.4f, 0, 2.2f}, 200);
    Place("Items/Base/Theme1/House", {0.0f, 0, 7.0f}, 180);
    Place("Items/Theme_1/PineTree", {3.6f, 0, 2.0f});
    step(2);
    ASSERT_TRUE(Renderer::Get().SaveScreenshot(Shot("content_objects.png")));
    // Red (apple, car, hydrant) and blue (the second car, windows) now fill part of the picture.
    EXPECT_GT(Leaning(0), redBefore + 0.005);
    EXPECT_GT(Leaning(2), blueBefore + 0.002);
}

TEST_F(ContentRenderTest, LevelsFromTheGameCamera) {
    // Levels 1, 10 and 25 as the player counts them.
    for (const char* level : {"Level_0", "Level_9", "Level_24"}) {
        SCOPED_TRACE(level);
        // A new scene for each level keeps the previous level's items out of the picture.
        Engine::Get().NewEmptyScene(level);
        // Cuts off the six characters of "Level_", so "Level_24" gives 24, the one index here that
        // gets the higher camera.
        const int index = std::stoi(std::string(level).substr(6));
        const bool big = index > 20;
        auto stage = samples::BuildStage(scene(), 1.0f, big ? glm::vec3{0, 16, -12} : glm::vec3{0, 7, -6},
                                         big ? glm::vec3{0, 0, 12} : glm::vec3{0, 0, 4});
        stage.ground->gameObject()->SetActive(false);
        std::ifstream in(fs::path(BR_ASSET_DIR) / "Resources/Levels/Items" / (std::string(level) + ".json"));
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto items = LevelFiles::ReadLevelItems(text.str(), level, error);
        ASSERT_TRUE(items) << error;
        // 0, 9 and 24 are all multiples of 3, so each of these levels uses theme 1.
        const int theme = index % 3 + 1;  // as the generator assigns them
        int placed = 0;
        for (const auto& item : items->items) {
            // Drops a copy suffix: "Tree (3)" becomes "Tree". A name without " (" stays whole, as
            // find then returns npos.
            std::string name = item.levelItemName.substr(0, item.levelItemName.find(" ("));
            // The order matters: the first folder that has the name wins, so the theme's own
            // version goes before the shared ones.
            for (const std::string& folder : {"Items/Base/Theme" + std::to_string(theme) + "/", std::string("Items/Base/MiniItems/"),
                                             std::string("Items/Theme_1/"), std::string("Items/Platforms/")})
                if (auto tpl = Resources::Exists(folder + name) ? Resources::LoadTemplate(folder + name) : nullptr) {
                    Instantiate(*tpl, scene(), item.position, item.rotation);
                    ++placed;
                    break;
                }
        }
        // The break lets an item count once at most, so equal numbers mean that no item went
        // without a template.
        EXPECT_EQ(placed, static_cast<int>(items->items.size()));
        step(2);
        ASSERT_TRUE(Renderer::Get().SaveScreenshot(Shot(std::string("content_") + level + ".png")));
    }
}

}  // namespace
}  // namespace br::test
