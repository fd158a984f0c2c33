#pragma once
// A text label: UTF-8 text in a TrueType font, drawn inside its node's rect.
//
// `fontSize` is the em size in canvas units; glyphs are baked at that size times the canvas
// scale, so they stay crisp on any screen. Long lines wrap at spaces (`wordWrap`). With
// `autoSize` the label takes the largest whole size between `fontSizeMin` and `fontSizeMax` at
// which the text fits its rect.
//
//   // given: br::GameObject* go
//   auto* label = go->AddComponent<br::Text>();
//   label->SetText("Level 3");
//   label->SetFontSize(72);
//   label->SetAlignment(br::TextAlign::MiddleCenter);
#include <memory>
#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace br {

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
public:
    Text() { raycastTarget_ = false; }

    const std::string& text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float s) { fontSize_ = s; }
    TextAlign alignment() const { return alignment_; }
    void SetAlignment(TextAlign a) { alignment_ = a; }
    bool wordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v) { wordWrap_ = v; }
    bool autoSize() const { return autoSize_; }
    void SetAutoSize(bool v, float minSize = 12, float maxSize = 120);
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s) { lineSpacing_ = s; }
    const std::string& fontName() const { return font_; }
    void SetFontName(std::string name);
    // A rim drawn around every glyph, so a light text reads over a light picture: `outlineWidth`
    // canvas units wide (0: none), its alpha times the text's own (it fades with the text).
    const Color& outlineColor() const { return outlineColor_; }
    float outlineWidth() const { return outlineWidth_; }
    void SetOutline(const Color& color, float width) {
        outlineColor_ = color;
        outlineWidth_ = width;
    }

    Font* font() const;
    // The size the text is drawn at (autoSize applied).
    float ResolvedFontSize() const;
    // Width and height of the laid-out text at a size, in canvas units.
    glm::vec2 Measure(float size) const;
    glm::vec2 preferredSize() const { return Measure(ResolvedFontSize()); }

    void Populate(UIMesh& mesh, const glm::mat4& toScreen, float alpha, const Color& tint) override;

    static void Describe(TypeBuilder<Text>& t);

private:
    float PixelScale() const;

    std::string text_;
    std::string font_;
    float fontSize_ = 48;
    TextAlign alignment_ = TextAlign::MiddleCenter;
    bool wordWrap_ = true;
    bool autoSize_ = false;
    float fontSizeMin_ = 12, fontSizeMax_ = 120;
    float lineSpacing_ = 1.0f;
    Color outlineColor_ = Color::Clear();
    float outlineWidth_ = 0.0f;
    // The auto-size search is redone only when what it depends on changes.
    struct SizeKey {
        std::string text;
        glm::vec2 box{-1.0f};
        float min = 0, max = 0, spacing = 0;
        bool wrap = false;
        const Font* font = nullptr;
        bool operator==(const SizeKey&) const = default;
    };
    mutable SizeKey sizeKey_;
    mutable float sizeResult_ = 0;
    mutable std::shared_ptr<Font> fontCache_;
    mutable std::string fontCacheName_ = "\x01";
};

}  // namespace br

BR_ENUM_NAMES(br::TextAlign, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight");
