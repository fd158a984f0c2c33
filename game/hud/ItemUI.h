#pragma once
// One target counter of the HUD: the colour's icon, the number of cubes still needed, and a done
// mark that replaces the number once it reaches 0. A delivered cube counts it down with a short
// bounce (one at a time: deliveries during a bounce only change the number); a cube lost again
// counts it up.
//
// A counter that had reached 0 and goes back above it shows its number again (the done mark
// goes), so the player sees that the target needs cubes once more.
//
//   // given: ItemUI* item
//   #include "game/hud/CubeTypeAndSprite.h"
//   item->Init(CubeTypeAndSprite::Instance()->GetColorTypeSprite(ColorType::RED), 12, ColorType::RED);
//   item->DecreaseCount();   // 11, with a bounce
#include <cstdint>

#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Types.h"

class ItemUI : public br::Component {
public:
    static constexpr float kBounceScale = 1.5f;
    static constexpr float kBounceHalf = 0.25f;  // up, then down again: 0.5 s in all

    ColorType colorType = ColorType::MULTI;  // set by Init
    br::Ref<br::Image> image;                // scene-set: shows the colour's icon
    br::Ref<br::Text> countText;             // scene-set: the remaining count
    int32_t startCount = 0;                  // the remaining count shown; never below 0
    bool animationFlag = false;              // true while the bounce runs
    br::Ref<br::Image> doneImage;            // scene-set: the done mark

    void Init(br::SpritePtr sprite, int32_t count, ColorType type);
    void DecreaseCount();
    void IncreaseCount();

    // Whether the done mark shows in place of the number.
    bool showsDone() const;

private:
    void ShowDone(bool done);
    br::TweenSequence bounce_;
};
