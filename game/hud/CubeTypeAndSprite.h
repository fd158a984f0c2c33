#pragma once
// The colour-to-icon list of the HUD: which sprite a target counter and a flying icon show for a
// cube colour (MULTI: the any-colour target). The flying-icon pools are made from this list, so
// every colour a level can ask for needs an entry.
//
//   br::SpritePtr red = CubeTypeAndSprite::Instance()->GetColorTypeSprite(ColorType::RED);
#include <vector>

#include "engine/ui/Sprite.h"
#include "game/core/Singleton.h"
#include "game/core/Types.h"

struct ColorTypeSprite {
    ColorType colorType = ColorType::MULTI;
    br::SpritePtr sprite;
    static void Reflect(auto& r) {
        r("colorType", &ColorTypeSprite::colorType);
        r("sprite", &ColorTypeSprite::sprite);
    }
};

class CubeTypeAndSprite : public Singleton<CubeTypeAndSprite> {
public:
    std::vector<ColorTypeSprite> colorTypeAndSprites;  // scene-set
    // Scene-set: the same icons with the colour's symbol, shown while the colour-blind setting is
    // on (a colour missing here keeps its plain icon).
    std::vector<ColorTypeSprite> colorTypeAndSymbolSprites;

    // The first entry's sprite for that colour (its symbol icon with the colour-blind setting
    // on); null when the list has none (a set-up fault).
    br::SpritePtr GetColorTypeSprite(ColorType colorType) const;
};
