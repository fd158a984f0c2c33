#include <cmath>

#include "UITestSupport.h"
#include "engine/core/Log.h"
#include "tests/support/LogCapture.h"

namespace br::test {
namespace {

class DrawTest : public UIFixture {
protected:
    const UIMesh& Mesh() {
        ui().Layout();
        return ui().BuildMesh();
    }
    // Area of the triangles of a mesh, and their centroid, in screen pixels.
    static std::pair<float, glm::vec2> AreaOf(const UIMesh& m) {
        float area = 0;
        glm::vec2 c(0);
        for (size_t i = 0; i < m.indices().size(); i += 3) {
            const glm::vec2 a = m.vertices()[m.indices()[i]].pos, b = m.vertices()[m.indices()[i + 1]].pos,
                            d = m.vertices()[m.indices()[i + 2]].pos;
            const float t = std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5f;
            area += t;
            c += t * (a + b + d) / 3.0f;
        }
        return {area, area > 0 ? c / area : c};
    }
};

TEST_F(DrawTest, PanelGroupAlphaMultipliesTheSubtree) {
    Image* outside = Box("Outside", nullptr, {-300, 0}, {100, 100});
    Image* outer = Box("Outer", nullptr, {0, 0}, {400, 400});
    outer->gameObject()->AddComponent<PanelGroup>()->SetAlpha(0.5f);
    Image* inner = Box("Inner", outer->gameObject(), {0, 0}, {200, 200}, Color(1, 1, 1, 0.5f));
    inner->gameObject()->AddComponent<PanelGroup>()->SetAlpha(0.4f);
    Image* leaf = Box("Leaf", inner->gameObject(), {0, 0}, {50, 50});

    auto alphaOf = [&](const Image* img) {
        const UIMesh& m = Mesh();
        for (size_t i = 0; i < ui().drawList().size(); ++i)
            if (ui().drawList()[i].graphic == img) return int(m.vertices()[i * 4].rgba[3]);  // 4 vertices per image
        return -1;
    };
    EXPECT_EQ(alphaOf(outside), 255);
    EXPECT_EQ(alphaOf(outer), 128);               // 0.5
    EXPECT_NEAR(alphaOf(inner), 26, 1);           // 0.5 x 0.4 x its own 0.5 = 0.1
    EXPECT_EQ(alphaOf(leaf), 51);                 // 0.5 x 0.4 = 0.2
    outer->gameObject()->GetComponent<PanelGroup>()->SetAlpha(0.0f);
    EXPECT_EQ(alphaOf(leaf), 0);
    outer->gameObject()->GetComponent<PanelGroup>()->SetEnabled(false);  // a disabled group does nothing
    EXPECT_EQ(alphaOf(leaf), 102);
}

TEST_F(DrawTest, FilledImagesCoverTheirShare) {
    Image* img = Box("Ring", nullptr, {0, 0}, {400, 200});  // 200 x 100 pixels on screen
    img->SetType(ImageType::Filled);
    const float full = 200 * 100;
    const glm::vec2 centre = Px({0, 0});

    // Radial: from the bottom, clockwise, so the first quarter is the lower left. At multiples of
    // 45 degrees the swept share of the (normalised) rect is exact.
    img->SetFillMethod(FillMethod::Radial360);
    struct Case {
        float fill;
        int origin;
        bool clockwise;
        glm::vec2 centroidSide;  // sign of the centroid's offset from the centre, 0 = either
    } cases[] = {
        {0.125f, 0, true, {-1, -1}}, {0.25f, 0, true, {-1, -1}}, {0.5f, 0, true, {-1, 0}},
        {0.75f, 0, true, {0, 0}},    {0.25f, 0, false, {1, -1}}, {0.25f, 2, true, {1, 1}},
        {0.25f, 1, true, {1, -1}},   {0.5f, 3, true, {0, 1}},
    };
    for (const Case& c : cases) {
        img->SetFillAmount(c.fill);
        img->SetFillOrigin(c.origin);
        img->SetFillClockwise(c.clockwise);
        auto [area, centroid] = AreaOf(Mesh());
        EXPECT_NEAR(area, full * c.fill, 0.5f) << c.fill << " origin " << c.origin;
        for (int k = 0; k < 2; ++k) {
            if (c.centroidSide[k] != 0) {
                EXPECT_GT((centroid[k] - centre[k]) * c.centroidSide[k], 1.0f) << c.fill << " origin " << c.origin;
            }
        }
    }
    img->SetFillAmount(0.0f);
    EXPECT_TRUE(Mesh().indices().empty());
    img->SetFillAmount(1.0f);
    EXPECT_NEAR(AreaOf(Mesh()).first, full, 0.5f);
    img->SetFillAmount(1.7f);
    EXPECT_FLOAT_EQ(img->fillAmount(), 1.0f);

    // Horizontal: a strip from the origin side, its uv cut to match.
    img->SetFillMethod(FillMethod::Horizontal);
    img->SetFillAmount(0.3f);
    img->SetFillOrigin(0);
    auto [area, centroid] = AreaOf(Mesh());
    EXPECT_NEAR(area, full * 0.3f, 0.5f);
    EXPECT_NEAR(centroid.x, centre.x - 100 + 30, 0.01f);
    float maxU = 0;
    for (auto& v : Mesh().vertices()) maxU = std::max(maxU, v.uv.x);
    EXPECT_NEAR(maxU, 0.3f, 1e-5f);
    img->SetFillOrigin(1);
    EXPECT_NEAR(AreaOf(Mesh()).second.x, centre.x + 100 - 30, 0.01f);
}

TEST_F(DrawTest, SlicedImagesKeepTheirCornersAndAspectFitsInside) {
    auto sprite = std::make_shared<Sprite>(64, 64, std::vector<uint8_t>(64 * 64 * 4, 255), "Test/Panel");
    sprite->SetBorder({16, 16, 16, 16});
    Image* img = Box("Panel", nullptr, {0, 0}, {600, 300});
    img->SetSprite(sprite);
    img->SetType(ImageType::Sliced);
    const UIMesh& m = Mesh();
    EXPECT_EQ(m.vertices().size(), 9u * 4u);
    // The first quad is the bottom-left corner: 16 canvas units = 8 pixels, whatever the rect.
    EXPECT_NEAR(m.vertices()[2].pos.x - m.vertices()[0].pos.x, 8.0f, 1e-4f);
    EXPECT_NEAR(m.vertices()[2].pos.y - m.vertices()[0].pos.y, 8.0f, 1e-4f);
    EXPECT_NEAR(m.vertices()[2].uv.x, 0.25f, 1e-5f);
    // Too small for both borders: they shrink together.
    img->rectTransform()->SetSizeDelta({20, 300});
    const UIMesh& small = Mesh();
    EXPECT_NEAR(small.vertices()[2].pos.x - small.vertices()[0].pos.x, 5.0f, 1e-4f);

    // Preserve aspect: a square sprite in a wide rect is centred at full height.
    img->SetType(ImageType::Simple);
    img->SetPreserveAspect(true);
    img->rectTransform()->SetSizeDelta({600, 300});
    const UIRect r = img->drawRect();
    EXPECT_EQ(r.size, glm::vec2(300, 300));
    EXPECT_EQ(r.center(), glm::vec2(0, 0));
}

TEST_F(DrawTest, TextWrapsAlignsAndAutoSizes) {
    GameObject* go = Node("Label", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 300});
    auto* text = go->AddComponent<Text>();
    ASSERT_NE(text->font(), nullptr) << "the default font " << Font::DefaultPath();
    Font* f = text->font();

