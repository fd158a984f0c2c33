#pragma once
// The game state machine of one level: starts play, ends it in success or failure, shows the end
// panel half a second later, raises the three game events, and leaves the level by reloading the
// game scene.
#include <functional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/Singleton.h"
#include "game/core/Types.h"

class SoundPlayer;

class GameManager : public Singleton<GameManager> {
public:
    enum class GameStatus : int32_t { MENU = 0, PLAY = 1, FAIL = 2, SUCCESS = 3 };

    GameStatus gameStatus = GameStatus::MENU;
    br::Event<> OnGameStart;
    br::Event<> OnGameSuccess;
    br::Event<> OnGameFail;
    std::vector<br::Ref<br::ParticleSystem>> confetti;  // played on success, in list order
    int32_t levelIndex = 0;
    SoundPlayer* soundManager = nullptr;

    void Awake() override;
    void Start() override;

    void StartGame();
    void Fail();
    void Success();
    void NextLevel();
    void RestartLevel();
    // Runs `action` once after `delay` seconds of game time; dies with this manager.
    void WaitAndRun(float delay, std::function<void()> action);

    static const char* StatusName(GameStatus s);
    // The developer shortcuts on the keyboard (the level list export, the size-up and cube keys)
    // answer only when the game was started with --debug.
    static inline bool debugControls = false;

private:
    void SetStatus(GameStatus s);
    bool startPending_ = false;  // StartGame called, PLAY not yet reached
    void ReloadGameScene();
};

BR_ENUM_NAMES(GameManager::GameStatus, "MENU", "PLAY", "FAIL", "SUCCESS");
