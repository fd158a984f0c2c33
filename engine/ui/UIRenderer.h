#pragma once
// The UI's own small GL renderer: one shader, one streamed vertex buffer, a texture per sprite,
// a draw call per texture batch. It draws over whatever is in the bound framebuffer and puts
// back the GL state it touches.
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <unordered_map>

#include "engine/ui/UIMesh.h"

namespace br {

class UIRenderer {
public:
    // The current GL context (EGL or SDL), null when none is current.
    static void* CurrentContext();

    explicit UIRenderer(void* context);
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    bool ok() const { return program_ != 0; }
    bool ValidFor(void* context) const { return context == context_; }
    // Forget the GL objects without deleting them: their context is gone.
    void Abandon();
    void Draw(const UIMesh& mesh, glm::vec2 screenSize);
    size_t textureCount() const { return textures_.size(); }

private:
    unsigned TextureFor(const SpritePtr& sprite);

    struct Tex {
        std::weak_ptr<const Sprite> sprite;
        unsigned id = 0;
        uint64_t version = 0;
    };
    void* context_;
    unsigned program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0;
    int uScreen_ = -1, uTex_ = -1;
    size_t vboBytes_ = 0, eboBytes_ = 0;
    std::unordered_map<const Sprite*, Tex> textures_;
};

}  // namespace br
