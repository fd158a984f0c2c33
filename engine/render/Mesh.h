#pragma once
// Triangle meshes: the built-in shapes, meshes built from data (a voxel object's merged mesh),
// and their GPU copy, made on first draw and again after MarkDirty().
//
//   // given: const std::vector<br::VoxelCell>& cells
//   auto cube = br::Mesh::Cube();                       // shared, unit size, centred
//   auto merged = br::VoxelMeshBuilder::Build(cells);   // hidden faces left out
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"

namespace br {

struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 size{0.0f};
    glm::vec3 min() const { return center - size * 0.5f; }
    glm::vec3 max() const { return center + size * 0.5f; }
};

// Packs a colour into the vertex format's four bytes (r in the low byte).
uint32_t PackColor(const Color& c);

class Mesh {
public:
    struct Vertex {
        glm::vec3 position{0.0f};
        glm::vec3 normal{0, 1, 0};
        glm::vec2 uv{0.0f};
        uint32_t color = 0xffffffffu;  // RGBA8, multiplied into the material colour
    };
    struct SubMesh {
        uint32_t indexStart = 0;
        uint32_t indexCount = 0;
        int32_t baseVertex = 0;
    };

    Mesh() = default;
    explicit Mesh(std::string name) : name_(std::move(name)) {}
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    // Flat faces, one white vertex colour, no texture coordinates that matter (the cube): lit
    // passes may then draw it from its welded corners and find each face's normal per pixel,
    // a third of the vertices for the same picture.
    bool plainFlat = false;
    // Empty means one submesh over all indices.
    std::vector<SubMesh> submeshes;

    size_t SubMeshCount() const { return submeshes.empty() ? 1 : submeshes.size(); }
    SubMesh GetSubMesh(size_t i) const;
    Bounds bounds() const;
    size_t TriangleCount() const { return indices.size() / 3; }
    // After editing vertices or indices: the GPU copy is rebuilt before the next draw.
    void MarkDirty() { dirty_ = depthDirty_ = true; }

    // Built-in shapes, shared. Cube: 1 × 1 × 1 centred. Sphere: diameter 1. Plane: 10 × 10 on
    // XZ facing +Y. Quad: 1 × 1 on XY facing +Z (particles).
    static std::shared_ptr<Mesh> Cube();
    static std::shared_ptr<Mesh> Sphere();
    static std::shared_ptr<Mesh> Plane();
    static std::shared_ptr<Mesh> Quad();
    // Named meshes for scene files: the built-ins, plus whatever the game registers.
    static std::shared_ptr<Mesh> Find(std::string_view name);
    static void Register(std::string name, std::shared_ptr<Mesh> mesh);

    // ---- GPU side (engine/render only)
    // Binds the mesh's vertex array, uploading first when needed. False without GL.
    bool Bind();
    // Binds a vertex array of positions only, corners shared by several faces welded into one
    // vertex (a cube's 24 vertices become 8): depth passes shade a third of the vertices. Index
    // ranges are the mesh's own, drawn with base vertex 0. False without GL.
    bool BindPositionsOnly();
    // True when every submesh has base vertex 0 (an indirect draw's own base vertex of 0 then
    // addresses the welded vertices correctly too).
    bool ZeroBaseVertices() const;
    // A centred 1 x 1 x 1 cube (8 welded corners, 36 indices): the positions-only vertex array
    // also holds the 18 indices of its three faces on the +X, +Y and +Z sides, from this index on
    // (else -1; uploads first when needed). A vertex stage that turns each corner toward the eye
    // draws just the faces that can be seen: half the triangles.
    int EyeFacesStart();
    static constexpr int kEyeFacesCount = 18;
    // The same 18 triangle corners as corner codes (bit 0: x = +0.5, bit 1: y, bit 2: z), for
    // drawing many such cubes from one index list; valid while EyeFacesStart() >= 0.
    const std::array<uint8_t, kEyeFacesCount>& EyeFaceCorners() const { return eyeFaceCorners_; }

private:
    void Upload();
    void UploadPositionsOnly();
    // The positions-only arrays are current (uploaded when needed); false without GL.
    bool EnsurePositionsOnly();
    std::string name_;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    uint32_t generation_ = 0;
    bool dirty_ = true;
    unsigned depthVao_ = 0, depthVbo_ = 0, depthIbo_ = 0;
    uint32_t depthGeneration_ = 0;
    bool depthDirty_ = true;
    int eyeFacesStart_ = -1;
    std::array<uint8_t, kEyeFacesCount> eyeFaceCorners_{};
};

// One cube of a voxel object: its cell on the unit grid and its colour.
struct VoxelCell {
    glm::ivec3 cell{0};
    Color color;
};

class VoxelMeshBuilder {
public:
    // One mesh for all cells, each a cube of `cubeSize` centred at cell * cubeSize. A face shared
    // by two cells is left out on both (it can never be seen); the colour goes in the vertices.
    // A cell listed twice counts once (the first colour wins).
    static std::shared_ptr<Mesh> Build(const std::vector<VoxelCell>& cells, float cubeSize = 1.0f);
};

}  // namespace br