    // Wrapping happens at spaces and never loses a character.
    const auto lines = f->Layout("one two three four five six", 60, 400);
    ASSERT_GT(lines.size(), 1u);
    size_t glyphs = 0;
    for (auto& l : lines) {
        EXPECT_LE(l.width, 400.0f + 1e-3f);
        EXPECT_NE(l.codepoints.front(), uint32_t(' ')) << "a wrapped line starts at its word";
        glyphs += l.codepoints.size();
    }
    EXPECT_EQ(glyphs, std::string("one two three four five six").size() - (lines.size() - 1));
    EXPECT_EQ(f->Layout("a\nb", 60, 0).size(), 2u);
    const auto longWord = f->Layout("incomprehensibilities", 60, 100);
    EXPECT_EQ(longWord.size(), 1u) << "a word longer than the line stays whole";

    // Alignment: left, centre and right put the same line at the rect's left, middle and right.
    text->SetText("Hi");
    text->SetFontSize(60);
    const float w = text->Measure(60).x;
    for (auto [align, expectMinX] : {std::pair{TextAlign::MiddleLeft, -200.0f}, std::pair{TextAlign::MiddleCenter, -w / 2},
                                     std::pair{TextAlign::MiddleRight, 200.0f - w}}) {
        text->SetAlignment(align);
        const UIMesh& m = Mesh();
        ASSERT_FALSE(m.vertices().empty());
        float lo = 1e9f;
        for (auto& v : m.vertices()) lo = std::min(lo, v.pos.x);
        // The first glyph's ink starts a little right of the pen (its left bearing).
        const float penX = Px({expectMinX, 0}).x;
        EXPECT_GE(lo, penX - 0.5f);
        EXPECT_LE(lo, penX + 60 * 0.15f * canvas->scaleFactor());
    }

