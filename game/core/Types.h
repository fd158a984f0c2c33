#pragma once
// Types shared across the game's subsystems.
#include <cstdint>
#include <string>

#include "engine/scene/Reflection.h"
#include "engine/ui/Sprite.h"

enum class ColorType : int32_t { BLACK = 0, BLUE = 1, GREEN = 2, ORANGE = 3, PURPLE = 4, RED = 5, YELLOW = 6, MULTI = 7 };
enum class LevelType : int32_t { NORMAL = 0, HARD = 1, EXTREME = 2 };
enum class BoosterType : int32_t { TIME = 0, SIZE = 1 };
// The highest 0-based level index kept ("LevelIndex", --level, the debug jump): a million levels,
// far past any list, and far enough from the 32-bit limit that the level strip's index + 2 and a
// win's index + 1 never overflow.
inline constexpr int32_t kMaxLevelIndex = 999999;

enum class SoundType : int32_t { Collect = 0, Break = 1, Bounce = 2, Win = 3, Fail = 4, Pop = 5, LevelUp = 6, Click = 7, Cash = 8 };

BR_ENUM_NAMES(ColorType, "BLACK", "BLUE", "GREEN", "ORANGE", "PURPLE", "RED", "YELLOW", "MULTI");
BR_ENUM_NAMES(LevelType, "NORMAL", "HARD", "EXTREME");
BR_ENUM_NAMES(BoosterType, "TIME", "SIZE");
BR_ENUM_NAMES(SoundType, "Collect", "Break", "Bounce", "Win", "Fail", "Pop", "LevelUp", "Click", "Cash");

// One level target: a number of cubes of a colour (MULTI: of any colour).
struct TargetItem {
    ColorType colorType = ColorType::MULTI;
    int count = 0;
    static void Reflect(auto& r) {
        r("colorType", &TargetItem::colorType);
        r("count", &TargetItem::count);
    }
};

// A booster's description record: what it is, its picture, from which level it can be used, its
// price. One per booster, set up in the scene; the level manager keeps the armed ones.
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
