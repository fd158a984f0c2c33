#pragma once
// Drawing a mesh on a scene object: MeshFilter says which mesh, MeshRenderer with which
// materials (one per submesh) and whether it casts and receives shadows. Renderers that share
// mesh and material are drawn together in one instanced draw.
//
//   // given: br::GameObject* go, std::shared_ptr<br::Material> red
//   go->AddComponent<br::MeshFilter>()->mesh = br::Mesh::Cube();
//   auto* r = go->AddComponent<br::MeshRenderer>();
//   r->materials = {red};
//   r->shadowCasting = br::ShadowCastingMode::Off;
#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Component.h"

namespace br {

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> mesh;
};

class MeshRenderer : public Component {
public:
    std::vector<std::shared_ptr<Material>> materials;
    ShadowCastingMode shadowCasting = ShadowCastingMode::On;
    bool receiveShadows = true;

    // The first material (or null); SetSharedMaterial replaces the whole list with one.
    std::shared_ptr<Material> sharedMaterial() const { return materials.empty() ? nullptr : materials[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> m) { materials = {std::move(m)}; }
    // The mesh of the sibling MeshFilter, or null.
    Mesh* mesh() const;

    void OnEnable() override;
    void OnDisable() override;

    // Every enabled renderer on an active object, for the renderer's frame.
    static const std::vector<MeshRenderer*>& All() { return all_; }

    // The world matrix's inverse, kept while the node stays where it is.
    const glm::mat4& worldInverse() const;

private:
    // The kept inverse lives beside the renderer's place in the list of enabled ones: a level's
    // cubes are mostly hidden and need none.
    struct Inverse {
        glm::mat4 matrix{1.0f};
        uint32_t version = 0;
        bool valid = false;
        uint32_t groupEntry = UINT32_MAX;  // in groupEntries_, for a member of a RenderGroup
    };
    friend class Renderer;
    // Members of a RenderGroup keep their record relative to the group's node here.
    struct GroupEntry {
        InstanceRecord record;  // relative to `root`
        const Transform* root = nullptr;
        uint64_t stamp = 0;  // the latest Transform::localStamp on the way when it was made
        uint32_t made = 0;   // counts the times the record was made
        uint32_t drawn = 0;  // the renderer's frame count when last sent as an opaque unit cube
    };
    static inline std::vector<GroupEntry> groupEntries_;
    static inline std::vector<uint32_t> freeGroupEntries_;

    mutable Ref<MeshFilter> filter_;
    size_t slot_ = SIZE_MAX;
    static inline std::vector<MeshRenderer*> all_;
    static inline std::vector<Inverse> inverses_;
};

}  // namespace br
