/*
 * Registers the scene-set fields of the material library and looks materials up by exact name in a
 * linear search that passes over null entries.
 */
#include "game/collection/MaterialHelper.h"

BR_REGISTER_COMPONENT(MaterialHelper) {
    t.Field("materials", &MaterialHelper::materials);
    t.Field("nonFrictionPhysicsMaterial", &MaterialHelper::nonFrictionPhysicsMaterial);
    t.Field("greyMaterial", &MaterialHelper::greyMaterial);
}

std::vector<std::shared_ptr<br::Material>> MaterialHelper::GetMaterialByNameList(
    const std::vector<std::string>& materialNameList) const {
    std::vector<std::shared_ptr<br::Material>> out;
    out.reserve(materialNameList.size() + materials.size());
    for (const std::string& name : materialNameList)
        for (const auto& m : materials)
            if (m && m->name() == name) {
                out.push_back(m);
                break;
            }
    // Null entries, skipped by the search above, are copied here, so a caller can meet them.
    out.insert(out.end(), materials.begin(), materials.end());
    return out;
}
