/*
 * Passes a press on the pop-up's close control to the lives manager, which holds the open flag and
 * does the closing.
 */
#include "game/economy/NoMoreLivesPanel.h"

#include "game/economy/LivesManager.h"

BR_REGISTER_COMPONENT(NoMoreLivesPanel) {
    t.Field("noMoreLivesPanel", &NoMoreLivesPanel::noMoreLivesPanel)
        .Field("noMorePanelCanvasGroup", &NoMoreLivesPanel::noMorePanelCanvasGroup)
        .Field("noMoreLivesPopUp", &NoMoreLivesPanel::noMoreLivesPopUp)
        .Field("countdownText", &NoMoreLivesPanel::countdownText)
        .Field("animationTime", &NoMoreLivesPanel::animationTime)
        .Method("CloseButton", &NoMoreLivesPanel::CloseButton);
}

void NoMoreLivesPanel::CloseButton() {
    // With isEnablePanel false a press does nothing, so the closing is not started without an open
    // pop-up.
    if (LivesManager* lives = LivesManager::Instance())
        if (lives->isEnablePanel) lives->NoMoreLivesPanelDeactivate();
}
