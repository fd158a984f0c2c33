#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <filesystem>

#include "UITestSupport.h"

namespace br::test {
namespace {

class RenderTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        std::string why;
        gl = HeadlessGL::Get(why);
        if (!gl) GTEST_SKIP() << "no headless GL here: " << why;
        gl->MakeTarget(540, 960);
    }
    glm::ivec4 At(const std::vector<uint8_t>& px, int x, int yFromBottom) const {
        const size_t i = (size_t(gl->height() - 1 - yFromBottom) * size_t(gl->width()) + size_t(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    static void ExpectColor(glm::ivec4 got, glm::ivec3 want, int tolerance, const char* what) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " channel " << k;
    }
    HeadlessGL* gl = nullptr;
};

TEST_F(RenderTest, DrawsImagesAndTextIntoTheBoundFramebuffer) {
    // A red square on the left, a half-transparent green one through a panel group on the
    // right, a radial fill below, and a white label at the bottom, over a dark blue clear.
    Box("Red", nullptr, {-250, 300}, {300, 300}, Color(1, 0, 0));
    Image* green = Box("Green", nullptr, {250, 300}, {300, 300}, Color(0, 1, 0));
    green->gameObject()->AddComponent<PanelGroup>()->SetAlpha(0.5f);
    Image* ring = Box("Ring", nullptr, {0, -200}, {400, 400}, Color(1, 0.8f, 0));
    ring->SetType(ImageType::Filled);
    ring->SetFillAmount(0.25f);  // the lower-left quarter
    GameObject* labelObj = Node("Label", nullptr, {0, 0}, {1, 0}, {0.5f, 0}, {0, 80}, {0, 200});
    auto* label = labelObj->AddComponent<Text>();
    label->SetText("Blockroll 123");
    label->SetFontSize(110);
    auto coin = Sprite::Load("Sprites/Coin");
    if (coin) {
        Image* icon = Box("Coin", nullptr, {0, 700}, {200, 200});
        icon->SetSprite(coin);
        icon->SetPreserveAspect(true);
    }

    gl->Clear(0.05f, 0.1f, 0.3f, 1);
    step();  // the module draws in FramePhase::RenderUI
    const auto px = gl->ReadPixels();
    const std::filesystem::path out = std::filesystem::path(BR_BINARY_DIR) / "screenshots" / "ui_widgets.png";
    std::filesystem::create_directories(out.parent_path());
    ASSERT_TRUE(stbi_write_png(out.string().c_str(), gl->width(), gl->height(), 4, px.data(), gl->width() * 4));

    // Canvas (x, y) from the centre at scale 0.5 -> pixel (270 + x / 2, 480 + y / 2).
    ExpectColor(At(px, 145, 630), {255, 0, 0}, 2, "red square");
    ExpectColor(At(px, 395, 630), {6, 140, 38}, 3, "green at half alpha over the clear colour");
    ExpectColor(At(px, 270, 630), {13, 26, 77}, 2, "clear colour between the squares");
    ExpectColor(At(px, 220, 340), {255, 204, 0}, 2, "filled quarter of the ring");
    ExpectColor(At(px, 320, 420), {13, 26, 77}, 2, "unfilled part of the ring");

    // The label: white ink inside its band (pixels 40..140 from the bottom), none outside it.
    int inkInside = 0, inkOutside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < gl->width(); ++x) {
            const glm::ivec4 c = At(px, x, y);
            const bool white = c.r > 200 && c.g > 200 && c.b > 200;
            if (y >= 40 && y < 140) inkInside += white;
            else inkOutside += white;
        }
    EXPECT_GT(inkInside, 1500) << "the label's glyphs";
    EXPECT_EQ(inkOutside, 0);
    // Centred: about as much ink left of the middle as right of it.
    int left = 0, right = 0;
    for (int y = 40; y < 140; ++y)
        for (int x = 0; x < gl->width(); ++x)
            if (At(px, x, y).r > 200) (x < 270 ? left : right)++;
    EXPECT_NEAR(double(left) / double(left + right), 0.5, 0.12);

    if (coin) {
        // The generated coin is golden in its middle.
        const glm::ivec4 c = At(px, 270, 830);
        EXPECT_GT(c.r, 180);
        EXPECT_GT(c.g, 120);
        EXPECT_LT(c.b, 120);
    }
}

TEST_F(RenderTest, PutsBackTheGlStateItChanges) {
    Box("Red", nullptr, {0, 0}, {300, 300}, Color(1, 0, 0));
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    gl->Clear(0, 0, 0, 1);
    step();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    ExpectColor(At(gl->ReadPixels(), 270, 480), {255, 0, 0}, 2, "drawn despite the depth and cull state");
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

}  // namespace
}  // namespace br::test
