/*
 * Turns a string into textured glyph quads aligned inside the node's rect, and measures it with
 * the same layout. Populate resolves the font, then the size, then the atlas for that size on
 * screen, and adds one quad per glyph to the mesh. ResolvedFontSize calls Measure repeatedly to
 * find the auto size, so measuring and drawing must keep the same wrap width and block height
 * formula. The font lookup and the last size search are cached in mutable members that const
 * methods update.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"

namespace br {

BR_REGISTER_COMPONENT(Text) { Text::Describe(t); }

void Text::Describe(TypeBuilder<Text>& t) {
    DescribeGraphic(t);
    t.Field("text", &Text::text_);
    t.Field("font", &Text::font_);
    t.Field("fontSize", &Text::fontSize_);
    t.Field("alignment", &Text::alignment_);
    t.Field("wordWrap", &Text::wordWrap_);
    t.Field("autoSize", &Text::autoSize_);
    t.Field("fontSizeMin", &Text::fontSizeMin_);
    t.Field("fontSizeMax", &Text::fontSizeMax_);
    t.Field("lineSpacing", &Text::lineSpacing_);
    t.Field("outlineColor", &Text::outlineColor_);
    t.Field("outlineWidth", &Text::outlineWidth_);
}

void Text::SetAutoSize(bool v, float minSize, float maxSize) {
    autoSize_ = v;
    fontSizeMin_ = minSize;
    fontSizeMax_ = maxSize;
}

void Text::SetFontName(std::string name) { font_ = std::move(name); }

Font* Text::font() const {
    // The name is stored even when the lookup fails, so a missing font is not looked up again on
    // each call. The cached name starts out non-empty, so an unset font still gets its first
    // lookup.
    if (fontCacheName_ != font_) {
        fontCache_ = Font::Get(font_);
        if (!fontCache_ && !font_.empty()) fontCache_ = Font::Get("");
        fontCacheName_ = font_;
    }
    return fontCache_.get();
}

glm::vec2 Text::Measure(float size) const {
    Font* f = font();
    if (!f || text_.empty()) return {0, 0};
    RectTransform* rt = rectTransform();
    const float wrap = (wordWrap_ && rt) ? rt->rect().size.x : 0.0f;
    const auto lines = f->Layout(text_, size, wrap);
    float w = 0;
    for (auto& l : lines) w = std::max(w, l.width);
    // There is one gap fewer than there are lines: 3 lines at line height 50 and spacing 1.2 give
    // 120 for the gaps, plus one ascent-to-descent span.
    const float h = f->LineHeight(size) * lineSpacing_ * float(lines.size() - 1) + (f->Ascent(size) - f->Descent(size));
    return {w, h};
}

float Text::ResolvedFontSize() const {
    if (!autoSize_) return fontSize_;
    RectTransform* rt = rectTransform();
    if (!rt) return fontSize_;
    const glm::vec2 box = rt->rect().size;
    // Holds everything Measure reads besides the size; a new input to Measure must be added here
    // too, or a stale size comes back.
    SizeKey key{text_, box, fontSizeMin_, fontSizeMax_, lineSpacing_, wordWrap_, font()};
    if (key == sizeKey_) return sizeResult_;
    auto fits = [&](float s) {
        const glm::vec2 m = Measure(s);
        return m.x <= box.x + 0.01f && m.y <= box.y + 0.01f;
    };
    // Only whole sizes are tried: 12.5 to 20.7 searches 13 to 20. With no whole size in range, as
    // in 12.2 to 12.8, the result stays fontSizeMin_.
    int lo = int(std::ceil(fontSizeMin_)), hi = int(std::floor(fontSizeMax_));
    float result = fontSizeMin_;
    if (hi >= lo && fits(float(lo))) {
        // Largest size that fits; fitting only gets harder as the size grows.
        while (lo < hi) {
            // Rounds up so the loop ends: with lo 12 and hi 13, rounding down would pick 12 and
            // leave lo where it was.
            const int mid = (lo + hi + 1) / 2;
            if (fits(float(mid))) lo = mid;
            else hi = mid - 1;
        }
        result = float(lo);
    } else if (hi >= lo) {
        // Even the smallest size is too big; it is used anyway and the text overflows.
        result = float(lo);
    }
    sizeKey_ = std::move(key);
    sizeResult_ = result;
    return result;
}

float Text::PixelScale() const {
    if (auto* c = gameObject()->GetComponentInParent<Canvas>()) return c->scaleFactor();
    return 1.0f;
}

void Text::Populate(UIMesh& mesh, const glm::mat4& toScreen, float alpha, const Color& tint) {
    Font* f = font();
    RectTransform* rt = rectTransform();
    if (!f || !rt || text_.empty()) return;
    const float size = ResolvedFontSize();
    const UIRect r = rt->rect();
    // Asks for glyphs at their on-screen pixel size: 40 units at scale 1.5 asks for 60 pixels, and
    // k then brings them back by 40/60.
    const FontAtlas& atlas = f->Atlas(int(std::lround(size * PixelScale())));
    if (!atlas.sprite) return;
    const float k = size / float(atlas.pixelSize);  // atlas pixels -> canvas units

    const auto lines = f->Layout(text_, size, wordWrap_ ? r.size.x : 0.0f);
    const float lineH = f->LineHeight(size) * lineSpacing_;
    const float blockH = lineH * float(lines.size() - 1) + (f->Ascent(size) - f->Descent(size));
    const int a = static_cast<int>(alignment_);
    // Relies on TextAlign listing three columns per row: MiddleRight is 5, so column 2, row 1.
    const int col = a % 3, row = a / 3;
    // Y points up. In a rect from 0 to 100 with a block 40 high, the three rows put the top at
    // 100, 70 and 40.
    float top = r.max().y;
    if (row == 1) top = r.center().y + blockH * 0.5f;
    if (row == 2) top = r.min.y + blockH;
    float baseline = top - f->Ascent(size);

    mesh.Begin(atlas.sprite, toScreen, alpha, tint);
    auto glyphs = [&](glm::vec2 offset, const Color& color) {
        float lineBase = baseline;
        for (const TextLine& line : lines) {
            float x = r.min.x;
            if (col == 1) x = r.center().x - line.width * 0.5f;
            if (col == 2) x = r.max().x - line.width;
            for (size_t i = 0; i < line.codepoints.size(); ++i) {
                GlyphQuad q;
                if (!f->Glyph(atlas, line.codepoints[i], q)) continue;
                const glm::vec2 pen = glm::vec2(x + line.x[i], lineBase) + offset;
                mesh.AddQuad(pen + glm::vec2(q.x0, q.y0) * k, pen + glm::vec2(q.x1, q.y1) * k, {q.u0, q.v0},
                             {q.u1, q.v1}, color);
            }
            lineBase -= lineH;
        }
    };
    if (outlineWidth_ > 0.0f && outlineColor_.a > 0.0f) {
        // Eight offset copies under the text make the rim.
        const Color rim{outlineColor_.r, outlineColor_.g, outlineColor_.b, outlineColor_.a * color_.a};
        // 0.7071 is about 1/sqrt(2), so diagonal copies lie as far out as straight ones: width 4
        // gives about 2.83 on each axis.
        const float w = outlineWidth_, d = outlineWidth_ * 0.7071f;
        for (glm::vec2 o : {glm::vec2(w, 0), glm::vec2(-w, 0), glm::vec2(0, w), glm::vec2(0, -w), glm::vec2(d, d),
                            glm::vec2(-d, d), glm::vec2(d, -d), glm::vec2(-d, -d)})
            glyphs(o, rim);
    }
    // Added last so the fill covers the inner part of the rim.
    glyphs(glm::vec2(0.0f), color_);
}

}  // namespace br
