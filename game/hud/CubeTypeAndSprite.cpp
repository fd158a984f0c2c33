#include "game/hud/CubeTypeAndSprite.h"

BR_REGISTER_COMPONENT(CubeTypeAndSprite) { t.Field("colorTypeAndSprites", &CubeTypeAndSprite::colorTypeAndSprites); }

br::SpritePtr CubeTypeAndSprite::GetColorTypeSprite(ColorType colorType) const {
    for (const ColorTypeSprite& e : colorTypeAndSprites)
        if (e.colorType == colorType) return e.sprite;
    return nullptr;
}
