#pragma once
// TrueType fonts through stb_truetype: metrics and line layout on the CPU (so tests and auto-size
// need no GL), and glyph atlases per pixel size, baked on first use into a white sprite whose
// alpha is the glyph coverage.
//
// The default font is Comfortaa Bold from the Debian package fonts-comfortaa, at its installed
// path; BLOCKROLL_FONT (a .ttf path) or Font::SetDefaultPath overrides it. Text fields may name
// a font resource ("Fonts/Name" -> assets/Resources/Fonts/Name.ttf) instead.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <stb_truetype.h>

#include "engine/ui/Sprite.h"

namespace br {

struct GlyphQuad {
    // Offsets from the pen position on the baseline, in pixels of the atlas size, y up.
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

struct FontAtlas {
    int pixelSize = 0;
    std::shared_ptr<Sprite> sprite;
    std::vector<stbtt_packedchar> chars;  // per packed codepoint, see Font::kRanges
};

struct TextLine {
    std::vector<uint32_t> codepoints;
    std::vector<float> x;  // pen position of each glyph from the line start
    float width = 0;
};

class Font {
public:
    // Null, with one log line, when the file is missing or not a font.
    static std::shared_ptr<Font> LoadFile(const std::string& path);
    // "" = the default font, "Fonts/Name" = a resource font.
    static std::shared_ptr<Font> Get(std::string_view name);
    static std::string DefaultPath();
    static void SetDefaultPath(std::string path);
    static void ClearCache();

    // Metrics at an em size (canvas units), y up from the baseline.
    float Ascent(float size) const { return ascent_ * Scale(size); }
    float Descent(float size) const { return descent_ * Scale(size); }  // negative
    float LineHeight(float size) const { return (ascent_ - descent_ + lineGap_) * Scale(size); }
    float Advance(uint32_t cp, uint32_t next, float size) const;
    bool HasGlyph(uint32_t cp) const { return stbtt_FindGlyphIndex(&info_, int(cp)) != 0; }

    // Breaks UTF-8 text into lines: at '\n', and at spaces when a line would pass maxWidth
    // (maxWidth <= 0: no wrapping). A word longer than maxWidth stays whole on its own line.
    std::vector<TextLine> Layout(std::string_view utf8, float size, float maxWidth) const;

    // The baked atlas nearest to a pixel size (clamped to 6..160), and a glyph from it.
    const FontAtlas& Atlas(int pixelSize);
    bool Glyph(const FontAtlas& atlas, uint32_t cp, GlyphQuad& out) const;

    const std::string& path() const { return path_; }

private:
    float Scale(float size) const { return stbtt_ScaleForMappingEmToPixels(&info_, size); }
    std::string path_;
    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
    int ascent_ = 0, descent_ = 0, lineGap_ = 0;
    std::map<int, FontAtlas> atlases_;
};

// UTF-8 to code points; bad bytes become U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view s);
void AppendUtf8(std::string& out, uint32_t cp);

}  // namespace br