    // Auto-size: the largest whole size that fits the rect.
    text->SetText("Level completed! Well done");
    text->SetAutoSize(true, 10, 200);
    const float s = text->ResolvedFontSize();
    EXPECT_GT(s, 10.0f);
    EXPECT_LT(s, 200.0f);
    auto fits = [&](float size) {
        const glm::vec2 m = text->Measure(size);
        return m.x <= 400.01f && m.y <= 300.01f;
    };
    EXPECT_TRUE(fits(s));
    EXPECT_FALSE(fits(s + 1));
    text->SetText("x");
    EXPECT_FLOAT_EQ(text->ResolvedFontSize(), 200.0f);
}

TEST_F(DrawTest, TheDefaultFontCanBeReplaced) {
    GameObject* go = Node("Label", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100});
    auto* text = go->AddComponent<Text>();
    text->SetText("Hi");
    const std::string regular = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf";
    Font::SetDefaultPath(regular);
    ASSERT_NE(text->font(), nullptr);
    EXPECT_EQ(text->font()->path(), regular);

    // A missing font draws nothing and says so once.
    LogCapture errors(LogLevel::Error);
    Font::SetDefaultPath("/nonexistent/font.ttf");
    auto* other = Node("Other", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100})->AddComponent<Text>();
    other->SetText("Hi");
    EXPECT_EQ(other->font(), nullptr);
    for (int i = 0; i < 3; ++i) Mesh();
    EXPECT_EQ(errors.lines.size(), 1u);
    errors.Stop();
    Font::SetDefaultPath("");
}

TEST_F(DrawTest, Utf8DecodesAndBadBytesBecomeReplacementCharacters) {
    EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xE2\x82\xAC"), (std::vector<uint32_t>{'a', 0xE9, 0x20AC}));
    EXPECT_EQ(DecodeUtf8("\xFF" "b\xC3"), (std::vector<uint32_t>{0xFFFD, 'b', 0xFFFD}));
    std::string s;
    for (uint32_t cp : {0x41u, 0xE9u, 0x20ACu, 0x1F600u}) AppendUtf8(s, cp);
    EXPECT_EQ(DecodeUtf8(s), (std::vector<uint32_t>{0x41, 0xE9, 0x20AC, 0x1F600}));
}

}  // namespace
}  // namespace br::test
