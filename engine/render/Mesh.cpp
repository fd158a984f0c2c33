/*
 * Keeps triangle meshes on the CPU and mirrors them to the GPU in two forms: the full vertex
 * layout, and a welded positions-only layout for cheaper passes. Editing the CPU arrays changes
 * nothing on the GPU until the dirty flags are set; the next bind then uploads again. Each GPU
 * copy carries its own flag and context generation, so either can be stale or missing without the
 * other. The rest builds geometry: shared built-in shapes, a registry of named meshes, and one
 * merged mesh from voxel cells. Cubes and voxels share one face generator, so both get the same
 * winding and face order.
 */
#include "engine/render/Mesh.h"

#include "engine/render/GL.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderTypes.h"

namespace br {

// Channels are clamped to 0..1 and rounded to the nearest byte, so out-of-range colours saturate
// instead of spilling into the next channel. For example (1, 0.5, 0, 1) gives bytes 255, 128, 0,
// 255, which is 0xff0080ff.
uint32_t PackColor(const Color& c) {
    auto b = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

// The two copies can be made at different times, so each is checked against its own generation. GL
// names mean something only in the context that made them; deleting them under another could
// destroy unrelated objects.
Mesh::~Mesh() {
    if (vao_ && GraphicsDevice::Owns(generation_)) {
        glDeleteVertexArrays(1, &vao_);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
    }
    if (depthVao_ && GraphicsDevice::Owns(depthGeneration_)) {
        glDeleteVertexArrays(1, &depthVao_);
        glDeleteBuffers(1, &depthVbo_);
        glDeleteBuffers(1, &depthIbo_);
    }
}

// With no submeshes, any index returns the whole index range. Otherwise an index past the end is
// clamped to the last submesh: asking for 5 of 2 returns submesh 1.
Mesh::SubMesh Mesh::GetSubMesh(size_t i) const {
    if (submeshes.empty()) return SubMesh{0, static_cast<uint32_t>(indices.size()), 0};
    return submeshes[std::min(i, submeshes.size() - 1)];
}

// Walks the vertices on every call and keeps no result. An empty mesh gives a zero box at the
// origin.
Bounds Mesh::bounds() const {
    if (vertices.empty()) return {};
    // Starting from the first vertex, not from zero, keeps the origin out of the box. Positions
    // with x from 1 to 3 give centre 2 and size 2.
    glm::vec3 lo = vertices[0].position, hi = lo;
    for (auto& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    return {(lo + hi) * 0.5f, hi - lo};
}

// Needs a current GL context, which Bind checks first. Attribute formats are set once per vertex
// array; the buffer contents are replaced on each call, so vertex and index counts may change
// between uploads.
void Mesh::Upload() {
    if (vao_ && !GraphicsDevice::Owns(generation_)) vao_ = vbo_ = ibo_ = 0;  // another context's
    if (!vao_) {
        generation_ = GraphicsDevice::Generation();
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        glBindVertexArray(vao_);
        // Binding 0: this mesh's vertices. Binding 1: per-instance records, bound per draw.
        glVertexAttribFormat(kAttrPosition, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, position));
        glVertexAttribFormat(kAttrNormal, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, normal));
        glVertexAttribFormat(kAttrUv, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, uv));
        // GL_TRUE maps each byte from 0..255 to 0..1, so the shader sees the packed colour as a
        // float vector.
        glVertexAttribFormat(kAttrColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, color));
        for (unsigned a : {kAttrPosition, kAttrNormal, kAttrUv, kAttrColor}) {
            glVertexAttribBinding(a, 0);
            glEnableVertexAttribArray(a);
        }
        // The 144-byte instance record: matrix, inverse matrix, colour.
        for (unsigned c = 0; c < 4; ++c) {
            // A matrix attribute takes four consecutive locations, one 16-byte column each. The
            // matrix fills bytes 0 to 63, the inverse 64 to 127 and the colour 128 to 143; these
            // offsets must match the instance record.
            glVertexAttribFormat(kAttrModel + c, 4, GL_FLOAT, GL_FALSE, c * 16);
            glVertexAttribFormat(kAttrInverse + c, 4, GL_FLOAT, GL_FALSE, 64 + c * 16);
            glVertexAttribBinding(kAttrModel + c, 1);
            glVertexAttribBinding(kAttrInverse + c, 1);
            glEnableVertexAttribArray(kAttrModel + c);
            glEnableVertexAttribArray(kAttrInverse + c);
        }
        glVertexAttribFormat(kAttrInstanceColor, 4, GL_FLOAT, GL_FALSE, 128);
        glVertexAttribBinding(kAttrInstanceColor, 1);
        glEnableVertexAttribArray(kAttrInstanceColor);
        // Binding 1 steps once per instance, while binding 0 steps once per vertex.
        glVertexBindingDivisor(1, 1);
    }
    // On a repeated upload the block above is skipped, so the vertex array is bound here. It must
    // be bound before the index buffer, because the element array binding is stored in the vertex
    // array.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindVertexBuffer(0, vbo_, 0, sizeof(Vertex));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    dirty_ = false;
}

