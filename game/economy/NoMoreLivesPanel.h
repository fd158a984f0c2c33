#pragma once
// The parts of the no-more-lives pop-up, which the lives manager opens when the play control is
// pressed with no life left and closes when a life comes back (or the player closes it). It
// shows the countdown to the next life.
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/core/Singleton.h"

class NoMoreLivesPanel : public Singleton<NoMoreLivesPanel> {
public:
    // Scene-set.
    br::Ref<br::GameObject> noMoreLivesPanel;         // the backdrop
    br::Ref<br::PanelGroup> noMorePanelCanvasGroup;  // the backdrop's alpha
    br::Ref<br::GameObject> noMoreLivesPopUp;         // the window that slides in
    br::Ref<br::Text> countdownText;                  // the time to the next life
    float animationTime = 0.3f;

    // The close control.
    void CloseButton();
};
