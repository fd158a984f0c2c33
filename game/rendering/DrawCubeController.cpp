#include "game/rendering/DrawCubeController.h"

#include "game/rendering/ColourSymbols.h"
#include "game/rendering/HullGroup.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/Transform.h"
#include "game/collection/CollectableParent.h"

BR_REGISTER_COMPONENT(DrawCubeController) {
    t.Field("cubeMesh", &DrawCubeController::cubeMesh);
    t.Field("cubeMaterial", &DrawCubeController::cubeMaterial);
    t.Field("ShadowCasting", &DrawCubeController::ShadowCasting);
    t.Field("ReceiveShadows", &DrawCubeController::ReceiveShadows);
}

namespace {
constexpr const char* kInstanceBufferName = "_PerInstanceItemData";

void ReleaseBuffer(std::shared_ptr<br::GpuBuffer>& b) {
    if (!b) return;
    b->Release();
    b.reset();
}

// Counts the frames whose 3D pass is over: a draw queued before a frame's Render phase goes to
// that frame, one queued later (after rendering, or between frames) to the next.
class RenderedFrames : public br::Module {
public:
    uint64_t count = 0;
    void OnPhase(br::FramePhase phase) override {
        if (phase == br::FramePhase::RenderUI) ++count;
    }
};

CollectableParent* ParentOf(const br::Ref<br::GameObject>& node) {
    return node ? node->GetComponent<CollectableParent>() : nullptr;
}
}  // namespace

CollectableParentInfo::CollectableParentInfo(br::Transform* _collectableParent, CubeList& _collectables)
    : collectableParent(_collectableParent ? _collectableParent->gameObject() : nullptr), collectables(&_collectables) {}

br::Transform* CollectableParentInfo::node() const {
    return collectableParent ? collectableParent->transform() : nullptr;
}

float DrawCubeController::ColorChannel(float value255) {
    // Truncate, keep the low 8 bits (as two's complement does for negatives too). Values no
    // 64-bit integer holds (and NaN) give 0, as an out-of-range integer cast does on the CPUs
    // the game ships on.
    if (!(std::fabs(value255) < 9.2e18f)) return 0.0f;
    const auto whole = static_cast<int64_t>(value255);
    return static_cast<float>(static_cast<uint64_t>(whole) & 0xffu) / 255.0f;
}

ItemInstanceData DrawCubeController::MakeRecord(const br::Transform& cube, const glm::vec3& color255) {
    ItemInstanceData r;
    r.Matrix = glm::translate(glm::mat4(1.0f), cube.position()) * glm::mat4_cast(cube.rotation()) *
               glm::scale(glm::mat4(1.0f), glm::vec3(cubeScale));
    r.MatrixInverse = glm::inverse(r.Matrix);
    r.Color = {ColorChannel(color255.x), ColorChannel(color255.y), ColorChannel(color255.z), 1.0f};
    return r;
}

std::shared_ptr<br::GpuBuffer> DrawCubeController::GetArgsBuffer(uint32_t count) const {
    auto args = std::make_shared<br::GpuBuffer>(br::GpuBuffer::Kind::IndirectArguments, 5, 4);
    br::Mesh::SubMesh sm;
    if (cubeMesh) sm = cubeMesh->GetSubMesh(0);
    args->SetData(std::vector<uint32_t>{sm.indexCount, count, sm.indexStart, static_cast<uint32_t>(sm.baseVertex), 0});
    return args;
}

CollectableParentInfo* DrawCubeController::Find(br::Transform* node) {
    if (!node) return nullptr;
    for (auto& info : collectableParentInfos)
        if (info.collectableParent == node->gameObject()) return &info;
    return nullptr;
}

void DrawCubeController::UpdateCollectable(br::Transform* collectableParent, CollectableParentInfo::CubeList& collectables) {
    if (!collectableParent) return;
    if (CollectableParentInfo* info = Find(collectableParent)) {
        info->collectables = &collectables;
        info->isRenderActivate = true;
    } else {
        collectableParentInfos.emplace_back(collectableParent, collectables);
    }
    StartRoutine(RebuildRoutine());
}

