/*
 * Shows the level pop-up before play and fades the main menu against it. OpenPanel fills the
 * texts, marks and target counters from the level, then adds the counters' growth to the end of
 * the pop-up's animation. StartButton hides the panel at once, while CloseButton goes through the
 * animated ClosePanel and then has the level manager close the level. The flag open_ makes both
 * controls work once per opening and keeps opened and closed reports in pairs; sequence_ holds the
 * current animation, killed before the next one starts.
 */
#include "game/menus/LevelPanel.h"

#include <algorithm>
#include <string>

#include "engine/ui/RectTransform.h"
#include "game/audio/SoundManager.h"
#include "game/core/PopUp.h"
#include "game/core/Services.h"
#include "game/core/UIManager.h"
#include "game/economy/BoosterUI.h"
#include "game/hud/CubeTypeAndSprite.h"
#include "game/levels/Level.h"
#include "game/levels/LevelManager.h"

BR_PROVIDE_SERVICE(LevelPanelOpener, LevelPanel);

BR_REGISTER_COMPONENT(LevelPanel) {
    t.Field("mainMenuCanvasGroup", &LevelPanel::mainMenuCanvasGroup)
        .Field("levelPanel", &LevelPanel::levelPanel)
        .Field("levelCanvasGroup", &LevelPanel::levelCanvasGroup)
        .Field("levelPopUp", &LevelPanel::levelPopUp)
        .Field("levelText", &LevelPanel::levelText)
        .Field("animationTime", &LevelPanel::animationTime)
        .Field("itemAnimationTime", &LevelPanel::itemAnimationTime)
        .Field("targetItems", &LevelPanel::targetItems)
        .Field("hardIconTransform", &LevelPanel::hardIconTransform)
        .Field("extremeIconTransform", &LevelPanel::extremeIconTransform)
        .Field("counterSpacing", &LevelPanel::counterSpacing)
        .Method("OpenPanel", &LevelPanel::OpenPanel)
        .Method("ClosePanel", &LevelPanel::ClosePanel)
        .Method("StartButton", &LevelPanel::StartButton)
        .Method("CloseButton", &LevelPanel::CloseButton);
}

namespace {
void Click() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(SoundType::Click);
}
// Takes the field by reference so that a group found through the UI manager is stored there, and
// later alpha steps skip the search. It can still return null, which the caller tests.
br::PanelGroup* MenuGroup(br::Ref<br::PanelGroup>& field) {
    if (!field)
        if (UIManager* ui = UIManager::Instance())
            if (ui->menuPanel) field = ui->menuPanel->GetComponent<br::PanelGroup>();
    return field.Get();
}
}  // namespace

void LevelPanel::SetMenuAlpha(float levelAlpha) {
    // A pop-up alpha of 0.3 leaves the menu at 0.7; the clamp keeps the menu within 0 to 1 even if
    // the animation hands over a value outside that range.
    if (br::PanelGroup* menu = MenuGroup(mainMenuCanvasGroup)) menu->SetAlpha(1.0f - std::clamp(levelAlpha, 0.0f, 1.0f));
}

