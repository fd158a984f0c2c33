/*
 * Drives the in-game top panel from the level in play. Opening resets the panel and its counters
 * to their hidden start state, fills them through ShowTargets and ShowBoosters, and only then
 * builds one tween sequence that slides, fades and pops. Closing runs a second sequence that ends
 * by deactivating the panel. Both share panelSequence_, so each kills the previous run before it
 * starts its own. Between the two, deliveries reach a counter by colour through FindItem.
 */
#include "game/hud/InGamePanel.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "game/audio/SoundManager.h"
#include "game/core/Services.h"
#include "game/hud/CubeTypeAndSprite.h"
#include "game/hud/LevelInPlay.h"

BR_REGISTER_COMPONENT(InGamePanel) {
    t.Field("inGameTopPanel", &InGamePanel::inGameTopPanel)
        .Field("inGameTopPanelCanvasGroup", &InGamePanel::inGameTopPanelCanvasGroup)
        .Field("animationTime", &InGamePanel::animationTime)
        .Field("itemAnimationTime", &InGamePanel::itemAnimationTime)
        .Field("targetItems", &InGamePanel::targetItems)
        .Field("activeBoosterPanel", &InGamePanel::activeBoosterPanel)
        .Field("boosterImages", &InGamePanel::boosterImages)
        .Field("counterSpacing", &InGamePanel::counterSpacing)
        .Method("OpenPanel", &InGamePanel::OpenPanel)
        .Method("ClosePanel", &InGamePanel::ClosePanel);
}

BR_REGISTER_COMPONENT(InGamePanelOpener) {}

namespace {

// The icons of the boosters the level manager holds armed, in arming order.
std::vector<br::SpritePtr> ArmedBoosterSprites(const LevelInPlay& levelManager) {
    std::vector<br::SpritePtr> out;
    for (const auto& booster : levelManager.ArmedBoosters()) out.push_back(booster.boosterSprite);
    return out;
}

}  // namespace

// The click sounds even when no panel is set, since that test comes after it.
void InGamePanel::OpenPanel() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(SoundType::Click);
    if (!inGameTopPanel) return;
    // Activated first, then made transparent and put above its resting place, so that the tweens
    // start from a known state even if an earlier close was cut short.
    inGameTopPanel->SetActive(true);
    if (inGameTopPanelCanvasGroup) inGameTopPanelCanvasGroup->SetAlpha(0.0f);
    inGameTopPanel->transform()->SetLocalPosition({0.0f, kOffscreen, 0.0f});

    for (auto& item : targetItems) {
        if (!item) continue;
        // Scale 0 is what the pop grows from. ShowTargets below changes only which counters are
        // active and leaves this scale alone.
        item->transform()->SetLocalScale(glm::vec3(0.0f));
        item->gameObject()->SetActive(false);
    }

    LevelInPlay* levelManager = Service<LevelInPlay>::Instance();
    currentLevel = levelManager ? levelManager->CurrentLevel() : br::Ref<Level>{};
    // CurrentTargets may be asked for only while a level is set. Without one, the counters stay
    // inactive from the loop above.
    if (currentLevel) ShowTargets(levelManager->CurrentTargets());
    ShowBoosters(levelManager ? ArmedBoosterSprites(*levelManager) : std::vector<br::SpritePtr>{});

    // A closing run left alive would keep pulling the panel down and fading it, and would
    // deactivate it at its end.
    panelSequence_.Kill();
    auto seq = br::Tween::Sequence();
    if (br::PanelGroup* group = inGameTopPanelCanvasGroup.Get()) {
        seq.Append(br::Tween::To([group] { return group->alpha(); }, [group](float a) { group->SetAlpha(a); }, 1.0f,
                                 animationTime, group));
        // Join runs the slide alongside the fade; appended, it would wait until the fade is over.
        // Without a group the slide is the first step itself.
        seq.Join(br::Tween::LocalMove(inGameTopPanel->transform(), glm::vec3(0.0f), animationTime)
                     .SetEase(br::Ease::OutBack));
    } else {
        seq.Append(br::Tween::LocalMove(inGameTopPanel->transform(), glm::vec3(0.0f), animationTime)
                       .SetEase(br::Ease::OutBack));
    }
    // Every counter pops, whether or not it holds a target: an inactive one stays unseen.
    const int popped = static_cast<int>(targetItems.size());
    // Appended steps run one after another. With the default times the slide ends at 0.3 s, so the
    // fourth counter grows from 0.75 s to 0.9 s.
    for (int i = 0; i < popped; ++i) {
        if (!targetItems[i]) {
            // An unset slot still takes its turn, so the later counters keep their timing.
            seq.AppendInterval(itemAnimationTime);
            continue;
        }
        seq.Append(br::Tween::Scale(targetItems[i]->transform(), 1.0f, itemAnimationTime).SetEase(br::Ease::OutBack));
    }
    panelSequence_ = seq.SetLink(this);
}

