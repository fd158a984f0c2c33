#pragma once
// Switches between the four top-level panels; its button handlers are the entry points of the
// game state machine.
#include "game/core/Singleton.h"

class UIManager : public Singleton<UIManager> {
public:
    br::Ref<br::GameObject> menuPanel;
    br::Ref<br::GameObject> gamePanel;
    br::Ref<br::GameObject> successPanel;
    br::Ref<br::GameObject> failPanel;

    void Start() override;

    void StartGameButton();
    void RestartLevelButton();
    void NextLevelButton();
    void Success();
    void Fail();
    void HideAllPanel();

private:
    void Show(br::Ref<br::GameObject>& panel, const char* name);
};
