/*
 * Keeps the four top-level panels exclusive: a switch hides them all, activates the one asked for
 * and emits its name as an event. Start brings up the menu, Success and Fail the end panels.
 * Restart and next level are only passed on to GameManager, with no panel switch here.
 */
#include "game/core/UIManager.h"

#include "engine/services/Analytics.h"
#include "game/core/GameManager.h"

BR_REGISTER_COMPONENT(UIManager) {
    t.Field("menuPanel", &UIManager::menuPanel)
        .Field("gamePanel", &UIManager::gamePanel)
        .Field("successPanel", &UIManager::successPanel)
        .Field("failPanel", &UIManager::failPanel)
        .Method("StartGameButton", &UIManager::StartGameButton)
        .Method("RestartLevelButton", &UIManager::RestartLevelButton)
        .Method("NextLevelButton", &UIManager::NextLevelButton);
}

void UIManager::Start() { Show(menuPanel, "menu"); }

void UIManager::Show(br::Ref<br::GameObject>& panel, const char* name) {
    HideAllPanel();
    // An unset panel is skipped but its name is still emitted, with the other panels already
    // hidden.
    if (panel) panel->SetActive(true);
    br::GameEvents::Emit({{"panel", name}});
}

void UIManager::StartGameButton() {
    if (GameManager* gm = GameManager::Instance()) gm->StartGame();
    Show(gamePanel, "game");
}

void UIManager::RestartLevelButton() {
    if (GameManager* gm = GameManager::Instance()) gm->RestartLevel();
}

void UIManager::NextLevelButton() {
    if (GameManager* gm = GameManager::Instance()) gm->NextLevel();
}

void UIManager::Success() {
    // A repeated call while the panel is up must not emit the event again.
    if (successPanel && successPanel->activeSelf()) return;
    Show(successPanel, "success");
}

void UIManager::Fail() {
    if (failPanel && failPanel->activeSelf()) return;
    Show(failPanel, "fail");
}

void UIManager::HideAllPanel() {
    for (auto* p : {&menuPanel, &gamePanel, &failPanel, &successPanel})
        if (*p) (*p)->SetActive(false);
}
