/*
 * Draws one booster button and turns presses into arming, disarming or a visit to the shop.
 * ShowSteps rebuilds the whole look from the current level, the stored count and the level
 * manager's armed list, and runs when the button is enabled and when the shop closes.
 * PressedBooster changes the armed list and only the marks affected. The shop calls back into
 * BuyBooster, which stores the new count and then acts as a press.
 */
#include "game/economy/BoosterUI.h"

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/storage/Settings.h"
#include "game/economy/BoosterBuyPopUp.h"
#include "game/levels/LevelManager.h"

BR_REGISTER_COMPONENT(BoosterUI) {
    t.Field("booster", &BoosterUI::booster)
        .Field("boosterImage", &BoosterUI::boosterImage)
        .Field("boosterCountText", &BoosterUI::boosterCountText)
        .Field("lockLevelText", &BoosterUI::lockLevelText)
        .Field("enabledImage", &BoosterUI::enabledImage)
        .Field("plusImage", &BoosterUI::plusImage)
        .Field("lockImage", &BoosterUI::lockImage)
        .Field("countImage", &BoosterUI::countImage)
        .Method("PressedBooster", &BoosterUI::PressedBooster);
}

namespace {
template <class T>
void SetOn(br::Ref<T>& ref, bool on) {
    if (ref) ref->gameObject()->SetActive(on);
}
}  // namespace

void BoosterUI::OnEnable() { ShowSteps(); }

bool BoosterUI::ArmedInLevelManager() const {
    LevelManager* lm = LevelManager::Instance();
    if (!lm) return false;
    // Boosters match only when their whole records are equal, so a copy in the list that differs
    // even in price or description does not count as this one.
    for (const Booster& b : lm->currentBoosters)
        if (b == booster) return true;
    return false;
}

void BoosterUI::ShowSteps() {
    LevelManager* lm = LevelManager::Instance();
    // levelIndex counts from 0 and firstShowLevel from 1: at index 4 the player is on level 5,
    // which unlocks a booster whose first level is 5. Without a level manager the level is taken
    // as 1.
    const int levelNumber = (lm ? lm->levelIndex : 0) + 1;
    SetOn(lockImage, false);
    SetOn(lockLevelText, false);
    SetOn(boosterImage, false);
    SetOn(countImage, false);
    if (levelNumber < booster.firstShowLevel) {
        isLock = true;
        SetOn(lockImage, true);
        SetOn(lockLevelText, true);
        if (lockLevelText) lockLevelText->SetText("Lv." + std::to_string(booster.firstShowLevel));
    } else {
        isLock = false;
        SetOn(boosterImage, true);
        SetOn(countImage, true);
        // ShowSteps can run again before the last pulse has ended, and two pulses would both drive
        // the node's scale.
        pulse_.Kill();
        br::Transform* node = transform();
        pulse_ = br::Tween::Sequence()
                     .AppendInterval(0.5f)
                     .Append(br::Tween::Scale(node, 1.15f, 0.25f).SetEase(br::Ease::InOutSine))
                     .Append(br::Tween::Scale(node, 1.0f, 0.25f).SetEase(br::Ease::InOutSine))
                     .SetLink(this);
    }
    const std::string key = booster.StoreKey();
    // A booster seen for the first time starts with 3 owned, even while locked. Testing for the
    // key rather than the value keeps a stored 0 at 0.
    if (!br::Settings::HasKey(key)) br::Settings::SetInt(key, 3);
    boosterCount = br::Settings::GetInt(key, 3);
    if (boosterImage) boosterImage->SetSprite(booster.boosterSprite);
    SetOn(boosterCountText, false);
    SetOn(enabledImage, false);
    SetOn(plusImage, false);
    // The armed mark follows the level manager's list, so a booster is never armed twice.
    boosterEnabled = !isLock && ArmedInLevelManager();
    if (boosterEnabled) {
        SetOn(enabledImage, true);
    } else if (boosterCount <= 0) {
        SetOn(plusImage, true);
    } else {
        SetOn(boosterCountText, true);
        if (boosterCountText) boosterCountText->SetText(std::to_string(boosterCount));
    }
    // A locked booster is never armed, so the branches above have switched on its plus or its
    // count; both are taken off again here.
    if (isLock) {
        SetOn(plusImage, false);
        SetOn(boosterCountText, false);
        SetOn(countImage, false);
    }
}

void BoosterUI::PressedBooster() {
    if (isLock) return;
    LevelManager* lm = LevelManager::Instance();
    if (boosterEnabled) {
        boosterEnabled = false;
        SetOn(enabledImage, false);
        if (lm) lm->RemoveBooster(booster);
        // Disarming leaves the owned count as it was, so the button goes back to the number, or to
        // the plus when none are left.
        if (boosterCount > 0) {
            SetOn(boosterCountText, true);
            if (boosterCountText) boosterCountText->SetText(std::to_string(boosterCount));
        } else {
            SetOn(plusImage, true);
        }
    } else if (boosterCount <= 0) {
        // The button passes itself along so that the shop can call its BuyBooster and ShowSteps
        // later.
        if (BoosterBuyPopUp* shop = BoosterBuyPopUp::Instance()) shop->OpenPanel(booster, this);
    } else {
        SetOn(boosterCountText, false);
        SetOn(plusImage, false);
        SetOn(enabledImage, true);
        boosterEnabled = true;
        if (lm) lm->AddBooster(booster);
    }
}

void BoosterUI::BuyBooster() {
    // The count goes up before the press: an unarmed button with 0 owned now has 1, so the press
    // arms it instead of opening the shop again.
    boosterCount += 1;
    br::Settings::SetInt(booster.StoreKey(), boosterCount);
    PressedBooster();
}
