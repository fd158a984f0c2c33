/*
 * Moves one level from MENU to PLAY and on to FAIL or SUCCESS, announcing each of these changes as
 * a game event and to the subscribers. Delayed work, such as the start of play and the end panels,
 * runs in routines through WaitAndRun. NextLevel and RestartLevel save what must outlive the scene
 * and then reload it, and Awake reads the stored level index afresh.
 */
#include "game/core/GameManager.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Settings.h"
#include "engine/tween/Tween.h"
#include "game/core/ManagerInterfaces.h"
#include "game/core/Services.h"
#include "game/core/UIManager.h"

BR_REGISTER_COMPONENT(GameManager) {
    t.Field("confetti", &GameManager::confetti);
}

namespace {
void ReserveTweens() { br::Tween::SetCapacity(4000, 1000); }
void KillAllTweens() { br::Tween::KillAll(); }

// Both parameters are taken by value, so the coroutine keeps its own action across the wait; a
// reference could dangle by the time it is called.
br::Routine DelayedRun(float delay, std::function<void()> action) {
    co_await br::Seconds{delay};
    action();
}
}  // namespace

const char* GameManager::StatusName(GameStatus s) {
    switch (s) {
        case GameStatus::MENU: return "MENU";
        case GameStatus::PLAY: return "PLAY";
        case GameStatus::FAIL: return "FAIL";
        case GameStatus::SUCCESS: return "SUCCESS";
    }
    return "?";
}

void GameManager::SetStatus(GameStatus s) {
    gameStatus = s;
    br::GameEvents::Emit({{"state", StatusName(s)}});
}

void GameManager::Awake() {
    br::Application::targetFrameRate = 60;
    gameStatus = GameStatus::MENU;
    if (!br::Settings::HasKey("LevelIndex")) br::Settings::SetInt("LevelIndex", 0);
    // A stored index out of range is pulled to the nearer end: -3 becomes 0.
    levelIndex = std::clamp(br::Settings::GetInt("LevelIndex", 0), 0, kMaxLevelIndex);
    ReserveTweens();
}

void GameManager::Start() {
    br::Analytics::MainMenuLoaded();
    soundManager = Service<SoundPlayer>::Instance();
}

void GameManager::WaitAndRun(float delay, std::function<void()> action) {
    StartRoutine(DelayedRun(delay, std::move(action)));
}

void GameManager::StartGame() {
    // One start per level: a second one (a double tap, a script) would start a second countdown.
    if (gameStatus != GameStatus::MENU || startPending_) return;
    // The status stays MENU for the next 0.05 seconds, so only this flag turns away a second call
    // in that gap.
    startPending_ = true;
    br::Analytics::GameplayStarted();
    WaitAndRun(0.05f, [this] {
        startPending_ = false;
        // Play begins on a fresh physics step: counted from the scene's first frame, the steps
        // would fall on other frames of play for every length of the load before it.
        br::Engine::Get().RestartFixedSteps();
        // The status changes before the event is raised, so subscribers already see PLAY.
        SetStatus(GameStatus::PLAY);
        OnGameStart.Invoke();
    });
}

// Counts only during PLAY and leaves it at once, so the first of Fail and Success wins and a later
// call does nothing.
void GameManager::Fail() {
    if (gameStatus != GameStatus::PLAY) return;
    // UIManager is looked up when the half second is over, so no pointer to it is held across the
    // wait.
    WaitAndRun(0.5f, [] {
        if (UIManager* ui = UIManager::Instance()) ui->Fail();
    });
    SetStatus(GameStatus::FAIL);
    OnGameFail.Invoke();
    br::Analytics::LevelFailed();
    if (soundManager) soundManager->PlaySound(SoundType::Fail);
}

void GameManager::Success() {
    if (gameStatus != GameStatus::PLAY) return;
    WaitAndRun(0.5f, [] {
        if (UIManager* ui = UIManager::Instance()) ui->Success();
    });
    for (auto& c : confetti)
        if (c) c->Play();
    SetStatus(GameStatus::SUCCESS);
    OnGameSuccess.Invoke();
    br::Analytics::LevelCompleted();
    if (soundManager) soundManager->PlaySound(SoundType::Win);
}

// Money, level index and lives are dealt with before the reload. The levelIndex field itself stays
// unchanged: at 4, the settings get 5 and Awake picks it up; at kMaxLevelIndex the last level
// repeats.
void GameManager::NextLevel() {
    KillAllTweens();
    if (Wallet* money = Service<Wallet>::Instance()) money->SetCurrentMoney(money->CurrentMoney() + 10);
    // From the daily level the next level is the one the player was at, not one past it.
    if (DailyPlay* daily = Service<DailyPlay>::Instance(); daily && daily->Playing()) daily->Leave();
    else br::Settings::SetInt("LevelIndex", std::min(levelIndex + 1, kMaxLevelIndex));
    if (LivesKeeper* lives = Service<LivesKeeper>::Instance()) lives->Save();
    ReloadGameScene();
}

void GameManager::RestartLevel() {
    KillAllTweens();
    if (LivesKeeper* lives = Service<LivesKeeper>::Instance()) lives->Save();
    ReloadGameScene();
}

void GameManager::ReloadGameScene() {
    br::GameEvents::Emit({{"scene", "reload"}});
    br::SceneManager::ReloadActiveScene();
}
