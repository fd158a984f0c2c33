// A field of 3000 coloured cubes drawn headless through the batch alone (their own renderers
// off): each cube's colour lands where the cube stands, the gaps show the ground, and the frame
// holds one draw for all of them, also in a frame with two rebuilds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "samples/CubeField.h"
#include "engine/scene/GameObject.h"
#include "game/rendering/DrawCubeController.h"
#include "support/GameFixture.h"

namespace {

class DrawCubesHeadless : public br::test::GameFixture {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (!br::GraphicsDevice::InitHeadless()) GTEST_SKIP() << "no headless OpenGL: " << br::GraphicsDevice::LastError();
        GameFixture::SetUp();
        br::Renderer::Get().SetOffscreenTarget(540, 960);
    }
};

glm::ivec3 PixelAt(const std::vector<uint8_t>& rgba, int w, int h, glm::vec2 p) {
    const int x = std::clamp(static_cast<int>(p.x), 0, w - 1);
    const int y = std::clamp(h - 1 - static_cast<int>(p.y), 0, h - 1);
    const uint8_t* c = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    return {c[0], c[1], c[2]};
}

// Same dominant channels as the wanted colour, lit and not black.
bool LooksLike(const glm::ivec3& got, const br::Color& want) {
    const glm::vec3 g(got), w(want.r, want.g, want.b);
    const float gMax = std::max({g.x, g.y, g.z});
    if (gMax < 60.0f) return false;
    return glm::length(g / gMax - w / std::max({w.x, w.y, w.z})) < 0.25f;
}

TEST_F(DrawCubesHeadless, ThousandsOfCubesInOneDrawLandWhereTheCubesAre) {
    br::samples::CubeFieldOptions opt;  // 30 x 100
    opt.cubeSize = DrawCubeController::cubeScale;
    auto field = br::samples::BuildCubeField(scene(), opt);
    const auto palette = br::samples::CubePalette();

    CollectableParentInfo::CubeList cubes;
    for (size_t i = 0; i < field.cubes.size(); ++i) {
        br::GameObject* go = field.cubes[i];
        go->GetComponent<br::MeshRenderer>()->SetEnabled(false);  // only the batch may show them
        const int c = static_cast<int>(i) % opt.columns, r = static_cast<int>(i) / opt.columns;
        const br::Color col = palette[static_cast<size_t>(br::samples::CubeField::ColorIndex(c, r, 6))];
        auto* cube = go->AddComponent<Collectable>();
        cube->color = glm::vec3(col.r, col.g, col.b) * 255.0f;
        cubes.emplace_back(cube);
    }
    auto* dc = scene().CreateGameObject("DrawCubeController")->AddComponent<DrawCubeController>();
    dc->cubeMesh = br::Mesh::Cube();
    dc->cubeMaterial = std::make_shared<br::Material>("Cubes");
    dc->ShadowCasting = br::ShadowCastingMode::On;
    step();

    br::Transform* node = field.cubes[0]->transform()->parent();
    dc->UpdateCollectable(node, cubes);
    // A second change in the same frame: still one draw.
    dc->RendererActivate(node, true);
    step();
    const br::RenderStats st = br::Renderer::Get().stats();
    EXPECT_EQ(st.drawCalls, 2) << "the ground and the batch";
    EXPECT_EQ(st.shadowDrawCalls, 1);
    EXPECT_EQ(st.instances, 3001);
    step(3);
    EXPECT_EQ(br::Renderer::Get().stats().drawCalls, 2);

    const auto dir = std::filesystem::path(BR_SCREENSHOT_DIR);
    ASSERT_TRUE(br::Renderer::Get().SaveScreenshot((dir / "cube_batch.png").string()));
    EXPECT_TRUE(std::filesystem::exists(dir / "cube_batch.png"));

    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(br::Renderer::Get().ReadPixels(px, w, h));
    br::Camera* cam = br::Camera::main();
    int checked = 0;
    for (int r : {1, 25, 50, 75, 98})
        for (int c : {1, 8, 15, 22, 28}) {
            const glm::vec3 top = field.CellPosition(c, r) + glm::vec3(0, opt.cubeSize * 0.5f, 0);
            const glm::vec3 s = cam->WorldToScreenPoint(top);
            ASSERT_TRUE(s.z > 0 && s.x >= 0 && s.y >= 0 && s.x < w && s.y < h) << c << "," << r;
            const br::Color want = palette[static_cast<size_t>(br::samples::CubeField::ColorIndex(c, r, 6))];
            const glm::ivec3 got = PixelAt(px, w, h, s);
            EXPECT_TRUE(LooksLike(got, want)) << "cube " << c << "," << r << ": got " << got.x << "," << got.y << "," << got.z;
            ++checked;
        }
    EXPECT_EQ(checked, 25);

    // Between near cubes, where a cube drawn too big would reach: the ground's warm grey.
    const glm::vec3 gap = (field.CellPosition(2, 2) + field.CellPosition(3, 3)) * 0.5f;
    const glm::vec3 gs = cam->WorldToScreenPoint(glm::vec3(gap.x, 0, gap.z));
    const glm::ivec3 ground = PixelAt(px, w, h, gs);
    EXPECT_TRUE(LooksLike(ground, br::Color{0.86f, 0.84f, 0.8f, 1})) << ground.x << "," << ground.y << "," << ground.z;
}

}  // namespace
