#pragma once
// Lives: at most 5; a failed level costs one; they come back one every timeToRegainLife seconds,
// also while the game is closed or in the background (the time that passed is turned into lives
// on start and on resume).
#include <functional>
#include <string>

#include "engine/core/WallClock.h"
#include "game/core/Singleton.h"

class LivesManager : public Singleton<LivesManager> {
public:
    static constexpr int kMaxLives = 5;

    int32_t playerLives = 5;
    float timeToRegainLife = 300.0f;  // scene-set
    float remainingTimeForNextLife = 0.0f;
    br::Ref<br::GameObject> countdownDisplay;  // scene-set: shown while lives refill
    bool isEnablePanel = false;
    br::WallClock::TimePoint lastActiveTime{};
    bool hasLastActiveTime = false;

    // Where the countdown text goes and how the life icons are redrawn (the HUD sets these).
    std::function<void(const std::string&)> showCountdown;
    std::function<void(int lives)> showLives;

    void Awake() override;
    void OnApplicationQuit() override;  // saves; replaces the default quit handler
    void OnApplicationPause(bool paused) override;

    void PlayerFailed();
    void UpdateLivesUI();
    void Save() { OnApplicationQuit(); }

    struct CatchUp {
        int lives;
        float missing;
    };
    // Turns `elapsed` seconds with `missing` seconds still to go into lives.
    static CatchUp ApplyCatchUp(int lives, float elapsed, float missing, float timeToRegain);
    static std::string FormatTime(float seconds);

private:
    br::Routine RegainRoutine();
    void ShowTime(float seconds);
};
