#include "engine/render/Renderer.h"

#include "engine/render/GL.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderGroup.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"

namespace br {
namespace {
// Takes the records that `leave(r)` picks (and their members) out of a batch, the rest keeping
// their order; how many went.
template <class Batch, class Leave>
size_t DropRecords(Batch& b, Leave&& leave) {
    size_t kept = 0;
    const size_t n = b.records.size();
    for (size_t r = 0; r < n; ++r) {
        if (leave(r)) continue;
        b.members[kept] = b.members[r];
        b.records[kept++] = b.records[r];
    }
    b.records.resize(kept);
    b.members.resize(kept);
    return n - kept;
}

constexpr int kGroupCubes = Renderer::kCubesPerInstance;
#if BR_GLES
// WebGL2 has no buffer textures: the records go into a 2D float texture this many texels wide
// (grouped_records.glsl finds a texel's row and column the same way).
constexpr int kRecordsWidth = 2048;
#endif

// One shader family (shaders/mesh.vert, mesh.frag), compiled in variants (see Variant), and the
// shadow map's depth-only programs (shadow.vert, shadow.frag). `defines` picks the variant.
GLuint Link(const char* vs, const char* fs, const std::string& defines) {
    const bool grouped = defines.find("GROUPED 1") != std::string::npos;
    // GLSL ES reads an undefined name in #if as an error, not as 0.
    const std::string_view ungrouped = defines.find("GROUPED") == std::string::npos ? "#define GROUPED 0\n" : "";
    const std::string groupCubes = grouped ? "#define GROUP_CUBES " + std::to_string(kGroupCubes) + "\n" : "";
    return LinkProgram("renderer",
                       {defines, ungrouped, ShaderSource("eye_side.glsl"), groupCubes,
                        grouped ? ShaderSource("grouped_records.glsl") : std::string_view(), ShaderSource(vs)},
                       {defines, ungrouped, ShaderSource(fs)});
}

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// True when a member (its record relative to the group's node) lies wholly inside the group's
// opaque sphere of radius `opaque`: no eye or sun can see it, so it is not sent at all (the
// vertex stage's HiddenInGroup, eye_side.glsl, drops what lies behind the sphere).
bool BuriedInGroup(const glm::mat4& m, float meshRadius, float opaque) {
    if (opaque <= 0.0f) return false;
    const glm::vec3 c(m[3]);
    const float scale2 = std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                                   glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))});
    const float reach = opaque - meshRadius * std::sqrt(scale2);
    return reach > 0.0f && glm::dot(c, c) <= reach * reach;
}

// True when a centred unit cube under `m` lies wholly inside the sphere of radius `r` around the
// origin: all eight corners do (much tighter than its bounding sphere unless it faces the origin
// with a corner).
bool CubeInside(const glm::mat4& m, float r) {
    const glm::vec3 c(m[3]), a = 0.5f * glm::vec3(m[0]), b = 0.5f * glm::vec3(m[1]), d = 0.5f * glm::vec3(m[2]);
    for (int k = 0; k < 8; ++k) {
        const glm::vec3 p = c + ((k & 1) ? -a : a) + ((k & 2) ? -b : b) + ((k & 4) ? -d : d);
        if (glm::dot(p, p) > r * r) return false;
    }
    return true;
}

// True when a member (its record relative to the group) is wholly behind the sphere of radius `r`
// around the group's origin seen from `eye` (group space): its whole cone of sight lies within the
// sphere's outline and farther than where the outline touches, so every ray to it passes through
// the sphere first (HiddenInGroup in eye_side.glsl, the same test).
bool BehindSphere(const glm::mat4& m, float meshRadius, float r, const glm::vec3& eye) {
    const glm::vec3 c(m[3]);
    const float scale2 = std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                                   glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))});
    const float e = meshRadius * std::sqrt(scale2);
    const glm::vec3 v = c - eye;
    const float D = glm::length(eye), d = glm::length(v);
    if (D <= r || d <= e) return false;
    const float cosT = glm::dot(v, -eye) / (d * D);
    const float sinT = std::sqrt(std::max(1.0f - cosT * cosT, 0.0f));
    const float sinA = e / d, cosA = std::sqrt(std::max(1.0f - sinA * sinA, 0.0f));
    const float cosB = std::sqrt(std::max(1.0f - (r / D) * (r / D), 0.0f));
    return cosT > 0.0f && cosT * cosA - sinT * sinA >= cosB && d - e >= D * cosB;
}

// Matrix and inverse of a node; the inverse of an affine matrix is cheap.
void FillRecord(InstanceRecord& r, const glm::mat4& m, const glm::vec4& color) {
    r.matrix = m;
    r.matrixInverse = glm::affineInverse(m);
    r.color = color;
}

// Shut-in cubes (Renderer::LeaveOutEnclosed): centres and axes are compared on a grid this fine
// (world units, from a point of the frame's own), so a neighbour matches to a fraction of a pixel;
// one that lands in the next cell, or a cube farther out than the keys reach, is only drawn.
constexpr float kCubeKeyStep = 1.0f / 4096.0f;

// A group's cover (Renderer::HideCovered) is built again at most this often, in frames.
constexpr uint32_t kCoverEvery = 60;
constexpr int kCubeKeyBits = 21;
constexpr int32_t kCubeKeyReach = 1 << (kCubeKeyBits - 1);

// Rounds to the nearest whole number for |v| < 2^22 (the keys stay within 2^20): adding and
// taking away 1.5 * 2^23 leaves no fraction bits (the compiler keeps both steps: they are not
// exact). Much cheaper than a call to roundf.
inline float RoundSmall(float v) { return (v + 12582912.0f) - 12582912.0f; }

// The cell of `p` (relative to the frame's origin) as one key; false out of reach (or NaN).
inline bool CubeKey(const glm::vec3& p, uint64_t& key) {
    constexpr float reach = static_cast<float>(kCubeKeyReach - 1) * kCubeKeyStep;
    if (!(std::abs(p.x) < reach && std::abs(p.y) < reach && std::abs(p.z) < reach)) return false;
    const auto part = [](float v) {
        return static_cast<uint64_t>(static_cast<int64_t>(RoundSmall(v * (1.0f / kCubeKeyStep))) + kCubeKeyReach);
    };
    key = part(p.x) << (2 * kCubeKeyBits) | part(p.y) << kCubeKeyBits | part(p.z);
    return true;
}

// A cube's size and turn (its matrix's axes, on the same grid) as one number.
inline uint32_t CubeTurn(const glm::mat4& m) {
    uint64_t h = 0x84222325cbf29ce4ull;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            const float v = std::clamp(m[c][r] * (1.0f / kCubeKeyStep), -4.0e6f, 4.0e6f);  // NaN stays NaN
            h ^= static_cast<uint64_t>(static_cast<int64_t>(v == v ? RoundSmall(v) : 0.0f));
            h *= 0x100000001b3ull;
        }
    return static_cast<uint32_t>(h ^ (h >> 32));
}

size_t CubeHash(uint64_t key, uint32_t turn) {
    const uint64_t h = (key ^ (static_cast<uint64_t>(turn) << 17)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 31));
}

Renderer* g_current = nullptr;
}  // namespace

// Shader variants: what a draw needs, and nothing it does not.
enum Variant : unsigned {
    kLit = 1, kTextured = 2, kAlpha = 4, kShadows = 8, kDerived = 16, kEyeFaces = 32, kGrouped = 64, kSymbols = 128,
    kVariants = 256
};

// Where a program takes a group's placement and its hiding (RenderGroup, eye_side.glsl).
struct GroupUniforms {
    GLint group = -1, groupInverse = -1, hideFrom = -1, opaqueRadius = -1, meshRadius = -1;
    void Find(GLuint program) {
        group = glGetUniformLocation(program, "uGroup");
        groupInverse = glGetUniformLocation(program, "uGroupInverse");
        hideFrom = glGetUniformLocation(program, "uHideFrom");
        opaqueRadius = glGetUniformLocation(program, "uOpaqueRadius");
        meshRadius = glGetUniformLocation(program, "uMeshRadius");
    }
};

