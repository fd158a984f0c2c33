/*
 * Keeps one process-wide table of 32 layer names and a 32-row bit matrix saying which layers
 * collide. The table is built on first use, and calls here read or change it in place. An
 * out-of-range index is ignored by setters and gives an empty name, false or a zero mask
 * elsewhere.
 */
#include "engine/scene/Layers.h"

#include <array>

namespace br {
namespace {
struct Table {
    std::array<std::string, Layers::kMaxLayers> names;
    std::array<uint32_t, Layers::kMaxLayers> matrix;
    Table() { Reset(); }
    void Reset() {
        names = {};
        names[0] = "Default";
        names[1] = "TransparentFX";
        names[2] = "Ignore Raycast";
        names[4] = "Water";
        names[5] = "UI";
        matrix.fill(0xFFFFFFFFu);
    }
};
Table& T() {
    static Table t;
    return t;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so an empty name would otherwise match the first of them,
    // slot 3 after a reset.
    if (name.empty()) return -1;
    for (int i = 0; i < kMaxLayers; ++i)
        if (T().names[i] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    static const std::string empty;
    return layer >= 0 && layer < kMaxLayers ? T().names[layer] : empty;
}

int Layers::Add(std::string_view name) {
    if (int existing = NameToLayer(name); existing >= 0) return existing;
    for (int i = 8; i < kMaxLayers; ++i)  // 0-7 are the built-in range
        if (T().names[i].empty()) {
            T().names[i] = std::string(name);
            return i;
        }
    return -1;
}

void Layers::Set(int layer, std::string_view name) {
    if (layer >= 0 && layer < kMaxLayers) T().names[layer] = std::string(name);
}

void Layers::SetCollision(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= kMaxLayers || b >= kMaxLayers) return;
    auto& m = T().matrix;
    // Both rows change together because Collide reads only row a. Switching off 8 and 3 clears bit
    // 3 of row 8 and bit 8 of row 3.
    if (collide) {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    } else {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    }
}

bool Layers::Collide(int a, int b) {
    if (a < 0 || b < 0 || a >= kMaxLayers || b >= kMaxLayers) return false;
    return (T().matrix[a] >> b) & 1u;
}

uint32_t Layers::CollisionMask(int layer) {
    return layer >= 0 && layer < kMaxLayers ? T().matrix[layer] : 0u;
}

void Layers::Reset() { T().Reset(); }

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    // An unknown name gives -1, which Of turns into 0. "Default" and "UI" give 1 | 32 = 33.
    for (auto n : names) mask |= Of(Layers::NameToLayer(n));
    return mask;
}

}  // namespace br
