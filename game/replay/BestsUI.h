#pragma once
// The bests and the daily level where the player sees them, as small components for the scene:
//
// - BestText (on a text label): the personal best of the level about to be played, "Best: 00:42
//   left" with its stars, or nothing before the first win. Refreshed whenever it is shown.
// - NewBestText (on a text label): "New best!" on the success pop-up when the win just beat the
//   level's best (the first win included); hidden otherwise.
// - DailyButton: its "OpenDaily" (for a button's click) opens today's daily level.
// - GhostToggle (beside a toggle): the toggle shows and switches the ghost setting.
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Reflection.h"

namespace br {
class Text;
class Toggle;
}

class BestText : public br::Component {
public:
    void OnEnable() override { Refresh(); }
    void Start() override { Refresh(); }
    void Refresh();
};

class NewBestText : public br::Component {
public:
    void OnEnable() override { Refresh(); }
    void Update() override { Refresh(); }
    void Refresh();
};

class DailyButton : public br::Component {
public:
    void OpenDaily();
};

class GhostToggle : public br::Component {
public:
    br::Ref<br::Toggle> toggle;  // the toggle on this object when not set
    void Start() override;
};