bool Mesh::Bind() {
    if (!GraphicsDevice::HasGL()) return false;
    if (dirty_ || !vao_ || !GraphicsDevice::Owns(generation_)) Upload();
    glBindVertexArray(vao_);
    return true;
}

// Also true for a mesh without submeshes, whose implied one has base vertex 0.
bool Mesh::ZeroBaseVertices() const {
    return std::all_of(submeshes.begin(), submeshes.end(), [](const SubMesh& s) { return s.baseVertex == 0; });
}

// Rebuilds the welded copy from the CPU arrays, which stay untouched. The welded index list keeps
// the original positions, so submesh ranges still apply to it.
void Mesh::UploadPositionsOnly() {
    if (depthVao_ && !GraphicsDevice::Owns(depthGeneration_)) depthVao_ = depthVbo_ = depthIbo_ = 0;
    if (!depthVao_) {
        depthGeneration_ = GraphicsDevice::Generation();
        glGenVertexArrays(1, &depthVao_);
        glGenBuffers(1, &depthVbo_);
        glGenBuffers(1, &depthIbo_);
        glBindVertexArray(depthVao_);
        glVertexAttribFormat(kAttrPosition, 3, GL_FLOAT, GL_FALSE, 0);
        glVertexAttribBinding(kAttrPosition, 0);
        glEnableVertexAttribArray(kAttrPosition);
        // Depth passes read only the instance matrix; lit passes of plain flat meshes its colour too.
        for (unsigned c = 0; c < 4; ++c) {
            glVertexAttribFormat(kAttrModel + c, 4, GL_FLOAT, GL_FALSE, c * 16);
            glVertexAttribBinding(kAttrModel + c, 1);
            glEnableVertexAttribArray(kAttrModel + c);
        }
        glVertexAttribFormat(kAttrInstanceColor, 4, GL_FLOAT, GL_FALSE, 128);
        glVertexAttribBinding(kAttrInstanceColor, 1);
        glEnableVertexAttribArray(kAttrInstanceColor);
        glVertexBindingDivisor(1, 1);
    }
    // Weld equal positions; each submesh's base vertex is folded into its indices.
    std::vector<glm::vec3> positions;
    // Maps each original vertex to its welded one. Only exactly equal positions merge; nearby ones
    // stay apart.
    std::vector<uint32_t> remap(vertices.size());
    struct PosHash {
        size_t operator()(const glm::vec3& p) const {
            const glm::vec3 q = p + 0.0f;  // -0 and +0 are equal keys: give them one hash
            uint32_t b[3];
            std::memcpy(b, &q, sizeof b);
            return (b[0] * 73856093u) ^ (b[1] * 19349663u) ^ (b[2] * 83492791u);
        }
    };
    std::unordered_map<glm::vec3, uint32_t, PosHash> seen;
    seen.reserve(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        auto [it, added] = seen.try_emplace(vertices[i].position, static_cast<uint32_t>(positions.size()));
        if (added) positions.push_back(vertices[i].position);
        remap[i] = it->second;
    }
    // Entries that no submesh covers stay 0, which keeps them valid indices.
    std::vector<uint32_t> welded(indices.size(), 0);
    for (size_t s = 0; s < SubMeshCount(); ++s) {
        const SubMesh sm = GetSubMesh(s);
        for (uint32_t i = sm.indexStart; i < sm.indexStart + sm.indexCount && i < indices.size(); ++i) {
            // Signed 64-bit arithmetic lets a negative base vertex work without wrapping. Index 3
            // with base vertex 4 looks up remap[7]; a result outside the vertices becomes 0.
            const int64_t v = static_cast<int64_t>(indices[i]) + sm.baseVertex;
            welded[i] = v >= 0 && static_cast<size_t>(v) < remap.size() ? remap[static_cast<size_t>(v)] : 0;
        }
    }
    // The centred unit cube: append its triangles on the +X, +Y and +Z sides, winding kept.
    eyeFacesStart_ = -1;
    // Eight distinct positions with every coordinate at exactly ±0.5 must be the eight corners of
    // the cube. A cube of another size or off the origin fails this and keeps -1.
    const bool unitCube = positions.size() == 8 && indices.size() == 36 && SubMeshCount() == 1 &&
                          std::all_of(positions.begin(), positions.end(), [](const glm::vec3& p) {
                              return glm::all(glm::equal(glm::abs(p), glm::vec3(0.5f)));
                          });
    if (unitCube) {
        std::vector<uint32_t> faces;
        for (size_t t = 0; t + 2 < welded.size(); t += 3)
            for (int axis = 0; axis < 3; ++axis)
                if (positions[welded[t]][axis] > 0 && positions[welded[t + 1]][axis] > 0 &&
                    positions[welded[t + 2]][axis] > 0)
                    faces.insert(faces.end(), welded.begin() + static_cast<std::ptrdiff_t>(t),
                                 welded.begin() + static_cast<std::ptrdiff_t>(t + 3));
        // Three faces of two triangles give 18 indices. Another triangle layout over the same
        // corners can give a different count, and then nothing is appended.
        if (faces.size() == kEyeFacesCount) {
            eyeFacesStart_ = static_cast<int>(welded.size());
            for (size_t i = 0; i < faces.size(); ++i) {
                const glm::vec3& c = positions[faces[i]];
                // The corner (0.5, -0.5, 0.5) gets code 1 + 4 = 5.
                eyeFaceCorners_[i] = static_cast<uint8_t>((c.x > 0 ? 1 : 0) | (c.y > 0 ? 2 : 0) | (c.z > 0 ? 4 : 0));
            }
            // Appending leaves the first 36 indices in place, so ordinary draws are unaffected;
            // the extra faces start at index 36.
            welded.insert(welded.end(), faces.begin(), faces.end());
        }
    }
    glBindVertexArray(depthVao_);
    glBindBuffer(GL_ARRAY_BUFFER, depthVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(glm::vec3)), positions.data(),
                 GL_STATIC_DRAW);
    glBindVertexBuffer(0, depthVbo_, 0, sizeof(glm::vec3));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, depthIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(welded.size() * sizeof(uint32_t)), welded.data(),
                 GL_STATIC_DRAW);
    depthDirty_ = false;
}