void LevelPanel::OpenPanel() {
    Click();
    // Level and index are taken together. While no level has been found, each opening tries again;
    // with no level manager either, the index keeps its present value.
    if (!currentLevel) {
        if (LevelManager* lm = LevelManager::Instance()) {
            currentLevel = lm->currentLevel;
            currentLevelIndex = lm->levelIndex;
        }
    }
    if (levelText) levelText->SetText(std::to_string(currentLevelIndex + 1));
    // Both marks go off first, so at most one shows; a missing level counts as normal and shows
    // neither.
    if (hardIconTransform) hardIconTransform->SetActive(false);
    if (extremeIconTransform) extremeIconTransform->SetActive(false);
    const LevelType type = currentLevel ? currentLevel->levelType : LevelType::NORMAL;
    if (type == LevelType::EXTREME && extremeIconTransform) extremeIconTransform->SetActive(true);
    if (type == LevelType::HARD && hardIconTransform) hardIconTransform->SetActive(true);

    for (auto& item : targetItems)
        if (item) item->gameObject()->SetActive(false);
    CubeTypeAndSprite* sprites = CubeTypeAndSprite::Instance();
    // The empty list stands in for a missing level's targets, so the code below needs no null
    // test. It must live as long as the reference to it.
    const std::vector<TargetItem> none;
    const auto& targets = currentLevel ? currentLevel->targetItems : none;
    // Targets beyond the number of counters are not shown, and counters beyond the number of
    // targets stay off.
    const size_t used = std::min(targets.size(), targetItems.size());
    for (size_t i = 0; i < used; ++i) {
        if (!targetItems[i]) continue;
        targetItems[i]->gameObject()->SetActive(true);
        targetItems[i]->Init(sprites ? sprites->GetColorTypeSprite(targets[i].colorType) : nullptr, targets[i].count,
                             targets[i].colorType);
        if (counterSpacing > 0.0f)
            if (auto* rt = targetItems[i]->GetComponent<br::RectTransform>()) {
                // Places counter i around the row's middle: three counters 100 apart land at -100,
                // 0 and 100, two at -50 and 50. The subtraction used - 1 cannot wrap, because the
                // loop body runs only when used is at least 1.
                const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(used - 1)) * counterSpacing;
                rt->SetAnchoredPosition({x, rt->anchoredPosition().y});
            }
    }
    for (auto& item : targetItems)
        if (item) item->transform()->SetLocalScale(glm::vec3(0.0f));

    sequence_.Kill();
    PopUp::Options options;
    options.onAlpha = [this](float a) { SetMenuAlpha(a); };
    auto seq = PopUp::Open(levelPanel.Get(), levelCanvasGroup.Get(), levelPopUp ? levelPopUp->transform() : nullptr,
                           PopUp::kFromBelow, animationTime, this, options);
    // Every slot takes its time, even one that is switched off or empty: five slots at 0.15 s add
    // 0.75 s although only three may be in use. isShown() turns true only after that.
    for (auto& item : targetItems) {
        if (item) seq.Append(br::Tween::Scale(item->transform(), 1.0f, itemAnimationTime).SetEase(br::Ease::OutBack));
        else seq.AppendInterval(itemAnimationTime);
    }
    sequence_ = seq;
    // Opening again while open refreshes the content and restarts the animation, but is not
    // reported twice.
    if (!open_) PopUp::Report("LevelPanel", true);
    open_ = true;
}

// Unlike the two controls below, this has no open_ guard: on a closed panel it still clicks and
// runs the closing animation, only without a report.
void LevelPanel::ClosePanel() {
    Click();
    sequence_.Kill();
    PopUp::Options options;
    options.onAlpha = [this](float a) { SetMenuAlpha(a); };
    sequence_ = PopUp::Close(levelPanel.Get(), levelCanvasGroup.Get(), levelPopUp ? levelPopUp->transform() : nullptr,
                             animationTime, this, options);
    if (open_) PopUp::Report("LevelPanel", false);
    open_ = false;
}

void LevelPanel::StartButton() {
    if (!open_) return;
    Click();
    // A press may come during the opening; its animation has to stop before the panel is hidden,
    // or it would go on driving the panel and the menu's alpha.
    sequence_.Kill();
    if (levelPanel) levelPanel->SetActive(false);
    open_ = false;
    PopUp::Report("LevelPanel", false);
    if (UIManager* ui = UIManager::Instance()) ui->StartGameButton();
}

void LevelPanel::CloseButton() {
    if (!open_) return;
    ClosePanel();
    if (LevelManager* lm = LevelManager::Instance()) lm->CloseLevel();
    // The level manager dropped its armed boosters: the buttons show that.
    for (BoosterUI* b : scene()->FindObjectsOfType<BoosterUI>()) b->ShowSteps();
}
