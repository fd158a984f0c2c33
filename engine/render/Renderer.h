#pragma once
// The 3D renderer: an engine module that draws the active scene in FramePhase::Render into the
// current target, the window's framebuffer or (headless) an offscreen framebuffer of its own.
//
// Each frame: renderers that share mesh, submesh, material and shadow settings are grouped and
// drawn as one instanced draw (144-byte instance records: matrix, inverse, colour); particles
// are added; the sun's shadow map is drawn from the casters; then every enabled camera in depth
// order draws opaque, then blended things. Back faces are culled.
//
// For the UI (FramePhase::RenderUI, which runs after Render): the target framebuffer is bound,
// the viewport covers CurrentTargetSize(), depth test, depth writes, face culling, scissor and
// blending are off, and no program or vertex array is bound.
//
//   auto& r = br::Renderer::Get();
//   r.SetOffscreenTarget(540, 960);        // headless; the window sets its own
//   br::Engine::Get().RunFrame(1 / 60.f);
//   if (!r.SaveScreenshot("shot.png")) br::Log::Warning("no picture");  // no GL, or the file
#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/CubeOcclusion.h"
#include "engine/render/DrawPath.h"
#include "engine/render/GpuBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/ShellCover.h"
#include "engine/runtime/Engine.h"

namespace br {

class Camera;
class DirectionalLight;
class RenderGroup;

struct RenderStats {
    int drawCalls = 0;        // main passes
    int shadowDrawCalls = 0;  // shadow pass
    int64_t instances = 0;
    int64_t triangles = 0;
    int64_t enclosed = 0;  // cubes shut in on every side by others, not sent (leaveOutEnclosedCubes)
    int64_t covered = 0;   // group members inside a sphere their group covers, not sent (hideCoveredInGroups)
    int64_t occluded = 0;  // group members hidden behind others of their group, not sent (hideOccludedInGroups)
};

class Renderer : public Module {
public:
    Renderer();
    ~Renderer() override;

    // The module of the running engine (made on first use).
    static Renderer& Get() { return Engine::Get().GetModule<Renderer>(); }
    // Pixel size of the current target: the window's drawable or the offscreen framebuffer;
    // (0, 0) when no renderer or target exists. The UI lays itself out on this.
    static glm::ivec2 CurrentTargetSize();

    // Where frames go. The window calls SetWindowTarget (again after each resize); headless runs
    // and tests call SetOffscreenTarget. Without either, a headless context gets 540 × 960.
    void SetWindowTarget(int width, int height);
    void SetOffscreenTarget(int width, int height);
    glm::ivec2 targetSize() const { return {width_, height_}; }

    // Off: one draw call per renderer (for comparison; the picture is the same).
    bool autoInstancing = true;
    // On: materials with a "_Symbol" (1 .. kSymbolCount) draw that shape on every face, so a
    // colour can be told by shape alone (1 ring, 2 disc, 3 triangle, 4 diamond, 5 cross, 6 plus,
    // 7 bar). Off, they draw exactly as without one.
    bool colourSymbols = false;
    static constexpr int kSymbolCount = 7;
    // Under each camera, the draws are handed to the GPU (glFlush) whenever this many instances
    // were sent since the last hand-off: a software rasteriser (llvmpipe) then fills pixels on
    // its threads while this thread still sets up the rest of the frame, instead of starting at
    // the frame's end. 0: never; -1 (the default): kSoftwareFlushInstances on a software
    // rasteriser, never on a GPU (a tiling GPU would store and reload its tiles at each one).
    int flushEveryInstances = -1;
    static constexpr int kSoftwareFlushInstances = 2000;
    // On: an opaque unit cube (Mesh::Cube and its like, outside render groups) shut in by others
    // (the 18 cubes next to it across its faces and edges, one edge away along its own axes, are
    // opaque unit cubes of the same size and turn, casting where it casts) is not sent at all:
    // neither the eye nor the sun can see it. The solid inside of a heap or a wall of cubes then
    // costs nothing. Off: every cube is sent (for comparison; the picture is the same).
    // 1: on; 0: off; -1 (the default): on a software rasteriser only. Finding the shut-in cubes
    // costs the game thread about 0.1 us a candidate cube each frame, which a GPU would spend on
    // the few triangles they save many times over.
    int leaveOutEnclosedCubes = -1;
    // On: in a render group, a member that casts no shadow and lies inside a sphere around the
    // group's origin that the group's opaque unit cubes cover wherever each camera can see it
    // (ShellCover: built again now and then once the members changed, checked every frame) is
    // not sent, nor is one wholly behind that sphere from every camera. A grown ball's inner
    // shells then cost nothing once its outer shell is closed. Off: as before (for comparison;
    // the picture is the same). 1: on; 0: off; -1 (the default): on a software rasteriser only,
    // where the cubes it leaves out cost far more than the search (a millisecond or so for
    // 20 000 members, in a frame where they changed).
    int hideCoveredInGroups = -1;
    // On: in a render group, an opaque unit cube that casts no shadow and that other such cubes
    // of the group hide from every camera (CubeOcclusion: in front of it at every pixel it could
    // touch, by more than the depth buffer can blur) is not sent. The outer shells of a grown
    // ball are many cubes deep, and most of their cubes lie behind others. 1: on; 0: off (the
    // picture is the same either way); -1 (the default): on a software rasteriser whose game can
    // share the search among threads (six cores or more). At 25 000 cubes it leaves out about
    // half of the hull's cubes still sent; on one thread finding them costs the game's thread
    // about what drawing them does, shared it pays (a few milliseconds a frame, and a sixth of
    // the rasteriser's work).
    int hideOccludedInGroups = -1;
    // Instanced unit cubes (Mesh::Cube and its like) are drawn this many per instance, their
    // records read from a buffer texture: the driver's work per instance is then shared.
    static constexpr int kCubesPerInstance = 64;

