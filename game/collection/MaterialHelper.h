#pragma once
// The material library of the levels: level files colour their objects by material name, and
// grey mode uses the grey material. Set in the scene.
//
//   auto mats = MaterialHelper::Instance()->GetMaterialByNameList({"Red_Cherry", "Green_Leaf"});
//   // mats: Red_Cherry, Green_Leaf, then the whole library in library order
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "game/core/Singleton.h"

class MaterialHelper : public Singleton<MaterialHelper> {
public:
    std::vector<std::shared_ptr<br::Material>> materials;
    br::PhysicsMaterial nonFrictionPhysicsMaterial = br::PhysicsMaterial::Frictionless();
    std::shared_ptr<br::Material> greyMaterial;

    // The materials named (first exact, case-sensitive match each; unknown names skipped), then
    // the whole library: the result always ends with every material, so a name can appear twice.
    std::vector<std::shared_ptr<br::Material>> GetMaterialByNameList(const std::vector<std::string>& materialNameList) const;
};
