#pragma once
// Draws the cubes of registered collectable objects with one indirect instanced draw a frame.
// An object registers its node and its cube list; each registration change rebuilds one buffer
// of 144-byte records (world matrix, its inverse, colour) that the cube material reads as
// _PerInstanceItemData. While a new buffer is taken into use the objects show their own cube
// renderers for two frames, then hand the drawing over to the batch. Placements are captured at
// the rebuild only: this suits cubes that stand still, not cubes riding the ball.
//
//   // given: CollectableParent* parent
//   #include "game/collection/CollectableParent.h"
//   auto* cubes = DrawCubeController::Instance();
//   cubes->UpdateCollectable(parent->transform(), parent->collectables);
//   cubes->RendererActivate(parent->transform(), false);   // leave its cubes out of the batch
#include <bit>
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/render/GpuBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderGroup.h"
#include "engine/render/RenderTypes.h"
#include "game/collection/Collectable.h"
#include "game/core/Singleton.h"

// One drawn cube as the GPU reads it: 144 bytes, no padding, little-endian float32, packed
// back to back. glm matrices are column-major (m00, m10, m20, m30, m01, ...), as the format wants.
struct ItemInstanceData {
    glm::mat4 Matrix{1.0f};
    glm::mat4 MatrixInverse{1.0f};
    glm::vec4 Color{1.0f};

    static int32_t Size() { return 144; }
};
static_assert(sizeof(ItemInstanceData) == 144, "a GPU buffer format");
static_assert(offsetof(ItemInstanceData, MatrixInverse) == 64 && offsetof(ItemInstanceData, Color) == 128);
// The renderer feeds the records to the vertex shader as its own instance records.
static_assert(offsetof(ItemInstanceData, MatrixInverse) == offsetof(br::InstanceRecord, matrixInverse) &&
              offsetof(ItemInstanceData, Color) == offsetof(br::InstanceRecord, color) &&
              sizeof(ItemInstanceData) == sizeof(br::InstanceRecord));
static_assert(std::endian::native == std::endian::little, "records are uploaded as they lie in memory");

// One registered object.
class CollectableParentInfo {
public:
    using CubeList = std::vector<br::Ref<Collectable>>;
    CollectableParentInfo(br::Transform* _collectableParent, CubeList& _collectables);

    br::Ref<br::GameObject> collectableParent;  // found by node identity
    CubeList* collectables = nullptr;           // the caller's own list, not a copy
    bool isRenderActivate = true;

    br::Transform* node() const;  // null once the object is destroyed
};

class DrawCubeController : public Singleton<DrawCubeController> {
public:
    std::vector<CollectableParentInfo> collectableParentInfos;
    std::shared_ptr<br::Mesh> cubeMesh;
    std::shared_ptr<br::Material> cubeMaterial;
    br::ShadowCastingMode ShadowCasting = br::ShadowCastingMode::On;
    bool ReceiveShadows = true;
    // Never culled: the engine's indirect draws are not culled at all, and the box is kept as
    // the one the batch stands for.
    br::Bounds bounds;
    std::shared_ptr<br::GpuBuffer> instancesBuffer;
    std::shared_ptr<br::GpuBuffer> argsBuffer;
    bool renderFlag = false;
    std::vector<ItemInstanceData> cubes;

    // The scale every cube is drawn at, whatever its node's own scale.
    static constexpr float cubeScale = 0.15f;

    // Registers an object, or replaces its list and makes it active again; then rebuilds.
    // The list is held by reference: it must live as long as the object's node does.
    void UpdateCollectable(br::Transform* collectableParent, CollectableParentInfo::CubeList& collectables);
    // Puts a registered object's cubes in or out of the batch, then rebuilds. Unregistered
    // nodes change nothing.
    void RendererActivate(br::Transform* collectableParent, bool enabled);
    // A new five-value indirect-arguments buffer for `count` instances of cubeMesh submesh 0.
    std::shared_ptr<br::GpuBuffer> GetArgsBuffer(uint32_t count) const;

    // A cube's record: placement at cubeScale and its 0..255 colour.
    static ItemInstanceData MakeRecord(const br::Transform& cube, const glm::vec3& color255);
    // One 0..255 component as the record's 0..1: truncated toward zero, low 8 bits, / 255.
    static float ColorChannel(float value255);

    // How many times the batch draw was handed to the renderer (rebuilds and frames alike).
    int64_t drawsIssued() const { return drawsIssued_; }

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    br::Routine RebuildRoutine();
    void Rebuild();
    void BatchDraw();
    CollectableParentInfo* Find(br::Transform* node);

    br::Ref<br::RenderGroup> hullGroup_;  // the ball's hull, drawn as one group (HullGroup.h)
    uint64_t lastDrawTarget_ = UINT64_MAX;  // the rendered-frame count the last draw went to
    uint64_t lastDrawBuild_ = 0;  // which rebuild's buffers the last draw used
    uint64_t build_ = 0;
    int64_t drawsIssued_ = 0;
};