    // An instanced draw whose arguments (index count, instance count, first index, base vertex,
    // first instance) come from `args`, and whose instance records (InstanceRecord, stride 144)
    // come from the buffer bound on the material as "_PerInstanceItemData". Drawn in this
    // frame's Render phase (the next one when called after it), once.
    void DrawMeshInstancedIndirect(std::shared_ptr<Mesh> mesh, int submesh, std::shared_ptr<Material> material,
                                   std::shared_ptr<GpuBuffer> args, ShadowCastingMode shadows = ShadowCastingMode::On,
                                   bool receiveShadows = true);

    // Draws the active scene now (what the Render phase does).
    void RenderScene();
    // The target's pixels, RGBA8, rows from the top. False without GL.
    [[nodiscard]] bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    // Writes the target as PNG (making folders as needed). False, with a log line, on failure.
    [[nodiscard]] bool SaveScreenshot(const std::string& path);

    const RenderStats& stats() const { return stats_; }
    // Groups the active scene's renderers and particles into batches and fills their records, as
    // RenderScene does first (no GL needed; benchmarks time it). Returns the records filled.
    size_t GatherRecords();

    void OnPhase(FramePhase phase) override;

private:
    struct Batch {
        Mesh* mesh = nullptr;
        int submesh = 0;
        Material* material = nullptr;
        ShadowCastingMode shadows = ShadowCastingMode::On;
        bool receive = true;
        bool unlit = false;
        std::vector<InstanceRecord> records;
        size_t bufferOffset = 0;  // bytes into the frame's instance buffer
        DrawPaths paths;          // set by ChoosePaths once the records are uploaded
        // Members of a RenderGroup: records relative to its node, placed by the node's matrix.
        const RenderGroup* group = nullptr;
        glm::mat4 groupMatrix{1.0f}, groupInverse{1.0f};
        float meshRadius = 0.0f;  // of a group's batch: holds the whole mesh around its origin
        bool enclosable = false;  // its cubes can shut each other in (LeaveOutEnclosed)
        float coverRadius = 0.0f;  // of a group's batch: the sphere its group covers from the cameras
        bool coverable = false;    // of a group's batch: opaque unit cubes the cameras draw (ShellCover)
        std::vector<uint64_t> members;  // of a group's batch, beside each record: its entry and make
    };
    struct IndirectDraw {
        std::shared_ptr<Mesh> mesh;
        int submesh;
        std::shared_ptr<Material> material;
        std::shared_ptr<GpuBuffer> args;
        ShadowCastingMode shadows;
        bool receive;
        DrawPaths paths{};
    };
    struct Keep;  // GL objects

