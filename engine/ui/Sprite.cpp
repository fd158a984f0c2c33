/*
 * Loads PNG files into RGBA sprites and shares them through a process-wide cache. Load looks in
 * the cache first, then checks the name, reads and decodes the file, applies the optional border
 * and stores the result. Failures return null and are not cached, so a later call tries the file
 * again. The scene field codec goes through the same Load, so fields naming one sprite alike share
 * one object while it stays cached.
 */
#include "engine/ui/Sprite.h"

#include <stb_image.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace br {
namespace {
// The transparent std::less<> lets find take a string_view without building a string.
std::map<std::string, SpritePtr, std::less<>>& Cache() {
    static std::map<std::string, SpritePtr, std::less<>> cache;
    return cache;
}

// An empty file yields an empty string, not nullopt, so it fails later at decoding rather than as
// missing.
std::optional<std::string> ReadBytes(const std::filesystem::path& p) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;  // never a device or a FIFO
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool EndsWith(std::string_view s, std::string_view end) {
    // The size test must come first, since the subtraction would wrap for a shorter s.
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}
}  // namespace

Sprite::Sprite(int width, int height, std::vector<uint8_t> rgba, std::string name)
    : width_(width), height_(height), rgba_(std::move(rgba)), name_(std::move(name)) {
    // Checks the members because the parameter has been moved from. Four bytes per pixel: 2 by 3
    // needs 24.
    BR_ASSERT(width_ > 0 && height_ > 0 && rgba_.size() == size_t(width_) * size_t(height_) * 4,
              "sprite pixels do not match its size");
}

void Sprite::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
    BR_ASSERT(width > 0 && height > 0 && rgba.size() == size_t(width) * size_t(height) * 4);
    width_ = width;
    height_ = height;
    rgba_ = std::move(rgba);
    ++version_;
}

SpritePtr Sprite::Load(std::string_view name) {
    if (auto it = Cache().find(name); it != Cache().end()) return it->second;
    if (const std::string why = Resources::CheckName(name); !why.empty()) {
        Log::Error("sprite name refused (", why, "): '", std::string(name.substr(0, 200)), "'");
        return nullptr;
    }
    // Both "Sprites/Coin" and "Sprites/Coin.png" give the base "Sprites/Coin", used for the PNG,
    // the border file and the sprite's name.
    const std::string base = EndsWith(name, ".png") ? std::string(name.substr(0, name.size() - 4)) : std::string(name);
    const std::filesystem::path file = Resources::Root() / (base + ".png");
    auto bytes = ReadBytes(file);
    if (!bytes) {
        Log::Error("sprite '", std::string(name), "' not found (", file.string(), ")");
        return nullptr;
    }
    int w = 0, h = 0, n = 0;
    // The final 4 forces RGBA output whatever the file holds, which the w * h * 4 copy below
    // relies on; n only receives the file's own channel count.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()), int(bytes->size()), &w, &h,
                                          &n, 4);
    if (!data) {
        Log::Error("sprite '", std::string(name), "' unreadable: ", stbi_failure_reason());
        return nullptr;
    }
    std::vector<uint8_t> rgba(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    auto sprite = std::make_shared<Sprite>(w, h, std::move(rgba), base);

    // No border file is normal and passes silently; a bad one only warns, and the sprite keeps its
    // zero border.
    if (auto meta = ReadBytes(Resources::Root() / (base + ".sprite.json"))) {
        std::string error;
        auto j = ReadJson(*meta, base + ".sprite.json", error);
        LoadContext ctx;
        glm::vec4 b;
        if (j && j->is_object() && j->contains("border") && ReadFloats<4>((*j)["border"], &b[0], ctx)) {
            sprite->SetBorder(b);
        } else {
            Log::Warning("sprite '", base, "': bad .sprite.json, expected {\"border\": [l, b, r, t]}");
        }
    }
    Cache().emplace(std::string(name), sprite);
    return sprite;
}

SpritePtr Sprite::White() {
    static SpritePtr white = std::make_shared<Sprite>(1, 1, std::vector<uint8_t>{255, 255, 255, 255}, "White");
    return white;
}

// Sprites still held elsewhere stay alive, but the next Load makes a new object. White() lives
// outside the cache and is unaffected.
void Sprite::ClearCache() { Cache().clear(); }

bool FieldCodec<SpritePtr>::Read(const json& j, SpritePtr& v, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return true;
    }
    if (!j.is_string()) return ctx.Fail("expected a sprite name such as \"Sprites/Coin\", or null");
    // A failed load leaves v null, replacing whatever it held before.
    v = Sprite::Load(j.get<std::string>());
    if (!v) return ctx.Fail("no sprite '" + j.get<std::string>() + "'");
    return true;
}

}  // namespace br
