#pragma once
// The booster shop pop-up: the booster's name ("TIME BOOST!"), picture, description and price,
// and a buy control that is deaf (and half faded) while the balance is below the price. Buying
// plays the cash sound, gives the button one more booster (which arms it) and takes the price.
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "game/core/Singleton.h"
#include "game/core/Types.h"

class BoosterUI;

class BoosterBuyPopUp : public Singleton<BoosterBuyPopUp> {
public:
    // Scene-set.
    br::Ref<br::GameObject> boosterBuyPopUpPanel;
    br::Ref<br::PanelGroup> boosterBuyPopUpCanvasGroup;
    br::Ref<br::GameObject> boosterBuyPopUp;
    float animationTime = 0.3f;
    br::Ref<br::Text> boosterNameText, boosterDescriptionText, costText;
    br::Ref<br::Image> boosterImage;
    br::Ref<br::Button> buyButton;
    br::Ref<br::Image> cashImage;

    br::Ref<BoosterUI> currentBoosterUI;
    Booster currentBooster;

    void OpenPanel(const Booster& booster, BoosterUI* boosterUI);
    void BuyBooster();
    void ClosePanel();
    void CalculateIsValid();

    bool isOpen() const { return open_; }

private:
    br::TweenSequence sequence_;
    bool open_ = false;
};