    bool EnsureGL();
    void EnsureTarget();
    void BindTarget();
    void Gather(const Camera* firstCamera);
    Batch& BatchFor(Mesh* mesh, int submesh, Material* material, ShadowCastingMode shadows, bool receive, bool unlit,
                    const RenderGroup* group = nullptr);
    // The group placement and hiding uniforms of the program in use, for `b` (null: no group),
    // seen from the pass's eye or sun.
    void SetGroupUniforms(const Batch* b);
    // Takes the group members that hideCoveredInGroups hides out of the batches (after Gather).
    void HideCovered(const std::vector<Camera*>& cameras);
    // Takes the group members that hideOccludedInGroups hides out of the batches (after HideCovered).
    void HideOccluded(const std::vector<Camera*>& cameras);
    // Takes the cubes that leaveOutEnclosedCubes leaves out out of the batches (after Gather).
    void LeaveOutEnclosed();
    void UploadInstances();
    // The one place where each batch's and indirect draw's paths are chosen (after the upload:
    // whether records fit the records texture depends on the frame's total).
    void ChoosePaths();
    void ShadowPass(const DirectionalLight& light, const Camera* camera);
    void CameraPass(const Camera& camera, const DirectionalLight* light);
    void DrawBatch(Batch& b, DrawPath path, bool shadowPass);
    void DrawIndirect(IndirectDraw& d, DrawPath path, bool shadowPass);
    // Records of `recordBytes` fit in the records texture.
    bool RecordsFit(size_t recordBytes) const;
    // The group index list is made from `mesh` (a unit cube with EyeFacesStart() >= 0).
    void BindGroupList(Mesh& mesh);
    // On texture unit 2; with `buffer`, pointed at that buffer's (new) storage first (WebGL2,
    // without buffer textures: `bytes`, the buffer's CPU copy, copied into a 2D texture).
    void BindRecordsTexture(unsigned texture, unsigned buffer = 0, const void* bytes = nullptr, size_t size = 0);
    // Draws `args` (index count, instance count, first index, base vertex, first instance) of
    // the bound vertex array: from the caller's arguments buffer when given, else from ours.
    void DrawElementsIndirect(unsigned indexType, const uint32_t (&args)[5], unsigned callerBuffer = 0);
    void CountDraw(bool shadowPass, int draws, int64_t instances, int64_t indicesPerInstance);
    void SetGroupRange(bool shadowPass, int first, int count);  // on the grouped program in use
    // A renderer-owned indirect-arguments buffer holding `args` (sent only when they change).
    unsigned OwnArguments(const uint32_t (&args)[5]);
    // The program (and state) of a camera pass's draw of `m` along `path`.
    void SetMaterial(const Material& m, bool receive, bool unlit, DrawPath path);
    void UseVariant(unsigned variant);
    void LeaveStateForUI();

    std::unique_ptr<Keep> gl_;
    bool windowTarget_ = false;
    int width_ = 0, height_ = 0;
    bool targetDirty_ = true;
    bool toldNoGL_ = false;

    struct BatchKey {
        const void* mesh;
        const void* material;
        const void* group;
        int submesh;
        int flags;
        bool operator==(const BatchKey&) const = default;
    };
    struct BatchKeyHash {
        size_t operator()(const BatchKey& k) const {
            size_t h = std::hash<const void*>()(k.mesh);
            h ^= std::hash<const void*>()(k.material) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h ^= std::hash<const void*>()(k.group) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            return h ^ (static_cast<size_t>(k.submesh) << 8) ^ static_cast<size_t>(k.flags);
        }
    };
    std::unordered_map<BatchKey, size_t, BatchKeyHash> batchIndex_;
    std::vector<std::unique_ptr<Batch>> batches_;
    std::vector<std::unique_ptr<Batch>> spare_;  // reused next frame
    std::vector<IndirectDraw> indirect_;
    std::shared_ptr<Material> particleMaterial_;
    glm::mat4 lightViewProj_{1.0f};
    struct CameraUniforms {
        glm::mat4 viewProj{1.0f};
        glm::vec3 toLight{0, 1, 0}, lightColor{0.0f}, ambientSky{1.0f}, ambientGround{1.0f}, eye{0.0f};
        float shadowStrength = 0.0f;
    };
    CameraUniforms cameraUniforms_;
    uint64_t cameraStamp_ = 0;
    bool shadowsOn_ = false;
    std::vector<glm::mat4> groupInverses_;  // of RenderGroup::All(), this frame
    std::vector<uint64_t> groupSignatures_;  // of each one's members and their records, this frame
    // What each group's cubes cover, kept while its members' records stay the same.
    struct GroupCover {
        const RenderGroup* group = nullptr;
        uint64_t signature = 0;  // of the members when built
        uint32_t builtAt = 0;    // frame
        bool used = false;       // this frame
        ShellCover cover;
    };
    std::vector<std::unique_ptr<GroupCover>> covers_;
    std::vector<std::span<const InstanceRecord>> coverParts_;
    std::vector<std::span<const uint64_t>> coverIds_;
    CubeOcclusion occlusion_;
    std::vector<uint8_t> seen_;  // HideOccluded's: each member of a group's cube batches, seen by a camera
    uint32_t frame_ = 0;  // counts gathers
    // LeaveOutEnclosed's table of cubes by place and turn, and each cube's own key (kept: no
    // allocation in a steady frame).
    struct CubeSlot {
        uint64_t key;   // the centre's cell; UINT64_MAX: empty (or out of reach)
        uint32_t turn;  // size and turn (the matrix's axes)
        uint32_t cube;  // its index, top bit set when it casts
    };
    std::vector<CubeSlot> cubeSlots_, cubeKeys_;
    glm::vec4 passEye_{0.0f};  // the pass's eye (w = 1) or toward the sun (w = 0), world space
    int shadowTaps_ = 0;
    RenderStats stats_;
};

}  // namespace br