// The radius around its origin that holds the whole mesh.
float MeshRadius(const Mesh& mesh) {
    float r2 = 0.0f;
    for (const Mesh::Vertex& v : mesh.vertices) r2 = std::max(r2, glm::dot(v.position, v.position));
    return std::sqrt(r2);
}

struct Program {
    GLuint id = 0;
    GroupUniforms groupUniforms;
    GLint uViewProj = -1, uLightViewProj = -1, uBaseMapST = -1, uBaseColor = -1, uEmission = -1, uToLight = -1,
          uLightColor = -1, uAmbientSky = -1, uAmbientGround = -1, uShadowStrength = -1, uShadowTaps = -1, uEye = -1,
          uFirstRecord = -1, uRecordCount = -1, uSymbol = -1;
    uint64_t cameraStamp = 0;  // which camera's uniforms it holds
};

struct Renderer::Keep {
    Program variants[kVariants];
    GLuint shadow = 0, shadowEyeFaces = 0, shadowGrouped = 0;
    GroupUniforms shadowGroup, shadowEyeFacesGroup, shadowGroupedGroup;
    const GroupUniforms* currentGroup = nullptr;  // of the program in use
    GLint uShadowViewProj = -1, uEyeFacesViewProj = -1, uEyeFacesToLight = -1;
    GLint uGroupedViewProj = -1, uGroupedToLight = -1, uGroupedFirst = -1, uGroupedCount = -1;
    // Grouped unit cubes: a vertex array with only the index list of kGroupCubes cubes' three
    // faces, and the frame's instance records as a buffer texture.
    GLuint groupVao = 0, groupIbo = 0, recordsTex = 0;
    GLuint indirectTex = 0;    // an indirect draw's records as a buffer texture
    GLuint boundRecords = 0;   // which of the two texture unit 2 holds
    std::array<uint8_t, Mesh::kEyeFacesCount> groupCorners{};  // the corner list it was made from
    GLint maxTexels = 0;
    bool software = false;  // a rasteriser on the CPU (Mesa's llvmpipe or softpipe)
    int depthBits = 24, samples = 0;  // of the current target
    GLuint ownArgs = 0;  // an indirect draw's arguments turned to the three faces or the groups,
    uint32_t ownArgsHeld[5] = {};  // sent again only when they change
    Program* current = nullptr;
    GLuint fbo = 0, color = 0, depth = 0;  // offscreen target
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 0;
    GLuint instances = 0;
    std::vector<uint8_t> uploaded;  // what the instance buffer holds
    bool uploadedValid = false;
    GLuint dummyShadow = 0;  // bound when no shadow map is drawn, so the sampler is complete
    uint32_t generation = GraphicsDevice::Generation();

    ~Keep() {
        if (!GraphicsDevice::Owns(generation)) return;
        for (Program& p : variants)
            if (p.id) glDeleteProgram(p.id);
        glDeleteProgram(shadow);
        glDeleteProgram(shadowEyeFaces);
        glDeleteProgram(shadowGrouped);
        if (groupVao) glDeleteVertexArrays(1, &groupVao);
        if (groupIbo) glDeleteBuffers(1, &groupIbo);
        if (recordsTex) glDeleteTextures(1, &recordsTex);
        if (ownArgs) glDeleteBuffers(1, &ownArgs);
        if (indirectTex) glDeleteTextures(1, &indirectTex);
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        if (dummyShadow) glDeleteTextures(1, &dummyShadow);
        if (instances) glDeleteBuffers(1, &instances);
    }
};

Renderer::Renderer() {
    g_current = this;
    particleMaterial_ = std::make_shared<Material>("Particles");
    particleMaterial_->SetColor({1, 1, 1, 1});
    particleMaterial_->transparent = true;
}

Renderer::~Renderer() {
    if (g_current == this) g_current = nullptr;
}

glm::ivec2 Renderer::CurrentTargetSize() {
    if (!g_current) return {0, 0};
    return g_current->targetSize();
}

void Renderer::SetWindowTarget(int width, int height) {
    windowTarget_ = true;
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    targetDirty_ = true;
}

void Renderer::SetOffscreenTarget(int width, int height) {
    windowTarget_ = false;
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    targetDirty_ = true;
}

void Renderer::DrawMeshInstancedIndirect(std::shared_ptr<Mesh> mesh, int submesh, std::shared_ptr<Material> material,
                                         std::shared_ptr<GpuBuffer> args, ShadowCastingMode shadows,
                                         bool receiveShadows) {
    if (!mesh || !material || !args) return;
    indirect_.push_back({std::move(mesh), submesh, std::move(material), std::move(args), shadows, receiveShadows});
}

bool Renderer::EnsureGL() {
    if (!GraphicsDevice::HasGL()) {
        if (!toldNoGL_) {
            Log::Warning("renderer: no OpenGL context (", GraphicsDevice::LastError().empty() ? "none made" : GraphicsDevice::LastError(),
                         "): running without drawing");
            toldNoGL_ = true;
        }
        return false;
    }
    if (gl_ && GraphicsDevice::Owns(gl_->generation)) return true;
    if (gl_) targetDirty_ = true;  // made under another context: start over
    gl_ = std::make_unique<Keep>();
    Keep& k = *gl_;
    k.shadow = Link("shadow.vert", "shadow.frag", "#define EYEFACES 0\n");
    k.shadowGroup.Find(k.shadow);
    k.uShadowViewProj = glGetUniformLocation(k.shadow, "uViewProj");
    k.shadowEyeFaces = Link("shadow.vert", "shadow.frag", "#define EYEFACES 1\n");
    k.shadowEyeFacesGroup.Find(k.shadowEyeFaces);
    k.uEyeFacesViewProj = glGetUniformLocation(k.shadowEyeFaces, "uViewProj");
    k.uEyeFacesToLight = glGetUniformLocation(k.shadowEyeFaces, "uToLight");
    k.shadowGrouped = Link("shadow.vert", "shadow.frag", "#define EYEFACES 1\n#define GROUPED 1\n");
    k.shadowGroupedGroup.Find(k.shadowGrouped);
    k.uGroupedViewProj = glGetUniformLocation(k.shadowGrouped, "uViewProj");
    k.uGroupedToLight = glGetUniformLocation(k.shadowGrouped, "uToLight");
    k.uGroupedFirst = glGetUniformLocation(k.shadowGrouped, "uFirstRecord");
    k.uGroupedCount = glGetUniformLocation(k.shadowGrouped, "uRecordCount");
    glUseProgram(k.shadowGrouped);
    glUniform1i(glGetUniformLocation(k.shadowGrouped, "uRecords"), 2);
#if BR_GLES
    GLint rows = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &rows);
    k.maxTexels = kRecordsWidth * rows;
#else
    glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &k.maxTexels);
#endif
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    k.software = name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe"));
    glGenBuffers(1, &k.instances);
    // A 1 × 1 "always lit" shadow map.
    glGenTextures(1, &k.dummyShadow);
    glBindTexture(GL_TEXTURE_2D, k.dummyShadow);
    const float one = 1.0f;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &one);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

