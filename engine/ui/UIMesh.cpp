/*
 * Gathers UI triangles into one vertex list and one index list, cut into batches where the texture
 * changes. Begin sets the texture, matrix, alpha and tint that the later Add calls read, so it
 * comes before them.
 */
#include "engine/ui/UIMesh.h"

#include <algorithm>

namespace br {

void UIMesh::Clear() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    texture_ = nullptr;
}

void UIMesh::Begin(const SpritePtr& texture, const glm::mat4& toScreen, float alpha, const Color& tint) {
    texture_ = texture ? texture : Sprite::White();
    matrix_ = toScreen;
    alpha_ = alpha;
    tint_ = tint;
}

uint32_t UIMesh::AddVertex(glm::vec2 local, glm::vec2 uv, const Color& c) {
    // Clamps, then rounds to nearest: 0.5 becomes 128.
    auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    UIVertex v;
    v.pos = glm::vec2(matrix_ * glm::vec4(local, 0.0f, 1.0f));
    v.uv = uv;
    v.rgba[0] = byte(c.r * tint_.r);
    v.rgba[1] = byte(c.g * tint_.g);
    v.rgba[2] = byte(c.b * tint_.b);
    v.rgba[3] = byte(c.a * tint_.a * alpha_);
    vertices_.push_back(v);
    return static_cast<uint32_t>(vertices_.size() - 1);
}

void UIMesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    // Only the last batch is compared, so textures A, B, A make three batches. Merging both A runs
    // would change what lies over B.
    if (batches_.empty() || batches_.back().texture != texture_)
        batches_.push_back({texture_, static_cast<uint32_t>(indices_.size()), 0});
    indices_.insert(indices_.end(), {a, b, c});
    batches_.back().indexCount += 3;
}

void UIMesh::AddQuad(glm::vec2 lo, glm::vec2 hi, glm::vec2 uvLo, glm::vec2 uvHi, const Color& color) {
    const uint32_t a = AddVertex(lo, uvLo, color);
    const uint32_t b = AddVertex({lo.x, hi.y}, {uvLo.x, uvHi.y}, color);
    const uint32_t c = AddVertex(hi, uvHi, color);
    const uint32_t d = AddVertex({hi.x, lo.y}, {uvHi.x, uvLo.y}, color);
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

}  // namespace br
