/*
 * Loads TrueType fonts, measures and wraps text, and bakes glyph atlases with stb_truetype. Get
 * resolves a name to a path and shares one Font per path; Layout decodes UTF-8 and places code
 * points in lines; Atlas packs a fixed set of characters at one pixel size; Glyph looks a code
 * point up in that atlas. The range table ties the last two together, since its order decides
 * where each character's data sits. Fonts and atlases are both cached, failures included.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace br {
namespace {
// The code points baked into every atlas: ASCII, Latin-1 and a few typographic marks.
struct Range {
    uint32_t first, count;
};
// The order is part of the atlas layout: PackedIndex and Atlas both walk this table, 201
// characters in all. kFallback must stay inside one of the ranges, because Glyph uses its index
// unchecked.
constexpr Range kRanges[] = {{32, 95}, {160, 96}, {0x2013, 2}, {0x2018, 6}, {0x2026, 1}, {0x20AC, 1}};
constexpr uint32_t kFallback = '?';

std::string g_defaultPath;
std::map<std::string, std::shared_ptr<Font>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<Font>, std::less<>> c;
    return c;
}

// Position of a code point in the ranges laid end to end, or -1 when it is not baked. 'A' gives 65
// - 32 = 33; 0x2013 gives 95 + 96 = 191.
int PackedIndex(uint32_t cp) {
    int base = 0;
    for (const Range& r : kRanges) {
        if (cp >= r.first && cp < r.first + r.count) return base + int(cp - r.first);
        base += int(r.count);
    }
    return -1;
}
int PackedCount() {
    int n = 0;
    for (const Range& r : kRanges) n += int(r.count);
    return n;
}
}  // namespace

std::vector<uint32_t> DecodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Number of continuation bytes the lead byte calls for, or -1 when it cannot start a
        // sequence. E2 82 AC has n = 2 and builds 0x2, 0x82, then 0x20AC.
        const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1Fu) : n == 2 ? (c & 0x0Fu) : (c & 0x07u);
        bool ok = n >= 0 && i + size_t(n) < s.size();
        for (int k = 1; ok && k <= n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc >> 6) != 2) ok = false;
            else cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skipping a single byte lets decoding pick up again at the next valid lead byte, so a
            // broken sequence does not swallow the text after it.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(n) + 1;
    }
    return out;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string Font::DefaultPath() {
    if (!g_defaultPath.empty()) return g_defaultPath;
    if (const char* env = std::getenv("BLOCKROLL_FONT"); env && *env) return env;
    return "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
}

void Font::SetDefaultPath(std::string path) { g_defaultPath = std::move(path); }

// Fonts still held elsewhere live on through their shared_ptr. Cached failures go too, so a
// missing file is tried again at the next Get.
void Font::ClearCache() { Cache().clear(); }

std::shared_ptr<Font> Font::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("font not found: ", path);
        return nullptr;
    }
    auto font = std::make_shared<Font>();
    font->path_ = path;
    // info_ keeps pointing into these bytes, so data_ must live unchanged as long as the font
    // does.
    font->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(font->data_.data(), 0);
    if (font->data_.size() < 12 || offset < 0 || !stbtt_InitFont(&font->info_, font->data_.data(), offset)) {
        Log::Error("not a TrueType font: ", path);
        return nullptr;
    }
    stbtt_GetFontVMetrics(&font->info_, &font->ascent_, &font->descent_, &font->lineGap_);
    return font;
}

std::shared_ptr<Font> Font::Get(std::string_view name) {
    std::string path;
    if (name.empty()) {
        path = DefaultPath();
    } else {
        if (const std::string why = Resources::CheckName(name); !why.empty()) {
            Log::Error("font name refused (", why, "): '", std::string(name.substr(0, 200)), "'");
            return nullptr;
        }
        path = (Resources::Root() / (std::string(name) + ".ttf")).string();
    }
    // The hit may be a null font from an earlier failed load.
    if (auto it = Cache().find(path); it != Cache().end()) return it->second;
    auto font = LoadFile(path);
    Cache().emplace(path, font);  // failures are cached too: one log line, not one per frame
    return font;
}

float Font::Advance(uint32_t cp, uint32_t next, float size) const {
    int adv = 0, lsb = 0;
    const int g = stbtt_FindGlyphIndex(&info_, int(cp));
    stbtt_GetGlyphHMetrics(&info_, g, &adv, &lsb);
    float a = float(adv);
    // Kerning applies only when a next code point is given; 0 means none follows. The sum is in
    // font units until Scale converts it.
    if (next) a += float(stbtt_GetGlyphKernAdvance(&info_, g, stbtt_FindGlyphIndex(&info_, int(next))));
    return a * Scale(size);
}

std::vector<TextLine> Font::Layout(std::string_view utf8, float size, float maxWidth) const {
    // There is always at least one line, even for empty text, and a trailing newline adds an empty
    // one.
    std::vector<TextLine> lines(1);
    const std::vector<uint32_t> cps = DecodeUtf8(utf8);
    size_t i = 0;
    while (i < cps.size()) {
        if (cps[i] == '\n') {
            lines.emplace_back();
            ++i;
            continue;
        }
        // One word (with the spaces in front of it) at a time.
        size_t j = i;
        while (j < cps.size() && cps[j] == ' ') ++j;
        while (j < cps.size() && cps[j] != ' ' && cps[j] != '\n') ++j;
        float w = 0;
        for (size_t k = i; k < j; ++k) w += Advance(cps[k], k + 1 < j ? cps[k + 1] : 0, size);
        TextLine* line = &lines.back();
        // An empty line takes its word whatever the width, so a word wider than maxWidth overflows
        // instead of being split. A maxWidth of 0 or less turns wrapping off, and the small
        // tolerance keeps rounding from wrapping text that just fits.
        if (maxWidth > 0 && !line->codepoints.empty() && line->width + w > maxWidth + 1e-3f) {
            lines.emplace_back();
            line = &lines.back();
            while (i < j && cps[i] == ' ') ++i;  // a wrapped line starts at its word
        }
        for (size_t k = i; k < j; ++k) {
            line->codepoints.push_back(cps[k]);
            line->x.push_back(line->width);
            line->width += Advance(cps[k], k + 1 < j ? cps[k + 1] : 0, size);
        }
        i = j;
    }
    // Trailing spaces take no room when aligning.
    for (TextLine& l : lines)
        while (!l.codepoints.empty() && l.codepoints.back() == ' ') {
            // The space's own x is where the text before it ended, so that becomes the line's
            // width.
            l.width = l.x.back();
            l.codepoints.pop_back();
            l.x.pop_back();
        }
    return lines;
}

const FontAtlas& Font::Atlas(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 6, 160);
    if (auto it = atlases_.find(pixelSize); it != atlases_.end()) return it->second;
    FontAtlas atlas;
    atlas.pixelSize = pixelSize;
    atlas.chars.resize(size_t(PackedCount()));
    // Tries ever larger square textures until all the ranges fit. If even 4096 fails, the atlas is
    // stored without a sprite: the error is logged once per size and Glyph draws nothing from it.
    for (int side = 128; side <= 4096; side *= 2) {
        std::vector<unsigned char> alpha(size_t(side) * size_t(side));
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, alpha.data(), side, side, 0, 1, nullptr)) break;
        std::vector<stbtt_pack_range> ranges;
        int base = 0;
        for (const Range& r : kRanges) {
            stbtt_pack_range pr{};
            // The macro makes stb_truetype scale the em square to pixelSize, rather than the
            // ascent-to-descent height.
            pr.font_size = STBTT_POINT_SIZE(float(pixelSize));
            pr.first_unicode_codepoint_in_range = int(r.first);
            pr.num_chars = int(r.count);
            pr.chardata_for_range = atlas.chars.data() + base;
            ranges.push_back(pr);
            base += int(r.count);
        }
        const int ok = stbtt_PackFontRanges(&pc, data_.data(), 0, ranges.data(), int(ranges.size()));
        stbtt_PackEnd(&pc);
        if (!ok) continue;
        std::vector<uint8_t> rgba(alpha.size() * 4, 255);
        // Colour stays white and the glyph's coverage goes into alpha, so multiplying by a text
        // colour tints it.
        for (size_t p = 0; p < alpha.size(); ++p) rgba[p * 4 + 3] = alpha[p];
        atlas.sprite = std::make_shared<Sprite>(side, side, std::move(rgba), "font:" + std::to_string(pixelSize));
        atlas.sprite->SetMipmaps(false);
        break;
    }
    if (!atlas.sprite) Log::Error("font atlas for ", path_, " at ", pixelSize, " px does not fit");
    return atlases_.emplace(pixelSize, std::move(atlas)).first->second;
}

bool Font::Glyph(const FontAtlas& atlas, uint32_t cp, GlyphQuad& out) const {
    if (!atlas.sprite) return false;
    int idx = PackedIndex(cp);
    // Unbaked characters, including the 0xFFFD left by bad UTF-8, show as the fallback.
    if (idx < 0) idx = PackedIndex(kFallback);
    const stbtt_packedchar& c = atlas.chars[size_t(idx)];
    if (c.x1 <= c.x0 || c.y1 <= c.y0) return false;  // a space
    const float w = float(atlas.sprite->width()), h = float(atlas.sprite->height());
    // stb_truetype measures y downwards from the baseline and the quad upwards, so the offsets are
    // negated and swapped: yoff -10 and yoff2 2 become -2 to 10. The texture rows swap with them,
    // pairing the bottom edge with y1.
    out = {c.xoff, -c.yoff2, c.xoff2, -c.yoff, c.x0 / w, c.y1 / h, c.x1 / w, c.y0 / h};
    return true;
}

}  // namespace br