void Renderer::EnsureTarget() {
    if (width_ <= 0 || height_ <= 0) SetOffscreenTarget(540, 960);
    if (!targetDirty_) return;
    Keep& k = *gl_;
    if (k.fbo) {
        glDeleteFramebuffers(1, &k.fbo);
        glDeleteRenderbuffers(1, &k.color);
        glDeleteRenderbuffers(1, &k.depth);
        k.fbo = k.color = k.depth = 0;
    }
    if (!windowTarget_) {
        glGenFramebuffers(1, &k.fbo);
        glGenRenderbuffers(1, &k.color);
        glGenRenderbuffers(1, &k.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, k.color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        glBindRenderbuffer(GL_RENDERBUFFER, k.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
        glBindFramebuffer(GL_FRAMEBUFFER, k.fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, k.color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, k.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("renderer: the offscreen framebuffer is incomplete");
        k.depthBits = 24;
        k.samples = 0;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLint bits = 0, samples = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
        glGetIntegerv(GL_SAMPLES, &samples);
        k.depthBits = bits;
        k.samples = samples;
    }
    targetDirty_ = false;
}

void Renderer::BindTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, windowTarget_ ? 0 : gl_->fbo);
    glViewport(0, 0, width_, height_);
}

Renderer::Batch& Renderer::BatchFor(Mesh* mesh, int submesh, Material* material, ShadowCastingMode shadows,
                                    bool receive, bool unlit, const RenderGroup* group) {
    const BatchKey key{mesh, material, group, submesh,
                       static_cast<int>(shadows) | (receive ? 16 : 0) | (unlit ? 32 : 0)};
    auto [it, added] = batchIndex_.try_emplace(key, batches_.size());
    if (added) {
        // Last frame's batches keep their record storage: no reallocation for a steady scene.
        std::unique_ptr<Batch> b;
        if (spare_.empty()) {
            b = std::make_unique<Batch>();
        } else {
            b = std::move(spare_.back());
            spare_.pop_back();
            b->records.clear();
        }
        b->mesh = mesh;
        b->submesh = submesh;
        b->material = material;
        b->shadows = shadows;
        b->receive = receive;
        b->unlit = unlit;
        b->group = group;
        b->coverRadius = 0.0f;
        b->members.clear();
        b->coverable = group && !unlit && !material->transparent && shadows != ShadowCastingMode::ShadowsOnly &&
                       submesh == 0 && mesh->SubMeshCount() == 1 && mesh->EyeFacesStart() >= 0;
        if (group) {
            b->groupMatrix = group->transform()->localToWorldMatrix();
            b->groupInverse = glm::affineInverse(b->groupMatrix);
            b->meshRadius = MeshRadius(*mesh);
        } else {
            b->groupMatrix = b->groupInverse = glm::mat4(1.0f);
            b->meshRadius = 0.0f;
        }
        batches_.push_back(std::move(b));
    }
    return *batches_[it->second];
}

void Renderer::Gather(const Camera* camera) {
    // Batches live as long as the frame: they point at meshes and materials held by components.
    batchIndex_.clear();
    for (auto& b : batches_) spare_.push_back(std::move(b));
    batches_.clear();
    Material* fallback = Material::Default().get();
    const glm::vec4 white(1.0f);
    // Consecutive renderers usually share everything: skip the lookup for them.
    const void* lastMesh = nullptr;
    const void* lastMat = nullptr;
    const RenderGroup* lastGroup = nullptr;
    int lastFlags = -1;
    Batch* last = nullptr;
    const std::vector<RenderGroup*>& groups = RenderGroup::All();
    // A group's node and the inverse of its world matrix, worked out once a frame.
    groupInverses_.clear();
    for (const RenderGroup* g : groups) groupInverses_.push_back(glm::affineInverse(g->transform()->localToWorldMatrix()));
    groupSignatures_.assign(groups.size(), 0x84222325cbf29ce4ull);
    if (++frame_ == 0) frame_ = 1;  // 0: never drawn
    // Each renderer leads to its node, its mesh filter and its group entry, scattered in memory:
    // with thousands of them the walk waits on memory, so what a renderer a few steps ahead will
    // read is asked for early (its own object further ahead still, to read those addresses from).
    const std::vector<MeshRenderer*>& renderers = MeshRenderer::All();
    constexpr size_t kNear = 6, kFar = 12;
    const auto fetchAhead = [&](size_t i) {
        if (i + kFar < renderers.size()) __builtin_prefetch(renderers[i + kFar]);
        if (i + kNear >= renderers.size()) return;
        const MeshRenderer* r = renderers[i + kNear];
        const char* node = reinterpret_cast<const char*>(r->transform());
        __builtin_prefetch(node);
        __builtin_prefetch(node + 64);
        __builtin_prefetch(r->filter_.Raw());
        const uint32_t entry = MeshRenderer::inverses_[r->slot_].groupEntry;
        if (entry == UINT32_MAX) return;
        const char* e = reinterpret_cast<const char*>(&MeshRenderer::groupEntries_[entry]);
        for (size_t b = 0; b < sizeof(MeshRenderer::GroupEntry); b += 64) __builtin_prefetch(e + b);
    };
    for (size_t ri = 0; ri < renderers.size(); ++ri) {
        fetchAhead(ri);
        MeshRenderer* r = renderers[ri];
        Mesh* mesh = r->mesh();
        if (!mesh || mesh->indices.empty()) continue;
        const Transform* t = r->transform();
        // In a group: the record relative to the group's node, made again only when a node on the
        // way was placed or reparented since.
        const RenderGroup* group = nullptr;
        const InstanceRecord* relative = nullptr;
        if (!groups.empty()) {
            uint64_t stamp = t->localStamp();
            size_t gi = 0;
            for (const Transform* p = t->parent(); p && !group; p = p->parent()) {
                for (gi = 0; gi < groups.size(); ++gi)
                    if (groups[gi]->transform() == p) break;
                if (gi < groups.size()) group = groups[gi];
                else stamp = std::max(stamp, p->localStamp());
            }
            if (group) {
                uint32_t& entry = MeshRenderer::inverses_[r->slot_].groupEntry;
                if (entry == UINT32_MAX) {
                    if (MeshRenderer::freeGroupEntries_.empty()) {
                        entry = static_cast<uint32_t>(MeshRenderer::groupEntries_.size());
                        MeshRenderer::groupEntries_.emplace_back();
                    } else {
                        entry = MeshRenderer::freeGroupEntries_.back();
                        MeshRenderer::freeGroupEntries_.pop_back();
                    }
                    MeshRenderer::groupEntries_[entry].root = nullptr;
                }
                MeshRenderer::GroupEntry& e = MeshRenderer::groupEntries_[entry];
                const Transform* root = group->transform();
                if (e.root != root || stamp > e.stamp) {
                    e.root = root;
                    e.stamp = stamp;
                    FillRecord(e.record, groupInverses_[gi] * t->localToWorldMatrix(), white);
                    ++e.made;
                }
                relative = &e.record;
                // Any member come or gone, placed anew or drawn otherwise changes the signature.
                uint64_t& sig = groupSignatures_[gi];
                sig = (sig ^ (entry * 0x9E3779B97F4A7C15ull + e.stamp)) * 0x100000001b3ull;
                sig = (sig ^ reinterpret_cast<uintptr_t>(r->materials.empty() ? nullptr : r->materials[0].get())) *
                      0x100000001b3ull;
                sig = (sig ^ (static_cast<uint64_t>(r->shadowCasting) | reinterpret_cast<uintptr_t>(mesh) << 4)) *
                      0x100000001b3ull;
            }
        }
        const size_t subs = mesh->SubMeshCount();
        for (size_t s = 0; s < subs; ++s) {
            Material* mat = s < r->materials.size() && r->materials[s] ? r->materials[s].get()
                            : !r->materials.empty() && r->materials.back() ? r->materials.back().get()
                                                                          : fallback;
            const int flags = static_cast<int>(r->shadowCasting) | (r->receiveShadows ? 16 : 0);
            Batch* b;
            if (s == 0 && subs == 1 && mesh == lastMesh && mat == lastMat && flags == lastFlags && group == lastGroup) {
                b = last;
            } else {
                b = &BatchFor(mesh, static_cast<int>(s), mat, r->shadowCasting, r->receiveShadows, false, group);
                if (subs == 1) {
                    lastMesh = mesh;
                    lastMat = mat;
                    lastFlags = flags;
                    lastGroup = group;
                    last = b;
                }
            }
            if (relative) {
                const uint32_t entry = MeshRenderer::inverses_[r->slot_].groupEntry;
                MeshRenderer::GroupEntry& e = MeshRenderer::groupEntries_[entry];
                if (BuriedInGroup(relative->matrix, b->meshRadius, group->opaqueRadius)) {
                    e.drawn = 0;
                    continue;
                }
                b->records.push_back(*relative);
                b->members.push_back(static_cast<uint64_t>(entry) << 32 | e.made);
                e.drawn = b->coverable ? frame_ : 0;
                continue;
            }
            InstanceRecord& rec = b->records.emplace_back();
            rec.matrix = t->localToWorldMatrix();
            rec.matrixInverse = r->worldInverse();
            rec.color = white;
        }
    }

    // Particles: quads turned to face the camera, or small spinning cubes.
    glm::quat facing(1, 0, 0, 0);
    // Quads lie in the camera's plane, their +X along its right (they are drawn two-sided).
    if (camera) facing = camera->transform()->rotation();
    for (ParticleSystem* ps : ParticleSystem::All()) {
        if (ps->particles().empty()) continue;
        const bool cubes = ps->renderMode == ParticleRenderMode::Cube;
        Material* mat = ps->material ? ps->material.get() : cubes ? fallback : particleMaterial_.get();
        Batch& b = BatchFor(cubes ? Mesh::Cube().get() : Mesh::Quad().get(), 0, mat,
                            cubes ? ShadowCastingMode::On : ShadowCastingMode::Off, cubes, !cubes);
        for (const Particle& p : ps->particles()) {
            const glm::quat rot = cubes ? glm::angleAxis(glm::radians(p.angle), p.spinAxis) : facing;
            const glm::mat4 m = glm::translate(glm::mat4(1.0f), p.position) * glm::mat4_cast(rot) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(p.size));
            b.records.emplace_back();
            FillRecord(b.records.back(), m, p.color.ToVec4());
        }
    }
}

