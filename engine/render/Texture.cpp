#include "engine/render/Texture.h"

#include "engine/render/GL.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "engine/core/Log.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/resources/Resources.h"

// The image codecs are compiled here, static to this file, so no other file can clash with them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace br {

bool LoadImageFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!data) return false;
    rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
    stbi_image_free(data);
    return true;
}

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    // Every write and the close are checked: stb's own file writer reports success for a file
    // that could be opened but not written (a full disk, /dev/full).
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    auto write = [](void* context, void* data, int size) {
        auto* state = static_cast<std::pair<std::FILE*, bool*>*>(context);
        if (std::fwrite(data, 1, static_cast<size_t>(size), state->first) != static_cast<size_t>(size)) *state->second = false;
    };
    std::pair<std::FILE*, bool*> state{f, &ok};
    if (!stbi_write_png_to_func(write, &state, width, height, 4, rgba, width * 4)) ok = false;
    if (std::fflush(f) != 0) ok = false;
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {}

Texture::~Texture() {
    if (id_ && GraphicsDevice::Owns(generation_)) glDeleteTextures(1, &id_);
}

namespace {
std::map<std::string, std::shared_ptr<Texture>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache;
    return cache;
}

std::shared_ptr<Texture> Decode(const std::string& path, std::string_view name) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (!LoadImageFile(path, w, h, rgba)) {
        Log::Error("texture '", name, "' not loaded: ",
                   stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        return nullptr;
    }
    auto tex = std::make_shared<Texture>(w, h, std::move(rgba));
    tex->SetName(std::string(name));
    Cache().emplace(std::string(name), tex);
    return tex;
}
}  // namespace

std::shared_ptr<Texture> Texture::Load(std::string_view name) {
    if (auto it = Cache().find(name); it != Cache().end()) return it->second;
    // Material files name their textures, so every name goes through the resource-name check
    // and only a regular file under the resources root is opened (never a device or a FIFO).
    if (const std::string why = Resources::CheckName(name); !why.empty()) {
        Log::Error("texture name refused (", why, "): '", name, "'");
        return nullptr;
    }
    const std::filesystem::path path = Resources::Root() / std::string(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Log::Error("texture '", name, "' not found (", path.string(), ")");
        return nullptr;
    }
    return Decode(path.string(), name);
}

std::shared_ptr<Texture> Texture::LoadFile(const std::filesystem::path& path) {
    const std::string key = "file:" + path.string();
    if (auto it = Cache().find(key); it != Cache().end()) return it->second;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        Log::Error("texture file '", path.string(), "' not found");
        return nullptr;
    }
    return Decode(path.string(), key);
}

std::shared_ptr<Texture> Texture::White() {
    static std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>(1, 1, std::vector<uint8_t>{255, 255, 255, 255});
        t->SetName("White");
        return t;
    }();
    return white;
}

bool Texture::Bind(unsigned unit) {
    if (!GraphicsDevice::HasGL()) return false;
    glActiveTexture(GL_TEXTURE0 + unit);
    if (id_ && !GraphicsDevice::Owns(generation_)) id_ = 0;  // another context's
    if (!id_) {
        generation_ = GraphicsDevice::Generation();
        glGenTextures(1, &id_);
        glBindTexture(GL_TEXTURE_2D, id_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Image rows come from the top and GL's first row is v = 0: upload bottom row first, so
        // uv (0, 0) is the image's bottom-left corner as artists expect.
        std::vector<uint8_t> flipped(rgba_.size());
        const size_t row = static_cast<size_t>(width_) * 4;
        for (int y = 0; y < height_; ++y)
            std::copy_n(rgba_.data() + (height_ - 1 - y) * row, row, flipped.data() + y * row);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter ? GL_LINEAR : GL_NEAREST);
    } else {
        glBindTexture(GL_TEXTURE_2D, id_);
    }
    return true;
}

}  // namespace br
