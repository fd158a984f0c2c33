/*
 * Scrolls the arrow textures of a jump ramp and builds the cube mesh that keeps its top face as a
 * separate submesh. Start hides the target's marker and gives both renderers their own materials;
 * Update then shifts the same offset on both, so the two surfaces stay in step.
 */
#include "game/level_objects/JumpRamp.h"

#include "engine/core/Time.h"
#include "engine/scene/Reflection.h"

namespace {
// A unit cube whose top face is a submesh of its own (material 1), the rest submesh 0: a ramp's
// body with its arrow surface on top.
std::shared_ptr<br::Mesh> CubeWithTop() {
    auto cube = br::Mesh::Cube();
    auto mesh = std::make_shared<br::Mesh>("CubeTop");
    mesh->vertices = cube->vertices;
    std::vector<uint32_t> sides, top;
    for (size_t i = 0; i + 2 < cube->indices.size(); i += 3) {
        bool up = true;
        // A triangle goes to the top only if all three corner normals point up; one sideways
        // corner sends it to the sides.
        for (size_t k = 0; k < 3; ++k) up = up && cube->vertices[cube->indices[i + k]].normal.y > 0.9f;
        auto& out = up ? top : sides;
        out.insert(out.end(), cube->indices.begin() + static_cast<long>(i), cube->indices.begin() + static_cast<long>(i) + 3);
    }
    mesh->indices = sides;
    mesh->indices.insert(mesh->indices.end(), top.begin(), top.end());
    // Each submesh is a start and a count in the joined index list. With 12 triangles, 2 of them
    // on top, the sides are 0 and 30 and the top is 30 and 6.
    mesh->submeshes = {{0, static_cast<uint32_t>(sides.size()), 0},
                       {static_cast<uint32_t>(sides.size()), static_cast<uint32_t>(top.size()), 0}};
    return mesh;
}
}  // namespace

BR_REGISTER_COMPONENT(JumpRamp) {
    br::Mesh::Register("CubeTop", CubeWithTop());
    t.Field("targetPoint", &JumpRamp::targetPoint);
    t.Field("renderer_1", &JumpRamp::renderer_1);
    t.Field("renderer_2", &JumpRamp::renderer_2);
    t.Field("speed", &JumpRamp::speed);
}

namespace {
// The renderer's own copy of material `i`, or null when it has none there.
br::Material* OwnMaterial(br::MeshRenderer* r, size_t i) {
    if (!r || r->materials.size() <= i || !r->materials[i]) return nullptr;
    r->materials[i] = r->materials[i]->Clone();
    return r->materials[i].get();
}
// Looks the slot up without cloning, so Update can call it every frame and reach the copy made in
// Start.
br::Material* MaterialAt(br::MeshRenderer* r, size_t i) {
    return r && r->materials.size() > i ? r->materials[i].get() : nullptr;
}
}  // namespace

void JumpRamp::Start() {
    if (targetPoint)
        if (auto* marker = targetPoint->GetComponent<br::MeshRenderer>()) marker->SetEnabled(false);
    // The results are not needed: the call matters for the clone it leaves in the slot, which
    // keeps the scrolling off other users of the material.
    OwnMaterial(renderer_1.Get(), 0);
    OwnMaterial(renderer_2.Get(), 1);
}

void JumpRamp::Update() {
    // The offset is accumulated rather than computed from total time, so changing speed alters the
    // rate without a jump in the texture.
    currentOffset += br::Time::deltaTime * speed;
    if (br::Material* m = MaterialAt(renderer_1.Get(), 0)) m->SetTextureOffset("_BaseMap", {0.0f, currentOffset});
    if (br::Material* m = MaterialAt(renderer_2.Get(), 1)) m->SetTextureOffset("_BaseMap", {0.0f, currentOffset});
}