void Renderer::HideCovered(const std::vector<Camera*>& cameras) {
    if (hideCoveredInGroups == 0 || (hideCoveredInGroups < 0 && !(gl_ && gl_->software))) return;
    const std::vector<RenderGroup*>& groups = RenderGroup::All();
    if (groups.empty() || cameras.empty()) return;
    for (auto& c : covers_) c->used = false;
    // Where each camera is, and how far its near plane can cut into what is in front of it: the
    // distance to the near plane's corners.
    glm::vec3 eyes[8];
    float clearance[8];
    const int eyeCount = static_cast<int>(std::min<size_t>(cameras.size(), 8));
    if (eyeCount < static_cast<int>(cameras.size())) return;  // too many to look from: nothing hidden
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const RenderGroup* g = groups[gi];
        // The cover of the group's opaque unit cubes, made again when its members changed.
        GroupCover* state = nullptr;
        for (auto& c : covers_)
            if (c->group == g) state = c.get();
        if (!state) {
            covers_.push_back(std::make_unique<GroupCover>());
            state = covers_.back().get();
            state->group = g;
            state->signature = ~groupSignatures_[gi];
            state->builtAt = frame_ - kCoverEvery;
        }
        state->used = true;
        // Between builds, the cubes it counted on must still be drawn as they were: a cell whose
        // cube is gone, moved, made anew or no longer opaque is open again.
        const uint32_t frame = frame_;
        state->cover.Drop([frame](uint64_t id) {
            const auto entry = static_cast<size_t>(id >> 32);
            if (entry >= MeshRenderer::groupEntries_.size()) return false;
            const MeshRenderer::GroupEntry& e = MeshRenderer::groupEntries_[entry];
            return e.drawn == frame && e.made == static_cast<uint32_t>(id);
        });
        // Built again once the members changed, at most every kCoverEvery frames (members come
        // and go nearly every frame while the ball rolls up cubes).
        const uint64_t signature = groupSignatures_[gi];
        if (state->signature != signature && frame_ - state->builtAt >= kCoverEvery) {
            coverParts_.clear();
            coverIds_.clear();
            for (const auto& b : batches_)
                if (b->group == g && b->coverable) {
                    coverParts_.emplace_back(b->records);
                    coverIds_.emplace_back(b->members);
                }
            state->cover.Build(coverParts_, coverIds_);
            state->signature = signature;
            state->builtAt = frame_;
        }
        const glm::mat4& inverse = groupInverses_[gi];
        // A world distance is at most this many times longer in the group's space.
        const float stretch = std::sqrt(glm::dot(glm::vec3(inverse[0]), glm::vec3(inverse[0])) +
                                        glm::dot(glm::vec3(inverse[1]), glm::vec3(inverse[1])) +
                                        glm::dot(glm::vec3(inverse[2]), glm::vec3(inverse[2])));
        for (int i = 0; i < eyeCount; ++i) {
            const Camera& cam = *cameras[i];
            eyes[i] = glm::vec3(inverse * glm::vec4(cam.transform()->position(), 1.0f));
            const float up = std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)) * 0.5f);
            const float across = up * cam.aspect();
            clearance[i] = cam.nearClipPlane * std::sqrt(1.0f + up * up + across * across) * stretch;
        }
        const float radius = state->cover.CoveredRadius(eyes, clearance, eyeCount);
        if (radius <= 0.0f) continue;
        // Members wholly inside the sphere, or behind it from every camera, are not sent (those
        // casting still are: the sun may see them); the camera passes hide those behind it on the
        // GPU too.
        size_t hidden = 0;
        for (auto& b : batches_) {
            if (b->group != g) continue;
            b->coverRadius = radius;
            if (b->shadows != ShadowCastingMode::Off) continue;
            const bool cubes = b->submesh == 0 && b->mesh->SubMeshCount() == 1 && b->mesh->EyeFacesStart() >= 0;
            hidden += DropRecords(*b, [&](size_t r) {
                const glm::mat4& m = b->records[r].matrix;
                bool behind = true;  // from every camera
                for (int i = 0; i < eyeCount && behind; ++i) behind = BehindSphere(m, b->meshRadius, radius, eyes[i]);
                return behind || (cubes ? CubeInside(m, radius) : BuriedInGroup(m, b->meshRadius, radius));
            });
        }
        stats_.covered += static_cast<int64_t>(hidden);
    }
    std::erase_if(covers_, [](const std::unique_ptr<GroupCover>& c) { return !c->used; });
}

void Renderer::HideOccluded(const std::vector<Camera*>& cameras) {
    if (hideOccludedInGroups == 0 || !gl_) return;
    if (hideOccludedInGroups < 0 && !(gl_->software && occlusion_.threads() > 1)) return;
    const std::vector<RenderGroup*>& groups = RenderGroup::All();
    // One sample a pixel, at its centre, and a depth buffer to blur by.
    if (groups.empty() || cameras.empty() || gl_->samples > 1 || gl_->depthBits <= 0) return;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        const RenderGroup* g = groups[gi];
        // The group's opaque unit cubes that the cameras draw; each member starts unseen.
        size_t count = 0;
        const glm::mat4* groupMatrix = nullptr;
        for (const auto& b : batches_)
            if (b->group == g && b->coverable) {
                count += b->records.size();
                groupMatrix = &b->groupMatrix;
            }
        if (count < 2) continue;
        seen_.assign(count, 0);
        bool all = false;
        for (Camera* cam : cameras) {
            CubeOcclusion::Eye eye;
            eye.clip = cam->viewProjectionMatrix() * *groupMatrix;
            eye.size = {width_, height_};
            eye.nearPlane = cam->nearClipPlane;
            eye.farPlane = cam->farClipPlane;
            eye.depthBits = gl_->depthBits;
            if (!occlusion_.Look(eye)) {
                all = true;
                break;
            }
            const glm::vec3 from = glm::vec3(groupInverses_[gi] * glm::vec4(cam->transform()->position(), 1.0f));
            // Those the vertex stage may drop (inside or behind the group's opaque sphere, with
            // room for its rounding) hide nothing.
            for (const auto& b : batches_) {
                if (b->group != g || !b->coverable) continue;
                const float radius = std::max(g->opaqueRadius, b->coverRadius);
                const float wider = radius > 0.0f ? radius * 1.001f + 1e-4f : 0.0f;
                for (const InstanceRecord& r : b->records)
                    occlusion_.Add(r, wider <= 0.0f || !(BuriedInGroup(r.matrix, b->meshRadius, wider) ||
                                                         BehindSphere(r.matrix, b->meshRadius, wider, from)));
            }
            occlusion_.Find();
            size_t i = 0;
            for (const auto& b : batches_) {
                if (b->group != g || !b->coverable) continue;
                // One that casts is kept: the sun may see it.
                const bool casts = b->shadows != ShadowCastingMode::Off;
                for (size_t r = 0; r < b->records.size(); ++r, ++i)
                    if (casts || !occlusion_.hidden(i)) seen_[i] = 1;
            }
        }
        if (all) continue;
        size_t i = 0, hidden = 0;
        for (auto& b : batches_) {
            if (b->group != g || !b->coverable) continue;
            const size_t first = i;
            i += b->records.size();
            hidden += DropRecords(*b, [&](size_t r) { return !seen_[first + r]; });
        }
        stats_.occluded += static_cast<int64_t>(hidden);
    }
}

