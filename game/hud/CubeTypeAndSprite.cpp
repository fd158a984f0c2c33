/*
 * Finds the icon of a colour by scanning the lists in order, where the first match wins.
 */
#include "game/hud/CubeTypeAndSprite.h"

#include "game/rendering/ColourSymbols.h"

BR_REGISTER_COMPONENT(CubeTypeAndSprite) {
    t.Field("colorTypeAndSprites", &CubeTypeAndSprite::colorTypeAndSprites);
    t.Field("colorTypeAndSymbolSprites", &CubeTypeAndSprite::colorTypeAndSymbolSprites);
}

br::SpritePtr CubeTypeAndSprite::GetColorTypeSprite(ColorType colorType) const {
    if (ColourSymbols::Enabled())
        for (const ColorTypeSprite& e : colorTypeAndSymbolSprites)
            if (e.colorType == colorType) return e.sprite;
    // Reached with the setting off, or when the symbol list has no entry for this colour.
    for (const ColorTypeSprite& e : colorTypeAndSprites)
        if (e.colorType == colorType) return e.sprite;
    return nullptr;
}
