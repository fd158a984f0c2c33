#pragma once
// The in-game top panel: one counter per level target (its colour's icon and the cubes still
// needed), and below them the boosters armed for this level. The level's target logic asks it
// where a colour's counter stands (where a flying icon goes) and tells it when a counter goes
// down or up.
//
// Opening fills the counters from the current level and slides the panel in from above while it
// fades in, then pops its counters (up to four) in one after another. The panel opens when the in-game
// panel is shown (InGamePanelOpener on that panel) and is offered to the scene's controls too.
//
//   Transform* counter = InGamePanel::Instance()->GetItemTransform(ColorType::RED);
//   InGamePanel::Instance()->DecreaseCube(ColorType::RED);   // an icon reached the red counter
#include <vector>

#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/core/Singleton.h"
#include "game/core/Types.h"
#include "game/hud/ItemUI.h"

class Level;

class InGamePanel : public Singleton<InGamePanel> {
public:
    static constexpr float kOffscreen = 1000.0f;  // how far above (opening) or below (closing) it slides
    static constexpr float kBoosterSlotHeight = 120.0f;
    static constexpr float kBoosterBoxWidth = 100.0f;

    // Scene-set.
    br::Ref<br::GameObject> inGameTopPanel;
    br::Ref<br::PanelGroup> inGameTopPanelCanvasGroup;
    float animationTime = 0.3f;
    float itemAnimationTime = 0.15f;
    std::vector<br::Ref<ItemUI>> targetItems;  // in screen order; at least three
    br::Ref<br::RectTransform> activeBoosterPanel;
    std::vector<br::Ref<br::Image>> boosterImages;  // at least two slots
    // Above 0: the counters in use are centred in a row this far apart (a level with one target
    // shows it in the middle); 0 leaves them where the scene put them.
    float counterSpacing = 0.0f;

    br::Ref<Level> currentLevel;  // taken from the level manager when the panel opens

    void OpenPanel();
    void ClosePanel();
    void DecreaseCube(ColorType colorType);
    void IncreaseCube(ColorType colorType);
    // The node of the first counter of that colour, or null (a set-up fault).
    br::Transform* GetItemTransform(ColorType colorType) const;

    // Fills the counters from a list of targets: counter i shows target i, the rest go inactive.
    void ShowTargets(const std::vector<TargetItem>& targets);
    // Shows the booster box for these armed boosters' icons (none: the box stays hidden).
    void ShowBoosters(const std::vector<br::SpritePtr>& boosterSprites);

    ItemUI* FindItem(ColorType colorType) const;

private:
    br::TweenSequence panelSequence_;
};

// Opens the in-game panel's counters whenever the panel it sits on is shown.
class InGamePanelOpener : public br::Component {
public:
    void OnEnable() override;
};
