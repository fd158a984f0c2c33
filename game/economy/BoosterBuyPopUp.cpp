/*
 * Sells one booster at a time on behalf of the BoosterUI button that opened it. OpenPanel
 * remembers that button and a copy of its booster, fills in the texts and picture and starts the
 * slide. BuyBooster hands the booster to the button and takes the price from MoneyManager, and
 * ClosePanel lets the button redraw itself. CalculateIsValid ties the buy control to the balance,
 * so it has to run after each change of booster or money made here.
 */
#include "game/economy/BoosterBuyPopUp.h"

#include <string>

#include "game/audio/SoundManager.h"
#include "game/core/PopUp.h"
#include "game/economy/BoosterUI.h"
#include "game/economy/MoneyManager.h"

BR_REGISTER_COMPONENT(BoosterBuyPopUp) {
    t.Field("boosterBuyPopUpPanel", &BoosterBuyPopUp::boosterBuyPopUpPanel)
        .Field("boosterBuyPopUpCanvasGroup", &BoosterBuyPopUp::boosterBuyPopUpCanvasGroup)
        .Field("boosterBuyPopUp", &BoosterBuyPopUp::boosterBuyPopUp)
        .Field("animationTime", &BoosterBuyPopUp::animationTime)
        .Field("boosterNameText", &BoosterBuyPopUp::boosterNameText)
        .Field("boosterDescriptionText", &BoosterBuyPopUp::boosterDescriptionText)
        .Field("costText", &BoosterBuyPopUp::costText)
        .Field("boosterImage", &BoosterBuyPopUp::boosterImage)
        .Field("buyButton", &BoosterBuyPopUp::buyButton)
        .Field("cashImage", &BoosterBuyPopUp::cashImage)
        .Method("BuyBooster", &BoosterBuyPopUp::BuyBooster)
        .Method("ClosePanel", &BoosterBuyPopUp::ClosePanel);
}

namespace {
void Play(SoundType type) {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(type);
}
}  // namespace

void BoosterBuyPopUp::OpenPanel(const Booster& booster, BoosterUI* boosterUI) {
    currentBoosterUI = boosterUI;
    currentBooster = booster;
    Play(SoundType::Click);
    if (boosterNameText) boosterNameText->SetText(br::EnumName(booster.boosterType) + " BOOST!");
    if (boosterDescriptionText) boosterDescriptionText->SetText(booster.description);
    if (costText) costText->SetText(std::to_string(booster.cost));
    if (boosterImage) boosterImage->SetSprite(booster.boosterSprite);
    // A slide still running from an earlier open or close would go on moving the same window, so
    // it is ended first.
    sequence_.Kill();
    sequence_ = PopUp::Open(boosterBuyPopUpPanel.Get(), boosterBuyPopUpCanvasGroup.Get(),
                            boosterBuyPopUp ? boosterBuyPopUp->transform() : nullptr, PopUp::kFromAbove, animationTime,
                            this);
    CalculateIsValid();
    // Opening again while open refreshes the contents but is not reported twice.
    if (!open_) PopUp::Report("BoosterBuyPopUp", true);
    open_ = true;
}

void BoosterBuyPopUp::CalculateIsValid() {
    MoneyManager* money = MoneyManager::Instance();
    // A balance equal to the price is enough: at a price of 100, 100 enables the button and 99
    // leaves it disabled at alpha 0.5. Without a MoneyManager nothing is affordable.
    const bool affordable = money && money->CurrentMoney() >= currentBooster.cost;
    const float a = affordable ? 1.0f : 0.5f;
    if (buyButton) {
        buyButton->SetInteractable(affordable);
        // Only the alpha changes here, so the button keeps its own tint; the price and cash
        // picture below are set to white.
        if (auto* g = buyButton->targetGraphic()) g->SetColor(br::Color(g->color().r, g->color().g, g->color().b, a));
    }
    if (costText) costText->SetColor(br::Color(1, 1, 1, a));
    if (cashImage) cashImage->SetColor(br::Color(1, 1, 1, a));
}

void BoosterBuyPopUp::BuyBooster() {
    if (!open_ || !buyButton || !buyButton->IsInteractable()) return;
    MoneyManager* money = MoneyManager::Instance();
    // The button's state dates from the last CalculateIsValid, so the balance is read afresh
    // before any money is taken.
    if (!money || money->CurrentMoney() < currentBooster.cost) return;  // never below zero
    Play(SoundType::Cash);
    br::Transform* node = buyButton->transform();
    br::Tween::Sequence()
        .Append(br::Tween::Scale(node, 1.25f, 0.2f))
        .Append(br::Tween::Scale(node, 1.0f, 0.2f))
        .SetLink(this);
    if (currentBoosterUI) currentBoosterUI->BuyBooster();
    money->SetCurrentMoney(money->CurrentMoney() - currentBooster.cost);
    // The rest may no longer cover a second purchase: 150 less a price of 100 leaves 50, which
    // disables the button.
    CalculateIsValid();
}

void BoosterBuyPopUp::ClosePanel() {
    if (!open_) return;
    // The button redraws from the stored count and the armed list, which a purchase may have
    // changed while the pop-up was open.
    if (currentBoosterUI) currentBoosterUI->ShowSteps();
    Play(SoundType::Click);
    sequence_.Kill();
    sequence_ = PopUp::Close(boosterBuyPopUpPanel.Get(), boosterBuyPopUpCanvasGroup.Get(),
                             boosterBuyPopUp ? boosterBuyPopUp->transform() : nullptr, animationTime, this);
    open_ = false;
    PopUp::Report("BoosterBuyPopUp", false);
}