void Renderer::LeaveOutEnclosed() {
    if (leaveOutEnclosedCubes == 0 || (leaveOutEnclosedCubes < 0 && !(gl_ && gl_->software))) return;
    // The cubes that can shut others in and be shut in: solid opaque unit boxes in world space
    // that the camera draws.
    size_t n = 0;
    for (const auto& b : batches_) {
        b->enclosable = !b->group && !b->unlit && !b->material->transparent &&
                        b->shadows != ShadowCastingMode::ShadowsOnly && b->submesh == 0 &&
                        b->mesh->SubMeshCount() == 1 && b->mesh->EyeFacesStart() >= 0;
        if (b->enclosable) n += b->records.size();
    }
    if (n < 19) return;  // a shut-in cube needs eighteen others
    size_t capacity = 64;
    while (capacity < n * 2) capacity <<= 1;
    const size_t mask = capacity - 1;
    cubeSlots_.assign(capacity, CubeSlot{UINT64_MAX, 0, 0});
    cubeKeys_.resize(n);
    constexpr uint32_t kCasts = 0x80000000u;
    glm::vec3 origin(0.0f);
    bool haveOrigin = false;
    size_t i = 0;
    for (const auto& b : batches_) {
        if (!b->enclosable) continue;
        const uint32_t casts = b->shadows != ShadowCastingMode::Off ? kCasts : 0u;
        for (const InstanceRecord& r : b->records) {
            CubeSlot& own = cubeKeys_[i];
            const glm::vec3 centre(r.matrix[3]);
            if (!haveOrigin && std::isfinite(centre.x + centre.y + centre.z)) {
                origin = glm::round(centre);
                haveOrigin = true;
            }
            own = {UINT64_MAX, CubeTurn(r.matrix), static_cast<uint32_t>(i) | casts};
            if (!CubeKey(centre - origin, own.key)) own.key = UINT64_MAX;
            ++i;
        }
    }
    // The table is far larger than the caches: each slot is asked for a few cubes ahead.
    constexpr size_t kAhead = 8;
    for (i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(&cubeSlots_[CubeHash(cubeKeys_[i + kAhead].key, cubeKeys_[i + kAhead].turn) & mask]);
        const CubeSlot& own = cubeKeys_[i];
        if (own.key == UINT64_MAX) continue;
        size_t at = CubeHash(own.key, own.turn) & mask;
        while (cubeSlots_[at].key != UINT64_MAX) at = (at + 1) & mask;
        cubeSlots_[at] = own;
    }
    // A cube is shut in when the cubes next to it across each face and each edge are there, of
    // the same size and turn, casting where it casts. Its faces then all lie against their solid
    // boxes, and so do its edges: whatever reaches it from outside passes through one of them
    // first, even along a seam where two of their faces meet (where the rasteriser may leave a
    // crack a pixel's sample falls through). A neighbour left out too is shut in by others in
    // turn, so the outer faces are all drawn.
    static constexpr int8_t kAround[18][3] = {
        {1, 0, 0},  {-1, 0, 0}, {0, 1, 0},  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}, {1, 1, 0},  {1, -1, 0}, {-1, 1, 0},
        {-1, -1, 0}, {1, 0, 1}, {1, 0, -1}, {-1, 0, 1}, {-1, 0, -1}, {0, 1, 1}, {0, 1, -1}, {0, -1, 1}, {0, -1, -1}};
    size_t shut = 0;
    i = 0;
    for (auto& b : batches_) {
        if (!b->enclosable) continue;
        size_t kept = 0;
        for (size_t r = 0; r < b->records.size(); ++r, ++i) {
            const CubeSlot& own = cubeKeys_[i];
            const glm::mat4& m = b->records[r].matrix;
            bool all = own.key != UINT64_MAX;
            const glm::vec3 centre = glm::vec3(m[3]) - origin;
            for (int k = 0; k < 18 && all; ++k) {
                const glm::vec3 want = centre + float(kAround[k][0]) * glm::vec3(m[0]) +
                                       float(kAround[k][1]) * glm::vec3(m[1]) + float(kAround[k][2]) * glm::vec3(m[2]);
                uint64_t key;
                all = false;
                if (!CubeKey(want, key)) break;
                for (size_t at = CubeHash(key, own.turn) & mask; cubeSlots_[at].key != UINT64_MAX; at = (at + 1) & mask) {
                    const CubeSlot& s = cubeSlots_[at];
                    if (s.key == key && s.turn == own.turn && (s.cube & kCasts) >= (own.cube & kCasts)) {
                        all = true;
                        break;
                    }
                }
            }
            // Kept records move down in place; those shut in are left out (all were looked at
            // above before any moved: the keys were taken first).
            if (all) ++shut;
            else b->records[kept++] = b->records[r];
        }
        b->records.resize(kept);
    }
    stats_.enclosed += static_cast<int64_t>(shut);
}

void Renderer::UploadInstances() {
    size_t total = 0;
    for (auto& b : batches_) {
        b->bufferOffset = total;
        total += b->records.size() * sizeof(InstanceRecord);
    }
    // A scene standing still sends the same records every frame: upload only when they changed
    // (a fresh upload also costs the driver a new allocation, page faults and a copy).
    Keep& k = *gl_;
    std::vector<uint8_t>& up = k.uploaded;
    bool same = k.uploadedValid && up.size() == total;
    for (size_t i = 0; same && i < batches_.size(); ++i) {
        const Batch& b = *batches_[i];
        same = b.records.empty() ||
               std::memcmp(up.data() + b.bufferOffset, b.records.data(), b.records.size() * sizeof(InstanceRecord)) == 0;
    }
    if (same) return;
    up.resize(total);
    for (auto& b : batches_)
        if (!b->records.empty())
            std::memcpy(up.data() + b->bufferOffset, b->records.data(), b->records.size() * sizeof(InstanceRecord));
    glBindBuffer(GL_ARRAY_BUFFER, k.instances);
    // New storage each time, so the driver need not wait for draws still reading the old one.
    up.resize(std::max<size_t>(total, sizeof(InstanceRecord)));
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(up.size()), up.data(), GL_STREAM_DRAW);
    up.resize(total);
    // The same records as a buffer texture, for cubes drawn many per instance.
    if (!k.recordsTex) glGenTextures(1, &k.recordsTex);
    BindRecordsTexture(k.recordsTex, k.instances, up.data(), total);  // on its new storage
    k.uploadedValid = true;
}

void Renderer::UseVariant(unsigned variant) {
    Keep& k = *gl_;
    Program& p = k.variants[variant];
    if (!p.id) {
        // Made on first use: most scenes need two or three of them.
        std::string defines;
        for (auto [bit, name] : {std::pair{kLit, "LIT"}, {kTextured, "TEXTURED"}, {kAlpha, "ALPHA"}, {kShadows, "SHADOWS"},
                                 {kDerived, "DERIVED"}, {kEyeFaces, "EYEFACES"}, {kGrouped, "GROUPED"},
                                 {kSymbols, "SYMBOLS"}})
            defines += std::string("#define ") + name + ((variant & bit) ? " 1\n" : " 0\n");
        p.id = Link("mesh.vert", "mesh.frag", defines);
        auto u = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.uViewProj = u("uViewProj");
        p.uLightViewProj = u("uLightViewProj");
        p.uBaseMapST = u("uBaseMapST");
        p.uBaseColor = u("uBaseColor");
        p.uEmission = u("uEmission");
        p.uToLight = u("uToLight");
        p.uLightColor = u("uLightColor");
        p.uAmbientSky = u("uAmbientSky");
        p.uAmbientGround = u("uAmbientGround");
        p.uShadowStrength = u("uShadowStrength");
        p.uShadowTaps = u("uShadowTaps");
        p.uEye = u("uEye");
        p.uFirstRecord = u("uFirstRecord");
        p.uRecordCount = u("uRecordCount");
        p.uSymbol = u("uSymbol");
        p.groupUniforms.Find(p.id);
        glUseProgram(p.id);
        glUniform1i(u("uBaseMap"), 0);
        glUniform1i(u("uShadowMap"), 1);
        glUniform1i(u("uRecords"), 2);
    }
    if (k.current != &p) {
        glUseProgram(p.id);
        k.current = &p;
    }
    k.currentGroup = &p.groupUniforms;
    if (p.cameraStamp == cameraStamp_) return;
    p.cameraStamp = cameraStamp_;
    const CameraUniforms& c = cameraUniforms_;
    glUniformMatrix4fv(p.uViewProj, 1, GL_FALSE, glm::value_ptr(c.viewProj));
    glUniformMatrix4fv(p.uLightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj_));
    glUniform3fv(p.uToLight, 1, glm::value_ptr(c.toLight));
    glUniform3fv(p.uLightColor, 1, glm::value_ptr(c.lightColor));
    glUniform3fv(p.uAmbientSky, 1, glm::value_ptr(c.ambientSky));
    glUniform3fv(p.uAmbientGround, 1, glm::value_ptr(c.ambientGround));
    glUniform1f(p.uShadowStrength, c.shadowStrength);
    glUniform1i(p.uShadowTaps, std::max(shadowTaps_, 1));
    if (p.uEye >= 0) glUniform3fv(p.uEye, 1, glm::value_ptr(c.eye));
}

