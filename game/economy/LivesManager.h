#pragma once
// Lives: at most 5; a failed level costs one; they come back one every timeToRegainLife seconds,
// also while the game is closed or in the background (the time that passed is turned into lives
// on start and on resume).
#include <functional>
#include <string>

#include "engine/core/WallClock.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/core/ManagerInterfaces.h"
#include "game/core/Singleton.h"

class LivesManager : public Singleton<LivesManager>, public LivesKeeper {
public:
    static constexpr int kMaxLives = 5;

    int32_t playerLives = 5;
    float timeToRegainLife = 300.0f;  // scene-set
    float remainingTimeForNextLife = 0.0f;
    br::Ref<br::Text> reamingTimeText;    // scene-set: the countdown; its parent is the display shown while refilling
    br::Ref<br::Text> reamingTimeText_2;  // scene-set: a second countdown, written while its object is active
    std::vector<br::Ref<br::Image>> livesImages;  // scene-set: one icon per life
    br::SpritePtr activeLiveSprite, deactiveLiveSprite;
    br::Ref<br::PanelGroup> mainMenuCanvasGroup;  // scene-set; unset: the UI manager's menu panel's group
    bool isEnablePanel = false;
    br::TweenSequence openSequence;
    br::WallClock::TimePoint lastActiveTime{};
    bool hasLastActiveTime = false;

    void Awake() override;
    void OnApplicationQuit() override;  // saves; replaces the default quit handler
    void OnApplicationPause(bool paused) override;

    // The menu's play control: with a life left, shows the level and starts it; with none, the
    // no-more-lives notice.
    void PlayLevelButton();
    void PlayerFailed();
    void NoMoreLivesPanelActivate();
    void NoMoreLivesPanelDeactivate();
    void UpdateLivesUI();
    void Save() override { OnApplicationQuit(); }

    struct CatchUp {
        int lives;
        float missing;
    };
    // Turns `elapsed` seconds with `missing` seconds still to go into lives. Whatever the inputs
    // (a clock set back, a damaged store), the result is 0...5 lives, never more than `lives` plus
    // what the elapsed time and the time already served earn, and a missing time of 0...T.
    static CatchUp ApplyCatchUp(int lives, double elapsed, double missing, double timeToRegain);
    // The lives and missing time that the stored settings hold on creation, the time since the
    // last save turned into lives; `missingIfUnknown` when the store has no missing time.
    static CatchUp ReadStored(double timeToRegain, br::WallClock::TimePoint now, float missingIfUnknown);
    static std::string FormatTime(float seconds);

private:
    br::Routine RegainRoutine();
    void ShowTime(float seconds);
    void SetDisplayActive(bool active);
    void SetMenuAlpha(float popUpAlpha);
};
