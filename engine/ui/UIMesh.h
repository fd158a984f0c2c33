#pragma once
// Geometry of one UI pass: triangles in screen pixels, split into batches by texture. Graphics
// add their vertices in their node's local space; the mesh moves them to the screen with the
// current matrix and multiplies in the alpha of the panel groups above them.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Color.h"
#include "engine/ui/Sprite.h"

namespace br {

struct UIVertex {
    glm::vec2 pos;
    glm::vec2 uv;
    uint8_t rgba[4];
};

struct UIBatch {
    SpritePtr texture;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

class UIMesh {
public:
    void Clear();
    // Starts drawing with this texture, matrix (local -> screen) and alpha multiplier.
    void Begin(const SpritePtr& texture, const glm::mat4& toScreen, float alpha, const Color& tint = Color::White());
    uint32_t AddVertex(glm::vec2 local, glm::vec2 uv, const Color& color);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    // A quad given bottom-left and top-right in local units, with its uv corners.
    void AddQuad(glm::vec2 lo, glm::vec2 hi, glm::vec2 uvLo, glm::vec2 uvHi, const Color& color);

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<UIBatch>& batches() const { return batches_; }

private:
    std::vector<UIVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<UIBatch> batches_;
    SpritePtr texture_;
    glm::mat4 matrix_{1.0f};
    float alpha_ = 1.0f;
    Color tint_;
};

}  // namespace br