void Renderer::SetMaterial(const Material& m, bool receive, bool unlit, DrawPath path) {
    auto tex = m.GetTexture("_BaseMap");
    unsigned variant = tex ? unsigned{kTextured} : 0u;
    if (!unlit) {
        variant |= kLit;
        if (m.transparent) variant |= kAlpha;
        if (shadowsOn_ && receive) variant |= kShadows;
    }
    switch (path) {
        case DrawPath::Vertices: break;
        case DrawPath::Welded: variant |= kDerived; break;
        case DrawPath::EyeFaces: variant |= kDerived | kEyeFaces; break;
        case DrawPath::Grouped: variant |= kDerived | kEyeFaces | kGrouped; break;
    }
    // The symbol rides on the material: only lit materials that carry one draw it.
    const int symbol = colourSymbols && !unlit ? static_cast<int>(m.GetFloat("_Symbol", 0.0f)) : 0;
    if (symbol >= 1 && symbol <= kSymbolCount) variant |= kSymbols;
    UseVariant(variant);
    const Program& p = *gl_->current;
    if (variant & kSymbols) glUniform1i(p.uSymbol, symbol);
    const Color c = m.color();
    glUniform4f(p.uBaseColor, c.r, c.g, c.b, c.a);
    const Color e = m.GetColor("_EmissionColor", Color::Black());
    glUniform3f(p.uEmission, e.r, e.g, e.b);
    if (tex) {
        const glm::vec2 scale = m.GetTextureScale("_BaseMap"), offset = m.GetTextureOffset("_BaseMap");
        glUniform4f(p.uBaseMapST, scale.x, scale.y, offset.x, offset.y);
        tex->Bind(0);
    }
    if (m.transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
}

void Renderer::ChoosePaths() {
    for (auto& b : batches_) {
        DrawFacts f;
        f.plainFlat = b->mesh->plainFlat;
        f.wholeCube = f.plainFlat && b->submesh == 0 && b->mesh->EyeFacesStart() >= 0;
        f.textured = b->material->GetTexture("_BaseMap") != nullptr;
        f.unlit = b->unlit;
        f.twoSidedShadow = b->shadows == ShadowCastingMode::TwoSided;
        // Every record of the frame must be within the records texture's reach.
        f.groupable = autoInstancing && RecordsFit(gl_->uploaded.size());
        b->paths = ChooseDrawPaths(f);
    }
    for (auto& d : indirect_) {
        Mesh& mesh = *d.mesh;
        DrawFacts f;
        // The arguments address the welded corners as they do the mesh's own.
        f.welds = d.args->Read<uint32_t>(3) == 0 && mesh.ZeroBaseVertices();
        f.plainFlat = mesh.plainFlat;
        // The arguments cover exactly the mesh's unit cube.
        f.wholeCube = mesh.plainFlat && d.submesh == 0 && d.args->Read<uint32_t>(0) == mesh.indices.size() &&
                      d.args->Read<uint32_t>(2) == 0 && mesh.EyeFacesStart() >= 0;
        f.textured = d.material->GetTexture("_BaseMap") != nullptr;
        f.twoSidedShadow = d.shadows == ShadowCastingMode::TwoSided;
        auto records = d.material->GetBuffer("_PerInstanceItemData");
        f.groupable = records && RecordsFit(records->byteSize());
        d.paths = ChooseDrawPaths(f);
    }
}

bool Renderer::RecordsFit(size_t recordBytes) const {
    return recordBytes / 16 <= static_cast<size_t>(gl_->maxTexels);
}

void Renderer::BindGroupList(Mesh& mesh) {
    Keep& k = *gl_;
    if (!k.groupVao || k.groupCorners != mesh.EyeFaceCorners()) {
        // The index list of kGroupCubes cubes, 7 corners each (codes 1..7 at 0..6).
        std::vector<uint16_t> list;
        list.reserve(static_cast<size_t>(kGroupCubes) * Mesh::kEyeFacesCount);
        for (int c = 0; c < kGroupCubes; ++c)
            for (uint8_t code : mesh.EyeFaceCorners()) list.push_back(static_cast<uint16_t>(c * 7 + code - 1));
        if (!k.groupVao) {
            glGenVertexArrays(1, &k.groupVao);
            glGenBuffers(1, &k.groupIbo);
        }
        glBindVertexArray(k.groupVao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, k.groupIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(uint16_t)), list.data(),
                     GL_STATIC_DRAW);
        k.groupCorners = mesh.EyeFaceCorners();
    }
    glBindVertexArray(k.groupVao);
}

void Renderer::BindRecordsTexture(unsigned texture, unsigned buffer, const void* bytes, size_t size) {
    Keep& k = *gl_;
    if (k.boundRecords == texture && !buffer) return;
    glActiveTexture(GL_TEXTURE2);
#if BR_GLES
    // The records copied into full rows of the 2D texture, and what is left into the last one.
    glBindTexture(GL_TEXTURE_2D, texture);
    if (buffer) {
        const auto texels = static_cast<GLsizei>(size / 16);
        const GLsizei rows = std::max<GLsizei>((texels + kRecordsWidth - 1) / kRecordsWidth, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kRecordsWidth, rows, 0, GL_RGBA, GL_FLOAT, nullptr);
        const auto* p = static_cast<const uint8_t*>(bytes);
        const GLsizei full = texels / kRecordsWidth, rest = texels - full * kRecordsWidth;
        if (full > 0) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kRecordsWidth, full, GL_RGBA, GL_FLOAT, p);
        if (rest > 0)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, full, rest, 1, GL_RGBA, GL_FLOAT,
                            p + static_cast<size_t>(full) * kRecordsWidth * 16);
    }
#else
    (void)bytes;
    (void)size;
    glBindTexture(GL_TEXTURE_BUFFER, texture);
    if (buffer) glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, buffer);
#endif
    glActiveTexture(GL_TEXTURE0);
    k.boundRecords = texture;
}

void Renderer::DrawElementsIndirect(unsigned indexType, const uint32_t (&args)[5], unsigned callerBuffer) {
#if BR_GLES
    // No indirect draws: the same draw from the arguments' CPU copy.
    (void)callerBuffer;
    const size_t indexSize = indexType == GL_UNSIGNED_SHORT ? 2 : 4;
    glDrawElementsInstancedBaseVertexBaseInstance(GL_TRIANGLES, static_cast<GLsizei>(args[0]), indexType,
                                                  reinterpret_cast<const void*>(args[2] * indexSize),
                                                  static_cast<GLsizei>(args[1]), static_cast<GLint>(args[3]), args[4]);
#else
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, callerBuffer ? callerBuffer : OwnArguments(args));
    glDrawElementsIndirect(GL_TRIANGLES, indexType, nullptr);
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
#endif
}

void Renderer::CountDraw(bool shadowPass, int draws, int64_t instances, int64_t indicesPerInstance) {
    (shadowPass ? stats_.shadowDrawCalls : stats_.drawCalls) += draws;
    if (shadowPass) return;
    stats_.instances += instances;
    stats_.triangles += instances * indicesPerInstance / 3;
}