void DrawCubeController::RendererActivate(br::Transform* collectableParent, bool enabled) {
    CollectableParentInfo* info = Find(collectableParent);
    if (!info) return;
    info->isRenderActivate = enabled;
    StartRoutine(RebuildRoutine());
}

br::Routine DrawCubeController::RebuildRoutine() {
    // The objects in this build; the hand-over at the end applies to them and no others.
    std::vector<br::Ref<br::GameObject>> active;
    for (const auto& info : collectableParentInfos)
        if (info.isRenderActivate && info.collectableParent) active.push_back(info.collectableParent);
    for (const auto& node : active)
        if (CollectableParent* p = ParentOf(node)) p->EnableMeshRenderer(true);

    Rebuild();
    if (!renderFlag) co_return;  // nothing to draw: the objects keep their own renderers

    BatchDraw();
    co_await br::NextFrame{};
    co_await br::NextFrame{};
    for (const auto& node : active)
        if (CollectableParent* p = ParentOf(node)) p->EnableMeshRenderer(false);
}

void DrawCubeController::Rebuild() {
    // The same infos as the routine's active list, in list order. A destroyed object's list went
    // with it: its info is never read again.
    cubes.clear();
    for (const auto& info : collectableParentInfos) {
        if (!info.isRenderActivate || !info.collectableParent) continue;
        for (const auto& cube : *info.collectables)
            if (cube) cubes.push_back(MakeRecord(*cube->transform(), cube->color));
    }
    if (cubes.empty()) {
        ReleaseBuffer(instancesBuffer);
        renderFlag = false;
        return;
    }

    ReleaseBuffer(argsBuffer);
    ReleaseBuffer(instancesBuffer);
    const auto count = static_cast<uint32_t>(cubes.size());
    argsBuffer = GetArgsBuffer(count);
    instancesBuffer = std::make_shared<br::GpuBuffer>(br::GpuBuffer::Kind::Structured, static_cast<int>(count),
                                                      ItemInstanceData::Size());
    instancesBuffer->SetData(cubes);
    ++build_;
    // On the material itself: every user of the material sees the new records.
    if (cubeMaterial) cubeMaterial->SetBuffer(kInstanceBufferName, instancesBuffer);
    else br::Log::Warning("DrawCubeController: no cubeMaterial set, the cubes cannot be drawn");
    renderFlag = true;
}

void DrawCubeController::BatchDraw() {
    // One draw a frame: a rebuild draws at once, and the frame's own step must not add a second
    // draw of the same buffers. A draw queued from buffers a later rebuild released is skipped
    // by the renderer, so a newer build may queue again.
    const uint64_t target = br::Engine::Get().GetModule<RenderedFrames>().count;
    if (lastDrawTarget_ == target && lastDrawBuild_ == build_) return;
    lastDrawTarget_ = target;
    lastDrawBuild_ = build_;
    ++drawsIssued_;
    br::Renderer::Get().DrawMeshInstancedIndirect(cubeMesh, 0, cubeMaterial, argsBuffer, ShadowCasting, ReceiveShadows);
}

void DrawCubeController::Start() {
    ColourSymbols::Apply();
    bounds = {glm::vec3(0.0f), glm::vec3(100000.0f)};
    // Idle until the first rebuild; one that ran before this (a registration from an earlier
    // Start) keeps drawing.
    if (!instancesBuffer) renderFlag = false;
}

void DrawCubeController::LateUpdate() {
    KeepHullGroup(hullGroup_);
    if (renderFlag) BatchDraw();
}

void DrawCubeController::OnDisable() {
    ReleaseBuffer(instancesBuffer);
    ReleaseBuffer(argsBuffer);
    renderFlag = false;
}
