#pragma once
// The level pop-up of the main menu: the level number, a mark for hard and extreme levels and the
// level's targets, before play. It rises from below while the main menu fades out opposite it;
// after the fade and slide the target counters pop in one after another. Its start control
// begins play; its close control goes back to the menu (the level's items hide again and the
// boosters armed for it are dropped).
//
//   LevelPanel::Instance()->OpenPanel();   // the play control, with a life left
#include <vector>

#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/core/Singleton.h"
#include "game/economy/LevelPanelOpener.h"
#include "game/hud/ItemUI.h"

class Level;

class LevelPanel : public Singleton<LevelPanel>, public LevelPanelOpener {
public:
    // Scene-set.
    br::Ref<br::PanelGroup> mainMenuCanvasGroup;  // unset: the UI manager's menu panel's group
    br::Ref<br::GameObject> levelPanel;
    br::Ref<br::PanelGroup> levelCanvasGroup;
    br::Ref<br::GameObject> levelPopUp;
    br::Ref<br::Text> levelText;
    float animationTime = 0.3f;
    float itemAnimationTime = 0.15f;
    std::vector<br::Ref<ItemUI>> targetItems;  // at least as many as a level has targets
    br::Ref<br::GameObject> hardIconTransform;
    br::Ref<br::GameObject> extremeIconTransform;
    // Above 0: the counters in use are centred in their row this far apart.
    float counterSpacing = 0.0f;

    br::Ref<Level> currentLevel;  // taken at the first opening, then kept
    int32_t currentLevelIndex = 0;

    void OpenPanel() override;
    void ClosePanel();
    // The start control: the pop-up goes at once and play begins.
    void StartButton();
    // The close control: back to the menu; the level's items hide, armed boosters are dropped.
    void CloseButton();

    bool isOpen() const { return open_; }
    // True once the opening (fade, slide and counters) has finished.
    bool isShown() const { return open_ && !sequence_.IsActive(); }

private:
    void SetMenuAlpha(float levelAlpha);
    br::TweenSequence sequence_;
    bool open_ = false;
};