unsigned Renderer::OwnArguments(const uint32_t (&args)[5]) {
#if BR_GLES
    (void)args;
    return 0;  // WebGL2 draws them from the CPU (DrawElementsIndirect)
#else
    Keep& k = *gl_;
    const bool made = k.ownArgs != 0;
    if (!made) glGenBuffers(1, &k.ownArgs);
    if (!made || std::memcmp(k.ownArgsHeld, args, sizeof args) != 0) {
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, k.ownArgs);
        glBufferData(GL_DRAW_INDIRECT_BUFFER, sizeof args, args, GL_DYNAMIC_DRAW);
        std::memcpy(k.ownArgsHeld, args, sizeof args);
    }
    return k.ownArgs;
#endif
}

void Renderer::SetGroupRange(bool shadowPass, int first, int count) {
    Keep& k = *gl_;
    glUniform1i(shadowPass ? k.uGroupedFirst : k.current->uFirstRecord, first);
    glUniform1i(shadowPass ? k.uGroupedCount : k.current->uRecordCount, count);
}

void Renderer::SetGroupUniforms(const Batch* b) {
    const GroupUniforms* u = gl_->currentGroup;
    if (!u) return;
    static const glm::mat4 identity(1.0f);
    const glm::mat4& m = b ? b->groupMatrix : identity;
    const glm::mat4& inverse = b ? b->groupInverse : identity;
    glUniformMatrix4fv(u->group, 1, GL_FALSE, glm::value_ptr(m));
    glUniformMatrix4fv(u->groupInverse, 1, GL_FALSE, glm::value_ptr(inverse));
    // The eye as a point, the sun as a direction (kept of unit length) in the group's space.
    glm::vec4 from = inverse * passEye_;
    if (passEye_.w == 0.0f) from = glm::vec4(glm::normalize(glm::vec3(from)), 0.0f);
    glUniform4fv(u->hideFrom, 1, glm::value_ptr(from));
    float radius = b && b->group ? b->group->opaqueRadius : 0.0f;
    if (b && passEye_.w != 0.0f) radius = std::max(radius, b->coverRadius);  // what the cameras cannot see into
    glUniform1f(u->opaqueRadius, radius);
    if (radius > 0.0f) glUniform1f(u->meshRadius, MeshRadius(*b->mesh));
}

void Renderer::DrawBatch(Batch& b, DrawPath path, bool shadowPass) {
    if (b.records.empty()) return;
    SetGroupUniforms(&b);
    if (path == DrawPath::Grouped) {
        Keep& k = *gl_;
        BindGroupList(*b.mesh);
        BindRecordsTexture(k.recordsTex);
        const auto n = static_cast<GLint>(b.records.size());
        SetGroupRange(shadowPass, static_cast<GLint>(b.bufferOffset / sizeof(InstanceRecord)), n);
        // A batch smaller than a group draws just its own cubes' indices.
        const GLsizei indices = std::min(n, kGroupCubes) * Mesh::kEyeFacesCount;
        glDrawElementsInstanced(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, nullptr, (n + kGroupCubes - 1) / kGroupCubes);
        CountDraw(shadowPass, 1, n, Mesh::kEyeFacesCount);
        return;
    }
    const bool welded = path != DrawPath::Vertices;
    if (!(welded ? b.mesh->BindPositionsOnly() : b.mesh->Bind())) return;
    Mesh::SubMesh sm = b.mesh->GetSubMesh(static_cast<size_t>(b.submesh));
    if (welded) sm.baseVertex = 0;  // folded into the welded indices
    if (path == DrawPath::EyeFaces) {
        sm.indexStart = static_cast<uint32_t>(b.mesh->EyeFacesStart());
        sm.indexCount = Mesh::kEyeFacesCount;
    }
    glBindVertexBuffer(1, gl_->instances, static_cast<GLintptr>(b.bufferOffset), sizeof(InstanceRecord));
    const auto first = reinterpret_cast<const void*>(static_cast<uintptr_t>(sm.indexStart) * sizeof(uint32_t));
    const auto n = static_cast<GLsizei>(b.records.size());
    if (autoInstancing) {
        glDrawElementsInstancedBaseVertexBaseInstance(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount),
                                                      GL_UNSIGNED_INT, first, n, sm.baseVertex, 0);
    } else {
        for (GLsizei i = 0; i < n; ++i)
            glDrawElementsInstancedBaseVertexBaseInstance(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount),
                                                          GL_UNSIGNED_INT, first, 1, sm.baseVertex,
                                                          static_cast<GLuint>(i));
    }
    CountDraw(shadowPass, autoInstancing ? 1 : n, n, sm.indexCount);
}

void Renderer::DrawIndirect(IndirectDraw& d, DrawPath path, bool shadowPass) {
    auto records = d.material->GetBuffer("_PerInstanceItemData");
    if (!records || records->released() || d.args->released()) return;
    SetGroupUniforms(nullptr);
    if (path == DrawPath::Grouped) {
        // The caller's instances, many cubes per instance: its records as a buffer texture, and
        // arguments of our own over the group's index list.
        Keep& k = *gl_;
        const GLuint vbo = records->GlBuffer();
        if (!vbo) return;
        const uint32_t count = static_cast<uint32_t>(records->count()), first = d.args->Read<uint32_t>(4);
        const uint32_t n = std::min(d.args->Read<uint32_t>(1), count > first ? count - first : 0u);
        if (!k.indirectTex) glGenTextures(1, &k.indirectTex);
        BindRecordsTexture(k.indirectTex, vbo, records->data().data(), records->byteSize());
        BindGroupList(*d.mesh);
        SetGroupRange(shadowPass, static_cast<int>(first), static_cast<int>(n));
        const uint32_t own[5] = {std::min<uint32_t>(n, kGroupCubes) * Mesh::kEyeFacesCount,
                                 (n + kGroupCubes - 1) / kGroupCubes, 0, 0, 0};
        DrawElementsIndirect(GL_UNSIGNED_SHORT, own);
        CountDraw(shadowPass, 1, n, Mesh::kEyeFacesCount);
        return;
    }
    const bool welded = path != DrawPath::Vertices;
    if (!(welded ? d.mesh->BindPositionsOnly() : d.mesh->Bind())) return;
    const GLuint vbo = records->GlBuffer();
    if (!vbo) return;
    glBindVertexBuffer(1, vbo, 0, sizeof(InstanceRecord));
    uint32_t args[5];
    for (size_t i = 0; i < 5; ++i) args[i] = d.args->Read<uint32_t>(i);
    if (path == DrawPath::EyeFaces) {
        // The same draw of the same instances, over the three faces' indices: arguments of our
        // own.
        const uint32_t turned[5] = {Mesh::kEyeFacesCount, args[1], static_cast<uint32_t>(d.mesh->EyeFacesStart()), 0,
                                    args[4]};
        DrawElementsIndirect(GL_UNSIGNED_INT, turned);
    } else {
        const GLuint buffer = BR_GLES ? 1u : d.args->GlBuffer();  // the CPU copy serves WebGL2
        if (!buffer) return;
        DrawElementsIndirect(GL_UNSIGNED_INT, args, buffer);
    }
    CountDraw(shadowPass, 1, args[1], path == DrawPath::EyeFaces ? Mesh::kEyeFacesCount : args[0]);
}

