#pragma once
// 2D textures: RGBA8 pixels kept on the CPU (for tests and tools) and uploaded on first use.
//
//   auto tex = br::Texture::Load("Textures/grid.png");   // a resource name under the resources root
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace br {

class Texture {
public:
    Texture(int width, int height, std::vector<uint8_t> rgba);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return rgba_; }
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    bool repeat = true;  // wrap mode; false clamps to the edge
    bool filter = true;  // bilinear with mipmaps; false takes the nearest texel

    // A PNG (or any format stb_image reads) from a resource name; cached by name. The name is
    // checked like every name that comes from data. Null, with one log line, when it is refused,
    // missing, not a regular file or unreadable.
    static std::shared_ptr<Texture> Load(std::string_view name);
    // A file the program itself chose (tools, tests), never a name read from data.
    static std::shared_ptr<Texture> LoadFile(const std::filesystem::path& path);
    static std::shared_ptr<Texture> White();

    // ---- GPU side: binds to the given texture unit, uploading first. False without GL.
    bool Bind(unsigned unit);

private:
    int width_, height_;
    std::vector<uint8_t> rgba_;
    std::string name_;
    unsigned id_ = 0;
    uint32_t generation_ = 0;
};

// Image files, shared with tools and the UI: decoded to RGBA8, rows from the top.
[[nodiscard]] bool LoadImageFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
[[nodiscard]] bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba);

}  // namespace br
