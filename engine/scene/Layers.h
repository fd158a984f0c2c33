#pragma once
// The one table of layers: up to 32 named layers and which pairs of them collide.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace br {

class Layers {
public:
    static constexpr int kMaxLayers = 32;
    // -1 when the name is not in the table.
    static int NameToLayer(std::string_view name);
    static const std::string& LayerToName(int layer);
    // Adds a layer in the first free slot (or returns the existing one); -1 when full.
    static int Add(std::string_view name);
    static void Set(int layer, std::string_view name);
    // Collision matrix: all pairs collide unless switched off.
    static void SetCollision(int a, int b, bool collide);
    static bool Collide(int a, int b);
    static uint32_t CollisionMask(int layer);
    static void Reset();  // back to the built-in layers, all pairs colliding
};

struct LayerMask {
    static constexpr uint32_t kEverything = 0xFFFFFFFFu;
    // The mask of the named layers; unknown names add nothing.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    static uint32_t Of(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
};

}  // namespace br
