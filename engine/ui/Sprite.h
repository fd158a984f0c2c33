#pragma once
// Sprites: RGBA8 pictures for the UI, decoded from PNG files under the resources root and cached
// by name. Fields of widgets name them as in "Sprites/Coin" (".png" is added). An optional
// "<name>.sprite.json" next to the PNG gives a 9-slice border in pixels: {"border": [l, b, r, t]}.
//
//   std::shared_ptr<const br::Sprite> coin = br::Sprite::Load("Sprites/Coin");
#include <cstdint>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Reflection.h"

namespace br {

class Sprite {
public:
    Sprite(int width, int height, std::vector<uint8_t> rgba, std::string name = {});

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return rgba_; }  // rows from the top
    const std::string& name() const { return name_; }
    // 9-slice border in pixels: left, bottom, right, top.
    const glm::vec4& border() const { return border_; }
    void SetBorder(const glm::vec4& b) { border_ = b; }
    // Bumped whenever the pixels change, so the renderer re-uploads.
    uint64_t version() const { return version_; }
    void SetPixels(int width, int height, std::vector<uint8_t> rgba);
    // Mipmaps for icons drawn smaller than their pixels; off for font atlases baked to size.
    bool mipmaps() const { return mipmaps_; }
    void SetMipmaps(bool v) { mipmaps_ = v; }

    // Cached load by resource name. Null, with one log line, when refused, missing or unreadable.
    static std::shared_ptr<const Sprite> Load(std::string_view name);
    static std::shared_ptr<const Sprite> White();  // 1x1 white, what an image without a sprite shows
    static void ClearCache();

private:
    int width_, height_;
    std::vector<uint8_t> rgba_;
    std::string name_;
    glm::vec4 border_{0.0f};
    uint64_t version_ = 1;
    bool mipmaps_ = true;
};

using SpritePtr = std::shared_ptr<const Sprite>;

// Sprite fields in scene files: "Sprites/Coin", or null for none.
template <>
struct FieldCodec<SpritePtr> {
    static bool Read(const json& j, SpritePtr& v, LoadContext& ctx);
    static json Write(const SpritePtr& v) { return v ? json(v->name()) : json(nullptr); }
};

}  // namespace br