bool Mesh::EnsurePositionsOnly() {
    if (!GraphicsDevice::HasGL()) return false;
    if (depthDirty_ || !depthVao_ || !GraphicsDevice::Owns(depthGeneration_)) UploadPositionsOnly();
    return true;
}

// May upload and leave the positions-only vertex array bound, so bind the array for a draw after
// this call.
int Mesh::EyeFacesStart() { return EnsurePositionsOnly() ? eyeFacesStart_ : -1; }

bool Mesh::BindPositionsOnly() {
    if (!EnsurePositionsOnly()) return false;
    glBindVertexArray(depthVao_);
    return true;
}

// ---- built-in shapes ------------------------------------------------------------------

namespace {
// Six faces of a cube centred at `c` with edge `s`; faces whose bit is clear in `faceMask` are
// skipped. Face order: +X, -X, +Y, -Y, +Z, -Z.
void AddCube(Mesh& m, glm::vec3 c, float s, uint32_t color, unsigned faceMask = 0x3f) {
    // Build's neighbour directions must keep this same order, since bit f of the mask names face f
    // in both.
    static const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        if (!(faceMask & (1u << f))) continue;
        const glm::vec3 n = normals[f];
        // Two axes across the face with (uu, vv, n) right-handed.
        const glm::vec3 uu = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::cross(glm::vec3(0, 1, 0), n);
        const glm::vec3 vv = glm::cross(n, uu);
        // The mesh may already hold other faces, so the indices are offset by the current vertex
        // count.
        const uint32_t base = static_cast<uint32_t>(m.vertices.size());
        const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            Mesh::Vertex v;
            // The sum is a corner of a cube reaching from -1 to 1, scaled by half the edge. For
            // the +Z face of a unit cube at the origin, k = 0 gives (-0.5, -0.5, 0.5).
            v.position = c + (n + uu * su[k] + vv * sv[k]) * (s * 0.5f);
            v.normal = n;
            v.uv = uvs[k];
            v.color = color;
            m.vertices.push_back(v);
        }
        // (uu, vv, n) right-handed makes 0-1-2 counter-clockwise seen from +n.
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
    }
}

