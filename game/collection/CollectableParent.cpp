#include "game/collection/CollectableParent.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>

#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "game/audio/SoundManager.h"
#include "game/levels/MaterialHelper.h"

BR_REGISTER_COMPONENT(CollectableParent) {
    t.Field("activateTime", &CollectableParent::activateTime);
    t.Field("totalMeshTransform", &CollectableParent::totalMeshTransform);
    t.Field("nonStaticTotalMeshTransform", &CollectableParent::nonStaticTotalMeshTransform);
    t.Field("cubesParent", &CollectableParent::cubesParent);
    t.Field("greyMaterial", &CollectableParent::greyMaterial);
    t.Field("level", &CollectableParent::level);
}

namespace {
br::MeshRenderer* RendererOf(const br::Ref<br::GameObject>& go) {
    return go ? go->GetComponent<br::MeshRenderer>() : nullptr;
}
}  // namespace

br::MeshRenderer* CollectableParent::totalMeshRenderer() const { return RendererOf(totalMeshTransform); }
br::MeshRenderer* CollectableParent::nonStaticMeshRenderer() const { return RendererOf(nonStaticTotalMeshTransform); }

ColorType CollectableParent::GetColorTypeByMaterialName(std::string_view materialName) {
    std::string name(materialName);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    if (has("blue")) return ColorType::BLUE;
    if (has("red")) return ColorType::RED;
    if (has("purple")) return ColorType::PURPLE;
    if (has("orange")) return ColorType::ORANGE;
    if (has("yellow")) return ColorType::YELLOW;
    if (has("green")) return ColorType::GREEN;
    return ColorType::BLACK;
}

void CollectableParent::Start() {
    if (MaterialHelper* helper = MaterialHelper::Instance(); helper && helper->greyMaterial)
        greyMaterial = helper->greyMaterial;
    if (!greyMaterial) greyMaterial = br::Material::Find("Grey");  // a scene without the helper set up
    soundManager = SoundManager::Instance();

    collectables.clear();
    if (cubesParent)
        for (Collectable* c : cubesParent->GetComponentsInChildren<Collectable>(true)) collectables.emplace_back(c);
    startCount = static_cast<int>(collectables.size());

    const int layer = br::Layers::Add("Collectable");
    for (auto& c : collectables) {
        c->gameObject()->SetLayer(layer);
        if (br::MeshRenderer* r = c->renderer()) r->shadowCasting = br::ShadowCastingMode::Off;
    }
    if (br::MeshRenderer* r = totalMeshRenderer()) {
        r->SetEnabled(true);
        r->shadowCasting = br::ShadowCastingMode::Off;
    }
    if (br::MeshRenderer* r = nonStaticMeshRenderer()) {
        r->shadowCasting = br::ShadowCastingMode::Off;
        r->SetEnabled(false);
    }
    EnableMeshRenderer(false);
    if (cubesParent) cubesParent->SetActive(false);
}

void CollectableParent::SetColor(const MaterialList& materialList) {
    swapMaterialList.clear();
    br::MeshRenderer* total = totalMeshRenderer();
    MaterialList mats = total ? total->materials : MaterialList{};

    // Cubes grouped by the material they show now, in scene order; a group is used up once
    // re-coloured (its cubes then hold a fresh copy that no list entry can match).
    std::unordered_map<const br::Material*, std::vector<Collectable*>> byMaterial;
    for (Collectable* c : gameObject()->GetComponentsInChildren<Collectable>())
        if (br::MeshRenderer* r = c->renderer()) byMaterial[r->sharedMaterial().get()].push_back(c);

    size_t count = 0;
    for (const auto& m : materialList) {
        auto group = byMaterial.find(m.get());
        if (!m || group == byMaterial.end()) continue;
        const std::shared_ptr<br::Material>& selected = materialList[count];
        const ColorType type = GetColorTypeByMaterialName(selected ? selected->name() : std::string());
        std::shared_ptr<br::Material> copy = selected ? selected->Clone() : nullptr;
        for (Collectable* c : group->second) {
            c->colorType = type;
            c->renderer()->SetSharedMaterial(copy);
        }
        const bool known = std::any_of(swapMaterialList.begin(), swapMaterialList.end(), [&](const SwapMaterial& s) {
            return s.beforeMaterial == m && s.afterMaterial == selected;
        });
        if (!known) {
            swapMaterialList.emplace_back(m, selected);
            ++count;
        }
        std::replace(mats.begin(), mats.end(), m, selected);
        byMaterial.erase(group);
    }

    if (total) total->materials = mats;
    if (br::MeshRenderer* moving = nonStaticMeshRenderer()) moving->materials = mats;
    originalMaterials = mats;
}

void CollectableParent::SetMaterial(int ballLevel) {
    if (isDestroyed) return;
    br::MeshRenderer* moving = nonStaticMeshRenderer();
    br::MeshRenderer* total = totalMeshRenderer();
    MaterialList mats;
    if (ballLevel < level) mats.assign(moving ? moving->materials.size() : total ? total->materials.size() : 0, greyMaterial);
    else mats = originalMaterials;
    if (moving) moving->materials = mats;
    if (total) total->materials = mats;
}

void CollectableParent::EnableMeshRenderer(bool enabled) {
    for (auto& c : collectables)
        if (c) c->EnableMeshRenderer(enabled);
    if (br::MeshRenderer* r = totalMeshRenderer()) r->SetEnabled(!enabled);
}
