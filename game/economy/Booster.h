#pragma once
// A booster's description record: what it is, its picture, from which level it can be used, its
// price. One per booster, set up in the scene.
#include <string>

#include "engine/ui/Sprite.h"
#include "game/core/Types.h"

struct Booster {
    BoosterType boosterType = BoosterType::TIME;
    br::SpritePtr boosterSprite;
    int32_t firstShowLevel = 1;  // 1-based
    std::string description;
    int32_t cost = 0;
    static void Reflect(auto& r) {
        r("boosterType", &Booster::boosterType);
        r("boosterSprite", &Booster::boosterSprite);
        r("firstShowLevel", &Booster::firstShowLevel);
        r("description", &Booster::description);
        r("cost", &Booster::cost);
    }
    // The stored-settings key of how many the player owns: "Booster_TIME", "Booster_SIZE".
    std::string StoreKey() const { return "Booster_" + br::EnumName(boosterType); }
    bool operator==(const Booster& o) const {
        return boosterType == o.boosterType && boosterSprite == o.boosterSprite && firstShowLevel == o.firstShowLevel &&
               description == o.description && cost == o.cost;
    }
};