// Rows run from the +Y pole to the -Y pole. Each row repeats its first position at the end with u
// = 1, so the texture does not wrap backwards across the seam; 24 slices and 16 stacks make 25 ×
// 17 = 425 vertices.
std::shared_ptr<Mesh> MakeSphere(int slices, int stacks) {
    auto m = std::make_shared<Mesh>("Sphere");
    for (int y = 0; y <= stacks; ++y) {
        const float v = static_cast<float>(y) / stacks;
        const float phi = v * 3.14159265f;
        for (int x = 0; x <= slices; ++x) {
            const float u = static_cast<float>(x) / slices;
            const float theta = u * 2.0f * 3.14159265f;
            const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            Mesh::Vertex vert;
            vert.position = n * 0.5f;
            vert.normal = n;
            vert.uv = {u, 1.0f - v};
            m->vertices.push_back(vert);
        }
    }
    for (int y = 0; y < stacks; ++y)
        for (int x = 0; x < slices; ++x) {
            // One row holds slices + 1 vertices, so b is the vertex directly below a.
            const uint32_t a = y * (slices + 1) + x, b = a + slices + 1;
            // Counter-clockwise seen from outside.
            for (uint32_t i : {a, a + 1, b, a + 1, b + 1, b}) m->indices.push_back(i);
        }
    return m;
}

// Expects perpendicular unit vectors for `size` to be the edge length. The face points along right
// × up, and 0-1-2 is counter-clockwise from that side.
std::shared_ptr<Mesh> MakeQuad(const char* name, glm::vec3 right, glm::vec3 up, float size, glm::vec2 uvScale) {
    auto m = std::make_shared<Mesh>(name);
    const glm::vec3 n = glm::normalize(glm::cross(right, up));
    const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
        Mesh::Vertex v;
        v.position = (right * su[k] + up * sv[k]) * (size * 0.5f);
        v.normal = n;
        v.uv = glm::vec2((su[k] + 1) * 0.5f, (sv[k] + 1) * 0.5f) * uvScale;
        m->vertices.push_back(v);
    }
    m->indices = {0, 1, 2, 0, 2, 3};
    return m;
}

