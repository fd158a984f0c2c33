// The colour-blind symbols as drawn: one cube of every shipped colour, loose and as a merged
// voxel mesh, seen face-on with the symbols on; the picture turned to grey, each colour's symbol
// pixels (those that stand out from the face) differ from every other colour's, and with the
// symbols off no face shows any.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/scene/GameObject.h"
#include "game/rendering/ColourSymbols.h"
#include "support/GameFixture.h"

namespace br::test {
namespace {

// One library shade per colour, as the shipped cubes use them.
constexpr const char* kShades[] = {"Black_Coal", "Blue_Ocean", "Green_Leaf", "Orange_Bright",
                                   "Purple_Grape", "Red_Cherry", "Yellow_Lemon"};
constexpr int kW = 960, kH = 480;

class Symbols : public GameFixture {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (!GraphicsDevice::InitHeadless()) GTEST_SKIP() << "no headless OpenGL: " << GraphicsDevice::LastError();
        GameFixture::SetUp();
        Resources::SetRoot(std::filesystem::path(BR_ASSET_DIR) / "Resources");
        Renderer::Get().SetOffscreenTarget(kW, kH);

        GameObject* cam = scene().CreateGameObject("Camera");
        cam->SetTag("MainCamera");
        camera = cam->AddComponent<Camera>();
        camera->fieldOfView = 12.0f;
        camera->backgroundColor = Color{0.5f, 0.5f, 0.5f, 1.0f};
        cam->transform()->SetPosition({0, 0, -40});
        GameObject* sun = scene().CreateGameObject("Sun");
        sun->AddComponent<DirectionalLight>();
        sun->transform()->SetEulerAngles({10, 10, 0});  // nearly head-on: faces lit evenly

        for (int i = 0; i < 7; ++i) {
            auto material = Material::Find(kShades[i]);
            ASSERT_TRUE(material) << kShades[i];
            EXPECT_EQ(material->GetFloat("_Symbol"), static_cast<float>(ColourSymbols::SymbolOf(static_cast<ColorType>(i))));
            const float x = (static_cast<float>(i) - 3.0f) * 1.9f;
            // A loose cube above, the same colour as a one-cell merged mesh below.
            GameObject* cube = scene().CreateGameObject("Cube");
            cube->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
            cube->AddComponent<MeshRenderer>()->materials = {material};
            cube->transform()->SetPosition({x, 1.0f, 0});
            cube->transform()->SetLocalScale(glm::vec3(1.5f));
            GameObject* merged = scene().CreateGameObject("Merged");
            merged->AddComponent<MeshFilter>()->mesh = VoxelMeshBuilder::Build({{{0, 0, 0}, Color::White()}}, 1.5f);
            merged->AddComponent<MeshRenderer>()->materials = {material};
            merged->transform()->SetPosition({x, -1.0f, 0});
            centres.push_back({x, 1.0f, -0.75f});
            centres.push_back({x, -1.0f, -0.75f});
        }
    }
    void TearDown() override {
        Renderer::Get().colourSymbols = false;
        GameFixture::TearDown();
    }

    // The grey picture of one frame.
    std::vector<float> GreyFrame() {
        step();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(Renderer::Get().ReadPixels(rgba, w, h));
        std::vector<float> grey(static_cast<size_t>(w) * h);
        for (size_t p = 0; p < grey.size(); ++p)
            grey[p] = 0.299f * rgba[p * 4] + 0.587f * rgba[p * 4 + 1] + 0.114f * rgba[p * 4 + 2];
        return grey;
    }
    // The symbol's pixels on the face around a centre: an 80 x 80 grid over most of the face,
    // marked where the grey differs from the same frame drawn without symbols by more than 30
    // levels.
    std::vector<bool> Ink(const std::vector<float>& grey, const std::vector<float>& plain, glm::vec3 centre) {
        const glm::vec3 s = camera->WorldToScreenPoint(centre);
        std::vector<bool> ink;
        for (int dy = -40; dy < 40; ++dy)
            for (int dx = -40; dx < 40; ++dx) {
                const int x = static_cast<int>(s.x) + dx, y = kH - 1 - (static_cast<int>(s.y) + dy);
                const size_t at = static_cast<size_t>(y) * kW + x;
                ink.push_back(std::abs(grey[at] - plain[at]) > 30.0f);
            }
        return ink;
    }
    static double Share(const std::vector<bool>& m) { return std::count(m.begin(), m.end(), true) / double(m.size()); }

    Camera* camera = nullptr;
    std::vector<glm::vec3> centres;  // loose, merged, per colour
};

TEST_F(Symbols, InGreyEveryColourTellsApartByItsSymbolAlone) {
    const std::vector<float> plain = GreyFrame();
    Renderer::Get().colourSymbols = true;
    const std::vector<float> grey = GreyFrame();
    EXPECT_TRUE(Renderer::Get().SaveScreenshot(std::string(BR_SCREENSHOT_DIR) + "/colour_symbols.png"));
    std::vector<std::vector<bool>> inks;
    for (size_t i = 0; i < centres.size(); ++i) {
        inks.push_back(Ink(grey, plain, centres[i]));
        SCOPED_TRACE(testing::Message() << kShades[i / 2] << (i % 2 ? " merged" : " loose"));
        EXPECT_GT(Share(inks.back()), 0.04) << "the symbol shows";
        EXPECT_LT(Share(inks.back()), 0.5) << "the face still shows its colour";
    }
    // Every pair of colours: their symbol pixels differ over at least 4 % of the face (a quarter
    // of the smallest symbol); the same colour loose and merged draws the same shape.
    for (size_t a = 0; a < inks.size(); ++a)
        for (size_t b = a + 1; b < inks.size(); ++b) {
            size_t differ = 0;
            for (size_t p = 0; p < inks[a].size(); ++p) differ += inks[a][p] != inks[b][p];
            const double share = differ / double(inks[a].size());
            SCOPED_TRACE(testing::Message() << kShades[a / 2] << (a % 2 ? " merged" : " loose") << " / " << kShades[b / 2]
                                            << (b % 2 ? " merged" : " loose"));
            if (a / 2 == b / 2)
                EXPECT_LT(share, 0.03);
            else
                EXPECT_GT(share, 0.04);
        }
}

TEST_F(Symbols, OffTheFacesAreFlat) {
    const std::vector<float> plain = GreyFrame();
    const std::vector<float> again = GreyFrame();
    for (size_t i = 0; i < centres.size(); ++i) {
        // Flat: no pixel of the face's middle strays far from the face's own grey.
        const glm::vec3 s = camera->WorldToScreenPoint(centres[i]);
        const float face = plain[static_cast<size_t>(kH - 1 - static_cast<int>(s.y)) * kW + static_cast<int>(s.x)];
        std::vector<float> flat(plain.size(), face);
        EXPECT_LT(Share(Ink(again, flat, centres[i])), 0.01) << kShades[i / 2];
    }
}

}  // namespace
}  // namespace br::test
