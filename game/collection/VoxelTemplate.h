#pragma once
// Voxel object files (".vox.json"): a collectable object as a list of cube runs instead of one
// scene object per cube. Loading expands a file into the object hierarchy the game plays with:
//
//   <name>            CollectableParent (level, the three nodes below)
//     TotalMesh       tag "TotalMesh": merged mesh, one renderer (a submesh per material), box collider
//     NonStaticTotalMesh  tag "TotalMesh": the same merged mesh, renderer off, box collider
//     Cubes           one "Cube" per voxel: Collectable (colour type, colour), box collider,
//                     cube mesh, renderer with its material; layer "Collectable"
//
// The merged mesh is built once per file and shared by every copy of the object.
//
//   { "voxels": 1, "name": "Apple", "level": 1, "cubeSize": 0.15,
//     "materials": ["Red_Cherry", "Green_Leaf"],
//     "runs": [x, y, z, length, material,  ...] }      // a run goes along +x
//
// The object's origin is the middle of its footprint at the bottom of its lowest cube.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/scene/Template.h"

struct VoxelCube {
    glm::ivec3 cell{0};
    uint16_t material = 0;  // index into VoxelObject::materials
};

struct VoxelObject {
    std::string name;
    int level = 1;
    float cubeSize = 0.15f;
    std::vector<std::string> materials;
    std::vector<VoxelCube> cubes;  // in file order
};

namespace VoxelTemplate {

inline constexpr const char* kExtension = ".vox.json";
inline constexpr size_t kMaxFileBytes = 8u << 20;
inline constexpr size_t kMaxCubes = 100000;
inline constexpr int kMaxCoordinate = 4096;

// Reads and checks a voxel file. On failure returns nothing and sets `error` to
// "<source>: <JSON path or line:column>: <problem>".
std::optional<VoxelObject> Parse(std::string_view text, const std::string& source, std::string& error);

// Writes the compact form (runs merged along x), the inverse of Parse.
std::string Write(const VoxelObject& object);

// The object hierarchy; `resourceName` names the shared merged mesh. Fails (null, `error`) when a
// material is not in the library.
std::shared_ptr<br::Template> Build(const VoxelObject& object, const std::string& resourceName,
                                    const std::string& source, std::string& error);

// The merged mesh: faces between touching cubes left out, one submesh per material in the
// object's material order, vertices relative to the object's origin.
std::shared_ptr<br::Mesh> BuildMergedMesh(const VoxelObject& object);

// Where the object's origin lies in cube units (see above).
glm::vec3 Pivot(const VoxelObject& object);

// Makes Resources load "*.vox.json" files through this format. Safe to call more than once.
void RegisterLoader();

}  // namespace VoxelTemplate