void Renderer::ShadowPass(const DirectionalLight& light, const Camera* camera) {
    Keep& k = *gl_;
    const int size = std::clamp(light.shadowResolution, 256, 8192);
    if (k.shadowSize != size) {
        if (!k.shadowTex) glGenTextures(1, &k.shadowTex);
        glBindTexture(GL_TEXTURE_2D, k.shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        if (!k.shadowFbo) glGenFramebuffers(1, &k.shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, k.shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, k.shadowTex, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        k.shadowSize = size;
    }

    // The map covers a square of shadowDistance around where the camera looks at the ground.
    const float radius = std::max(light.shadowDistance, 1.0f) * 0.5f;
    glm::vec3 center(0.0f);
    if (camera) {
        const glm::vec3 eye = camera->transform()->position(), fwd = camera->transform()->forward();
        float t = radius;
        if (fwd.y < -0.05f) t = std::clamp(-eye.y / fwd.y, 0.0f, radius * 2.0f);
        center = eye + fwd * t;
    }
    const glm::vec3 dir = glm::normalize(light.transform()->forward());
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 view = glm::lookAt(center - dir * radius * 4.0f, center, up);
    // Snap the centre to whole texels, so shadow edges do not crawl when the camera moves.
    const float texel = 2.0f * radius / static_cast<float>(size);
    glm::vec4 origin = view * glm::vec4(center, 1.0f);
    const glm::vec2 snapped = glm::floor(glm::vec2(origin) / texel) * texel;
    view = glm::translate(glm::mat4(1.0f), glm::vec3(snapped - glm::vec2(origin), 0.0f)) * view;
    const glm::mat4 proj = glm::orthoRH_NO(-radius, radius, -radius, radius, 0.1f, radius * 8.0f);
    lightViewProj_ = proj * view;

    glBindFramebuffer(GL_FRAMEBUFFER, k.shadowFbo);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glFrontFace(GL_CCW);
    const glm::vec3 toLight = -dir;
    glUseProgram(k.shadowEyeFaces);
    glUniformMatrix4fv(k.uEyeFacesViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj_));
    glUniform3fv(k.uEyeFacesToLight, 1, glm::value_ptr(toLight));
    glUseProgram(k.shadowGrouped);
    glUniformMatrix4fv(k.uGroupedViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj_));
    glUniform3fv(k.uGroupedToLight, 1, glm::value_ptr(toLight));
    glUseProgram(k.shadow);
    glUniformMatrix4fv(k.uShadowViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj_));
    k.current = nullptr;
    k.currentGroup = &k.shadowGroup;
    passEye_ = glm::vec4(toLight, 0.0f);
    GLuint program = k.shadow;
    auto use = [&](DrawPath path) {
        const GLuint want = path == DrawPath::Grouped ? k.shadowGrouped : path == DrawPath::EyeFaces ? k.shadowEyeFaces
                                                                                                     : k.shadow;
        if (want != program) glUseProgram(program = want);
        k.currentGroup = want == k.shadowGrouped    ? &k.shadowGroupedGroup
                         : want == k.shadowEyeFaces ? &k.shadowEyeFacesGroup
                                                    : &k.shadowGroup;
    };
    for (auto& b : batches_) {
        if (b->shadows == ShadowCastingMode::Off || b->material->transparent) continue;
        if (b->shadows == ShadowCastingMode::TwoSided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        use(b->paths.shadow);
        DrawBatch(*b, b->paths.shadow, true);
    }
    for (auto& d : indirect_) {
        if (d.shadows == ShadowCastingMode::Off) continue;
        if (d.shadows == ShadowCastingMode::TwoSided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        use(d.paths.shadow);
        DrawIndirect(d, d.paths.shadow, true);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
}

void Renderer::CameraPass(const Camera& camera, const DirectionalLight* light) {
    Keep& k = *gl_;
    BindTarget();
    glDepthMask(GL_TRUE);
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        const Color& c = camera.backgroundColor;
        glClearColor(c.r, c.g, c.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (camera.clearFlags == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the camera's view is mirrored (see Camera::viewMatrix)
    // Each variant picks these up when first used under this camera.
    ++cameraStamp_;
    CameraUniforms& cu = cameraUniforms_;
    cu.viewProj = camera.viewProjectionMatrix();
    cu.eye = camera.transform()->position();
    passEye_ = glm::vec4(cu.eye, 1.0f);
    if (light) {
        cu.toLight = -glm::normalize(light->transform()->forward());
        cu.lightColor = Rgb(light->color) * light->intensity;
        cu.ambientSky = Rgb(light->ambientSkyColor);
        cu.ambientGround = Rgb(light->ambientGroundColor);
        cu.shadowStrength = std::clamp(light->shadowStrength, 0.0f, 1.0f);
    } else {
        // No sun: flat ambient light only.
        cu.toLight = {0, 1, 0};
        cu.lightColor = glm::vec3(0.0f);
        cu.ambientSky = cu.ambientGround = glm::vec3(1.0f);
        cu.shadowStrength = 0.0f;
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowsOn_ ? k.shadowTex : k.dummyShadow);

    const int flushEvery = flushEveryInstances >= 0 ? flushEveryInstances : k.software ? kSoftwareFlushInstances : 0;
    int64_t flushedAt = stats_.instances;
    const auto handOff = [&] {
        if (flushEvery <= 0 || stats_.instances - flushedAt < flushEvery) return;
        glFlush();
        flushedAt = stats_.instances;
    };
    // Opaque first, then blended ones over them.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& b : batches_) {
            if (b->material->transparent != (pass == 1) || b->shadows == ShadowCastingMode::ShadowsOnly) continue;
            SetMaterial(*b->material, b->receive, b->unlit, b->paths.camera);
            if (b->unlit) glDisable(GL_CULL_FACE);
            DrawBatch(*b, b->paths.camera, false);
            glEnable(GL_CULL_FACE);
            handOff();
        }
        for (auto& d : indirect_) {
            if (d.material->transparent != (pass == 1) || d.shadows == ShadowCastingMode::ShadowsOnly) continue;
            SetMaterial(*d.material, d.receive, false, d.paths.camera);
            DrawIndirect(d, d.paths.camera, false);
            handOff();
        }
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void Renderer::LeaveStateForUI() {
    BindTarget();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glUseProgram(0);
    gl_->current = nullptr;
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
}

void Renderer::RenderScene() {
    stats_ = {};
    if (!EnsureGL()) {
        indirect_.clear();
        return;
    }
    EnsureTarget();

    std::vector<Camera*> cameras;
    for (Camera* c : Camera::All())
        if (c->isActiveAndEnabled()) cameras.push_back(c);
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    Camera* main = Camera::main();

    Gather(main);
    HideCovered(cameras);
    HideOccluded(cameras);
    LeaveOutEnclosed();
    UploadInstances();
    ChoosePaths();

    const DirectionalLight* light = DirectionalLight::main();
    shadowsOn_ = false;
    shadowTaps_ = 0;
    if (light && light->shadows != LightShadows::None && light->shadowStrength > 0 && !cameras.empty()) {
        ShadowPass(*light, main);
        shadowsOn_ = true;
        shadowTaps_ = light->shadows == LightShadows::Soft ? 4 : 1;
    }
    if (cameras.empty()) {
        BindTarget();
        glClearColor(0, 0, 0, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (Camera* c : cameras) CameraPass(*c, light);
    indirect_.clear();
    LeaveStateForUI();
}

size_t Renderer::GatherRecords() {
    Gather(Camera::main());
    size_t n = 0;
    for (const auto& b : batches_) n += b->records.size();
    return n;
}

void Renderer::OnPhase(FramePhase phase) {
    if (phase == FramePhase::Render) RenderScene();
}

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!EnsureGL()) return false;
    EnsureTarget();
    width = width_;
    height = height_;
    rgba.resize(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, windowTarget_ ? 0 : gl_->fbo);
    glReadBuffer(windowTarget_ ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's first row is the bottom one.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + y * row;
        uint8_t* b = rgba.data() + (height - 1 - y) * row;
        std::copy_n(a, row, tmp.data());
        std::copy_n(b, row, a);
        std::copy_n(tmp.data(), row, b);
    }
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // screenshots are opaque
    BindTarget();
    return true;
}

bool Renderer::SaveScreenshot(const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) {
        Log::Error("screenshot '", path, "' not written: no OpenGL");
        return false;
    }
    if (path.empty()) {
        Log::Error("screenshot not written: no file name");
        return false;
    }
    // No folder is made: a screenshot goes into a folder that exists, not wherever a name points.
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        Log::Error("screenshot '", path, "' not written: no folder ", parent.string());
        return false;
    }
    if (!WritePng(path, w, h, rgba.data())) {
        Log::Error("screenshot '", path, "' not written: ", std::strerror(errno));
        return false;
    }
    Log::Info("screenshot written: ", path, " (", w, " x ", h, ")");
    return true;
}

}  // namespace br
