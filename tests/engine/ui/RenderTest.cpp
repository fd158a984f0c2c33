/*
 * Renders whole UI frames into an off-screen 540 x 960 target and checks pixel colours, amounts of
 * ink and GL state. A test builds its widgets, clears the target, calls step() so the UI is drawn
 * over the clear colour, and reads the pixels back; a clear after the step would wipe the frame.
 * The two larger tests save the frame as a PNG under BR_SCREENSHOT_DIR before they check colours,
 * so the picture is there to look at when a check fails. Without a headless GL context the tests
 * are skipped.
 */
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
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so a null gl is not
        // used.
        if (!gl) GTEST_SKIP() << "no headless GL here: " << why;
        // Against the 1080 x 1920 reference this size gives a canvas scale of 0.5, on which the
        // pixel positions in the tests depend.
        gl->MakeTarget(540, 960);
    }
    // Reads one RGBA pixel with y counted from the bottom, as in the UI, while the buffer holds
    // the top row first: at height 960, y 630 is row 960 - 1 - 630 = 329. Both x and y must lie
    // inside the target.
    glm::ivec4 At(const std::vector<uint8_t>& px, int x, int yFromBottom) const {
        const size_t i = (size_t(gl->height() - 1 - yFromBottom) * size_t(gl->width()) + size_t(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    // Compares red, green and blue and leaves alpha out. The tolerance takes up rounding from
    // blending and 8-bit storage.
    static void ExpectColor(glm::ivec4 got, glm::ivec3 want, int tolerance, const char* what) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " channel " << k;
    }
    // Set in SetUp and not deleted here; null when the test is skipped.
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
    // Spans the canvas width from 80 to 280 units above the bottom edge, which is the pixel band
    // 40..140 that the ink count relies on.
    GameObject* labelObj = Node("Label", nullptr, {0, 0}, {1, 0}, {0.5f, 0}, {0, 80}, {0, 200});
    auto* label = labelObj->AddComponent<Text>();
    label->SetText("Blockroll 123");
    label->SetFontSize(110);
    // The coin is optional: if the sprite can't be loaded, the icon and its colour checks are left
    // out and the rest still runs.
    auto coin = Sprite::Load("Sprites/Coin");
    if (coin) {
        Image* icon = Box("Coin", nullptr, {0, 700}, {200, 200});
        icon->SetSprite(coin);
        icon->SetPreserveAspect(true);
    }

    gl->Clear(0.05f, 0.1f, 0.3f, 1);
    step();  // the module draws in FramePhase::RenderUI
    const auto px = gl->ReadPixels();
    const std::filesystem::path out = std::filesystem::path(BR_SCREENSHOT_DIR) / "ui_widgets.png";
    std::filesystem::create_directories(out.parent_path());
    ASSERT_TRUE(stbi_write_png(out.string().c_str(), gl->width(), gl->height(), 4, px.data(), gl->width() * 4));

    // Canvas (x, y) from the centre at scale 0.5 -> pixel (270 + x / 2, 480 + y / 2).
    ExpectColor(At(px, 145, 630), {255, 0, 0}, 2, "red square");
    // Alpha 0.5 averages the square with the clear colour: red 0.05 / 2, green (1 + 0.1) / 2 and
    // blue 0.3 / 2, times 255, give about 6, 140 and 38.
    ExpectColor(At(px, 395, 630), {6, 140, 38}, 3, "green at half alpha over the clear colour");
    ExpectColor(At(px, 270, 630), {13, 26, 77}, 2, "clear colour between the squares");
    // The ring's centre is pixel (270, 380). This point is 50 to the left and 40 below it; the
    // next one is as far to the right and above.
    ExpectColor(At(px, 220, 340), {255, 204, 0}, 2, "filled quarter of the ring");
    ExpectColor(At(px, 320, 420), {13, 26, 77}, 2, "unfilled part of the ring");

    // The label: white ink inside its band (pixels 40..140 from the bottom), none outside it.
    int inkInside = 0, inkOutside = 0;
    // Stopping at 200 keeps the ring out of the count, as its lower edge is at pixel 280.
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
    // Red alone is enough here: the clear colour has a red of about 13, and the label is the one
    // widget in this band.
    for (int y = 40; y < 140; ++y)
        for (int x = 0; x < gl->width(); ++x)
            if (At(px, x, y).r > 200) (x < 270 ? left : right)++;
    // The tolerance allows for glyphs that carry different amounts of ink.
    EXPECT_NEAR(double(left) / double(left + right), 0.5, 0.12);

    if (coin) {
        // The generated coin is golden in its middle.
        const glm::ivec4 c = At(px, 270, 830);
        EXPECT_GT(c.r, 180);
        EXPECT_GT(c.g, 120);
        EXPECT_LT(c.b, 120);
    }
}

TEST_F(RenderTest, DrawsAMenuFromTheGeneratedSprites) {
    // A missing sprite fails the test without stopping it, so the rest of the menu is still drawn
    // and saved.
    auto sprite = [](const char* name) {
        auto s = Sprite::Load(std::string("Sprites/") + name);
        EXPECT_TRUE(s) << name;
        return s;
    };
    auto image = [&](const std::string& name, GameObject* parent, glm::vec2 at, glm::vec2 size, const char* spriteName,
                     Color c = Color::White()) {
        Image* img = Box(name, parent, at, size, c);
        img->SetSprite(sprite(spriteName));
        // A sprite with a border is drawn sliced, so its corners keep their shape when stretched;
        // one without is fitted with its proportions kept. The null check has to come before the
        // border is read, since loading may have failed.
        if (img->sprite() && img->sprite()->border() != glm::vec4(0)) img->SetType(ImageType::Sliced);
        else img->SetPreserveAspect(true);
        return img;
    };
    auto label = [&](GameObject* parent, glm::vec2 at, glm::vec2 size, const char* s, float fontSize, Color c) {
        // Centred anchors and pivot make at an offset from the parent's middle, as the pixel
        // checks below also assume.
        Text* t = Node("Label", parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, at, size)->AddComponent<Text>();
        t->SetText(s);
        t->SetFontSize(fontSize);
        t->SetColor(c);
        return t;
    };
    const Color ink(0.23f, 0.25f, 0.32f);
    // Top bar: lives and money.
    image("Heart", nullptr, {-420, 850}, {110, 110}, "Heart");
    label(nullptr, {-330, 850}, {100, 100}, "5", 64, Color::White());
    image("Coin", nullptr, {300, 850}, {110, 110}, "Coin");
    label(nullptr, {410, 850}, {140, 100}, "120", 64, Color::White());
    label(nullptr, {0, 640}, {1000, 200}, "BLOCKROLL", 150, Color::White());
    // A panel with the targets: the colour icons, then stars.
    Image* panel = image("Panel", nullptr, {0, 150}, {960, 700}, "Panel");
    label(panel->gameObject(), {0, 270}, {800, 100}, "Level 12", 72, ink);
    const char* cubes[] = {"Cube_BLACK", "Cube_BLUE", "Cube_GREEN", "Cube_ORANGE",
                           "Cube_PURPLE", "Cube_RED", "Cube_YELLOW", "Cube_MULTI"};
    // Steps of 110 from -385 end at -385 + 770 = 385, so the eight icons are centred in the panel.
    for (int i = 0; i < 8; ++i) image(cubes[i], panel->gameObject(), {-385 + 110 * i, 120}, {100, 100}, cubes[i]);
    for (int i = 0; i < 3; ++i)
        image("Star", panel->gameObject(), {-150 + 150 * i, -30 + (i == 1 ? 30 : 0)}, {140, 140}, i < 2 ? "Star" : "StarEmpty");
    // Volume slider and vibration toggle.
    Image* track = image("Track", panel->gameObject(), {-80, -200}, {560, 56}, "Panel", Color(0.82f, 0.85f, 0.9f));
    // The slider sits on the track's own node, so that node's width is its range: the value 0.6
    // set below fills 336 of the 560 units.
    auto* slider = track->gameObject()->AddComponent<Slider>();
    GameObject* fill = Node("Fill", track->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    fill->AddComponent<Image>()->SetSprite(sprite("Panel"));
    fill->GetComponent<Image>()->SetType(ImageType::Sliced);
    fill->GetComponent<Image>()->SetColor(Color(0.3f, 0.8f, 0.36f));
    GameObject* knob = Node("Knob", track->gameObject(), {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {90, 90});
    knob->AddComponent<Image>()->SetSprite(sprite("JoystickKnob"));
    slider->SetFillRect(fill->GetComponent<RectTransform>());
    slider->SetHandleRect(knob->GetComponent<RectTransform>());
    slider->SetValue(0.6f);
    auto* toggle = image("Toggle", panel->gameObject(), {330, -200}, {110, 110}, "ButtonRound", Color(0.85f, 0.88f, 0.95f))
                       ->gameObject()->AddComponent<Toggle>();
    // A toggle starts switched on, so its tick shows in the picture.
    toggle->SetGraphic(image("Tick", toggle->gameObject(), {0, 0}, {90, 90}, "Tick"));
    // The play button, a progress ring and the joystick.
    Image* play = image("Play", nullptr, {0, -390}, {560, 200}, "ButtonPill", Color(0.3f, 0.8f, 0.36f));
    play->gameObject()->AddComponent<Button>();
    label(play->gameObject(), {0, 8}, {500, 160}, "PLAY", 96, Color::White());
    // The faint full ring comes first in the same place, so it stays visible where the ring drawn
    // over it stops at 65 percent.
    image("RingBack", nullptr, {-330, -650}, {200, 200}, "Ring", Color(1, 1, 1, 0.3f));
    Image* ring = image("Ring", nullptr, {-330, -650}, {200, 200}, "Ring", Color(1, 0.84f, 0.2f));
    ring->SetType(ImageType::Filled);
    ring->SetFillAmount(0.65f);
    image("BoosterTime", nullptr, {-60, -650}, {150, 150}, "BoosterTime");
    image("BoosterSize", nullptr, {110, -650}, {150, 150}, "BoosterSize");
    image("Lock", nullptr, {280, -650}, {110, 110}, "Lock");
    image("Plus", nullptr, {420, -650}, {90, 90}, "Plus");
    image("JoystickBase", nullptr, {0, -830}, {220, 220}, "JoystickBase");
    image("JoystickKnob", nullptr, {40, -810}, {100, 100}, "JoystickKnob");

    gl->Clear(0.38f, 0.62f, 0.96f, 1);
    step();
    const auto px = gl->ReadPixels();
    const std::filesystem::path out = std::filesystem::path(BR_SCREENSHOT_DIR) / "ui_menu.png";
    std::filesystem::create_directories(out.parent_path());
    ASSERT_TRUE(stbi_write_png(out.string().c_str(), gl->width(), gl->height(), 4, px.data(), gl->width() * 4));

    // Canvas (x, y) from the centre at scale 0.5 -> pixel (270 + x / 2, 480 + y / 2).
    auto pixel = [&](glm::vec2 c) { return At(px, int(270 + c.x / 2), int(480 + c.y / 2)); };
    // A spot between the panel's contents: the track's top edge is at 150 - 200 + 28 = -22, and
    // the leftmost star begins at x -220, so the bare panel shows here.
    const glm::ivec4 panelMiddle = pixel({-300, 0});
    EXPECT_GT(panelMiddle.r, 240) << "the sliced panel's white middle";
    EXPECT_GT(panelMiddle.b, 240);
    const glm::vec2 inPanel(0, 150);  // the panel's children sit relative to its centre
    // Cube_RED is entry 5 of cubes, centred at x -385 + 550 = 165 in the panel; y 140 is 20 units
    // above the icon's centre.
    const glm::ivec4 red = pixel(inPanel + glm::vec2(-385 + 110 * 5, 140));  // the red cube's top face
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 130);
    const glm::ivec4 blue = pixel(inPanel + glm::vec2(-385 + 110 * 1, 140));
    EXPECT_GT(blue.b, 200);
    EXPECT_LT(blue.r, 120);
    // Within the panel the track runs from x -360 to 200 and the fill ends at -24. The samples at
    // -260 and 160 lie on either side of that, clear of the 90-unit knob, which covers -69..21.
    const glm::ivec4 filled = pixel(inPanel + glm::vec2(-80 - 280 + 100, -200)),
                     empty = pixel(inPanel + glm::vec2(-80 + 240, -200));
    EXPECT_GT(filled.g, filled.r + 60) << "slider fill up to 60 %";
    EXPECT_LT(std::abs(empty.r - empty.b), 40) << "track beyond the value";
    // Far enough left of the middle to miss the centred caption.
    const glm::ivec4 button = pixel({-220, -390});
    EXPECT_GT(button.g, button.r + 60) << "the green play button";
}

TEST_F(RenderTest, PutsBackTheGlStateItChanges) {
    Box("Red", nullptr, {0, 0}, {300, 300}, Color(1, 0, 0));
    // Depth testing and culling on with blending off is the reverse of what flat, blended UI
    // drawing needs, so a change the UI fails to undo shows up in the checks after the step.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    gl->Clear(0, 0, 0, 1);
    step();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Starts at -1, so a query that writes nothing can't pass for program 0.
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    ExpectColor(At(gl->ReadPixels(), 270, 480), {255, 0, 0}, 2, "drawn despite the depth and cull state");
    // Switches off what this test switched on, so it doesn't carry over into later drawing with
    // the same context.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

}  // namespace
}  // namespace br::test
