#pragma once
// One booster button of the main menu. It is locked (lock mark and "Lv." with the first level)
// until the player reaches the booster's first level; then it shows how many are owned, and a
// press arms one for the next level (the armed mark) or disarms it again. With none owned it
// shows a plus, and a press opens the booster shop pop-up.
//
// The armed state always follows the level manager's armed list: a booster bought (and so armed)
// in the shop stays armed when the shop closes, and a press then disarms it; one armed booster is
// used once.
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/core/Types.h"

class BoosterUI : public br::Component {
public:
    // Scene-set.
    Booster booster;
    br::Ref<br::Image> boosterImage;
    br::Ref<br::Text> boosterCountText;
    br::Ref<br::Text> lockLevelText;
    br::Ref<br::Image> enabledImage;
    br::Ref<br::Image> plusImage;
    br::Ref<br::Image> lockImage;
    br::Ref<br::Image> countImage;

    bool boosterEnabled = false;
    int32_t boosterCount = 0;
    bool isLock = false;

    void OnEnable() override;
    // Shows the button's state: locked, or the count / plus / armed mark.
    void ShowSteps();
    void PressedBooster();
    // After a purchase in the shop: one more owned, then a press.
    void BuyBooster();

private:
    bool ArmedInLevelManager() const;
    br::TweenSequence pulse_;
};