// Built on first use, so registering during static initialisation works. The transparent
// comparator allows lookup by string_view without making a string.
std::map<std::string, std::shared_ptr<Mesh>, std::less<>>& Named() {
    static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> named;
    return named;
}
}  // namespace

std::shared_ptr<Mesh> Mesh::Cube() {
    // Made once; each caller gets the same object, so an edit to it shows up everywhere it is
    // used.
    static std::shared_ptr<Mesh> cube = [] {
        auto m = std::make_shared<Mesh>("Cube");
        AddCube(*m, glm::vec3(0.0f), 1.0f, 0xffffffffu);
        m->plainFlat = true;
        return m;
    }();
    return cube;
}

std::shared_ptr<Mesh> Mesh::Sphere() {
    static std::shared_ptr<Mesh> sphere = MakeSphere(24, 16);
    return sphere;
}

std::shared_ptr<Mesh> Mesh::Plane() {
    // (right = +X, up = -Z) faces +Y.
    static std::shared_ptr<Mesh> plane = MakeQuad("Plane", {1, 0, 0}, {0, 0, -1}, 10.0f, {1, 1});
    return plane;
}

std::shared_ptr<Mesh> Mesh::Quad() {
    static std::shared_ptr<Mesh> quad = MakeQuad("Quad", {1, 0, 0}, {0, 1, 0}, 1.0f, {1, 1});
    return quad;
}

// Built-in names are tested first, so a mesh registered as "Cube" does not replace the built-in
// here. An unknown name gives null.
std::shared_ptr<Mesh> Mesh::Find(std::string_view name) {
    if (name == "Cube") return Cube();
    if (name == "Sphere") return Sphere();
    if (name == "Plane") return Plane();
    if (name == "Quad") return Quad();
    auto& named = Named();
    auto it = named.find(name);
    return it == named.end() ? nullptr : it->second;
}

// An unnamed mesh takes the registered name; one that has a name keeps it. Registering a name
// again replaces the earlier entry.
void Mesh::Register(std::string name, std::shared_ptr<Mesh> mesh) {
    if (mesh && mesh->name().empty()) mesh->SetName(name);
    Named()[std::move(name)] = std::move(mesh);
}

// ---- voxels ----------------------------------------------------------------------------

namespace {
// Casting to unsigned first gives negative coordinates a defined wraparound before the
// multiplication.
struct CellHash {
    size_t operator()(const glm::ivec3& c) const {
        return (static_cast<size_t>(static_cast<uint32_t>(c.x)) * 73856093u) ^
               (static_cast<size_t>(static_cast<uint32_t>(c.y)) * 19349663u) ^
               (static_cast<size_t>(static_cast<uint32_t>(c.z)) * 83492791u);
    }
};
}  // namespace

std::shared_ptr<Mesh> VoxelMeshBuilder::Build(const std::vector<VoxelCell>& cells, float cubeSize) {
    std::unordered_map<glm::ivec3, size_t, CellHash> occupied;
    occupied.reserve(cells.size() * 2);
    // Keeps the first occurrence of each cell in input order, so the output does not depend on the
    // hash map's iteration order.
    std::vector<size_t> order;
    order.reserve(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        if (occupied.emplace(cells[i].cell, i).second) order.push_back(i);

    static const glm::ivec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    auto mesh = std::make_shared<Mesh>("Voxels");
    for (size_t i : order) {
        const VoxelCell& c = cells[i];
        // A set bit means no neighbour on that side, so the face is emitted. Two adjacent cells
        // give 5 faces each: 10 faces, 40 vertices and 60 indices. A cell enclosed on all six
        // sides adds nothing.
        unsigned mask = 0;
        for (int f = 0; f < 6; ++f)
            if (!occupied.count(c.cell + dirs[f])) mask |= 1u << f;
        if (mask) AddCube(*mesh, glm::vec3(c.cell) * cubeSize, cubeSize, PackColor(c.color), mask);
    }
    return mesh;
}

}  // namespace br