// Targets beyond the number of counters are not shown, and an unset slot swallows the target of
// its index.
void InGamePanel::ShowTargets(const std::vector<TargetItem>& targets) {
    CubeTypeAndSprite* sprites = CubeTypeAndSprite::Instance();
    for (size_t i = 0; i < targetItems.size(); ++i) {
        if (!targetItems[i]) continue;
        const bool used = i < targets.size();
        targetItems[i]->gameObject()->SetActive(used);
        if (!used) continue;
        const TargetItem& target = targets[i];
        targetItems[i]->Init(sprites ? sprites->GetColorTypeSprite(target.colorType) : nullptr, target.count,
                             target.colorType);
        if (counterSpacing > 0.0f)
            if (auto* rt = targetItems[i]->GetComponent<br::RectTransform>()) {
                // This count hides the bool of the same name above. Unset slots within the range
                // are counted too, so they leave a gap in the row.
                const size_t used = std::min(targets.size(), targetItems.size());
                // Centres the row on x = 0. With three targets and a spacing of 100, the counters
                // stand at -100, 0 and 100; a single target gets 0.
                const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(used - 1)) * counterSpacing;
                rt->SetAnchoredPosition({x, rt->anchoredPosition().y});
            }
    }
}

void InGamePanel::ShowBoosters(const std::vector<br::SpritePtr>& boosterSprites) {
    // Everything is hidden first, so icons left from an earlier level can't remain when fewer
    // boosters are armed now.
    if (activeBoosterPanel) activeBoosterPanel->gameObject()->SetActive(false);
    for (auto& img : boosterImages)
        if (img) img->gameObject()->SetActive(false);
    // At most two icons fit: three armed boosters show the first two.
    const size_t shown = std::min({boosterSprites.size(), boosterImages.size(), size_t{2}});
    if (shown == 0 || !activeBoosterPanel) return;
    activeBoosterPanel->gameObject()->SetActive(true);
    // The height follows the number shown: 120 for one booster, 240 for two.
    activeBoosterPanel->SetSize({kBoosterBoxWidth, kBoosterSlotHeight * static_cast<float>(shown)});
    for (size_t i = 0; i < shown; ++i) {
        if (!boosterImages[i]) continue;
        boosterImages[i]->gameObject()->SetActive(true);
        boosterImages[i]->SetSprite(boosterSprites[i]);
    }
}

void InGamePanel::ClosePanel() {
    if (!inGameTopPanel) return;
    // Stops an opening still in progress, which would otherwise move and fade the same panel in
    // the opposite direction.
    panelSequence_.Kill();
    auto seq = br::Tween::Sequence();
    // The target lies at -kOffscreen, so the panel leaves downwards although it came in from
    // above.
    br::Tweener slide =
        br::Tween::LocalMove(inGameTopPanel->transform(), {0.0f, -kOffscreen, 0.0f}, animationTime).SetEase(br::Ease::InBack);
    if (br::PanelGroup* group = inGameTopPanelCanvasGroup.Get()) {
        seq.Append(br::Tween::To([group] { return group->alpha(); }, [group](float a) { group->SetAlpha(a); }, 0.0f,
                                 animationTime, group));
        seq.Join(slide);
    } else {
        seq.Append(slide);
    }
    // The callback holds its own reference and tests it when the sequence ends, as the panel may
    // be gone by then.
    br::Ref<br::GameObject> panel = inGameTopPanel;
    panelSequence_ = seq.OnComplete([panel] {
                            if (panel) panel->SetActive(false);
                        })
                         .SetLink(this);
}

// The first match in list order wins, so if two targets had the same colour, every delivery would
// count on the first.
ItemUI* InGamePanel::FindItem(ColorType colorType) const {
    for (const auto& item : targetItems)
        if (item && item->colorType == colorType) return item.Get();
    return nullptr;
}

// A colour without a counter is ignored without notice.
void InGamePanel::DecreaseCube(ColorType colorType) {
    if (ItemUI* item = FindItem(colorType)) item->DecreaseCount();
}

void InGamePanel::IncreaseCube(ColorType colorType) {
    if (ItemUI* item = FindItem(colorType)) item->IncreaseCount();
}

br::Transform* InGamePanel::GetItemTransform(ColorType colorType) const {
    ItemUI* item = FindItem(colorType);
    return item ? item->transform() : nullptr;
}

// Runs each time the object is enabled, so showing the panel again refills the counters from the
// level then in play.
void InGamePanelOpener::OnEnable() {
    if (InGamePanel* panel = InGamePanel::Instance()) panel->OpenPanel();
}
