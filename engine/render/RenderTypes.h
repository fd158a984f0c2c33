#pragma once
// Small shared render types: shadow-casting modes, the 144-byte instance record every instanced
// draw reads, and the vertex attribute slots of the one shader family.
#include <glm/glm.hpp>

#include "engine/scene/Reflection.h"

namespace br {

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

// One instance as the vertex shader reads it: object-to-world matrix, its inverse (for normals),
// colour multiplied into the material's. Column-major floats, packed back to back (stride 144).
struct InstanceRecord {
    glm::mat4 matrix{1.0f};
    glm::mat4 matrixInverse{1.0f};
    glm::vec4 color{1.0f};
};
static_assert(sizeof(InstanceRecord) == 144, "instance records are a GPU format");

// Vertex attribute locations (shared by Mesh's vertex arrays and the shaders).
inline constexpr unsigned kAttrPosition = 0, kAttrNormal = 1, kAttrUv = 2, kAttrColor = 3;
inline constexpr unsigned kAttrModel = 4;          // 4..7
inline constexpr unsigned kAttrInverse = 8;        // 8..11
inline constexpr unsigned kAttrInstanceColor = 12;

}  // namespace br

BR_ENUM_NAMES(br::ShadowCastingMode, "Off", "On", "TwoSided", "ShadowsOnly");
