#pragma once
// The level panel (game/menus/LevelPanel) as the lives see it: the menu's play control opens it
// when a life is left. LevelPanel implements it and provides it through `Service`
// (game/core/Services.h), so game/economy includes nothing from game/menus.
//
//   #include "game/core/Services.h"
//   if (LevelPanelOpener* panel = Service<LevelPanelOpener>::Instance()) panel->OpenPanel();

class LevelPanelOpener {
public:
    virtual void OpenPanel() = 0;

protected:
    ~LevelPanelOpener() = default;
};
