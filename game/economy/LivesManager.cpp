/*
 * Keeps the player's lives and the countdown to the next one, shown on the menu and in the
 * no-more-lives pop-up. Awake restores both from Settings, credits the time spent closed and
 * starts RegainRoutine, which then counts frame by frame. A resume credits the paused time through
 * the same ApplyCatchUp and restarts the routine. playerLives and remainingTimeForNextLife are the
 * state these steps share, so both must be set before a routine starts. A failed game takes a
 * life, and quitting stores the count, the time left and the clock for the next start.
 */
#include "game/economy/LivesManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Settings.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/core/PopUp.h"
#include "game/core/Services.h"
#include "game/core/UIManager.h"
#include "game/economy/LevelPanelOpener.h"
#include "game/economy/NoMoreLivesPanel.h"
#include "game/levels/LevelManager.h"

// Code that knows only LivesKeeper reaches this manager through Service, which calls
// LivesManager::Instance().
BR_PROVIDE_SERVICE(LivesKeeper, LivesManager);

BR_REGISTER_COMPONENT(LivesManager) {
    t.Field("timeToRegainLife", &LivesManager::timeToRegainLife)
        .Field("reamingTimeText", &LivesManager::reamingTimeText)
        .Field("reamingTimeText_2", &LivesManager::reamingTimeText_2)
        .Field("livesImages", &LivesManager::livesImages)
        .Field("activeLiveSprite", &LivesManager::activeLiveSprite)
        .Field("deactiveLiveSprite", &LivesManager::deactiveLiveSprite)
        .Field("mainMenuCanvasGroup", &LivesManager::mainMenuCanvasGroup)
        .Method("PlayLevelButton", &LivesManager::PlayLevelButton)
        .Method("NoMoreLivesPanelActivate", &LivesManager::NoMoreLivesPanelActivate)
        .Method("NoMoreLivesPanelDeactivate", &LivesManager::NoMoreLivesPanelDeactivate);
}

// Works out lives and time left after `elapsed` seconds, with T seconds per life and `missing`
// still to wait at the start. The part of the wait already served is added to the elapsed time and
// the sum is cut into whole waits. With T = 600, 2 lives, 100 missing and 800 elapsed, progress is
// 500 + 800 = 1300: two lives are gained, making 4, and 600 - 100 = 500 seconds are missing for
// the next.
LivesManager::CatchUp LivesManager::ApplyCatchUp(int lives, double elapsed, double missing, double T) {
    CatchUp r;
    // Stored counts outside 0...5 (a damaged or edited store) are brought back into range.
    r.lives = std::clamp(lives, 0, kMaxLives);
    // A regain time that is zero, negative, NaN or infinite cannot be divided into waits, so no
    // life is gained and nothing is left missing.
    if (!(T > 0) || !std::isfinite(T)) {
        r.missing = 0;
        return r;
    }
    // A clock set back gives a negative elapsed time: it never costs a life and counts as no time.
    double e = elapsed > 0 ? elapsed : 0;  // also NaN
    // Beyond this every count is full; keeping e small keeps the arithmetic exact and finite.
    e = std::min(e, (kMaxLives + 1) * T);
    // The time still missing lies within one regain time; a stored value outside (1e30, -1e30,
    // NaN) cannot be real and is taken at the nearest bound.
    const double R = std::isnan(missing) ? T : std::clamp(missing, 0.0, T);
    const double progress = (T - R) + e;  // 0 ... 7 T
    const int gained = static_cast<int>(progress / T);  // truncated toward zero
    r.lives = std::min(r.lives + gained, kMaxLives);
    // fmod stays below T, so a life due exactly now is already counted in `gained` and a whole new
    // wait is reported, not 0.
    r.missing = static_cast<float>(T - std::fmod(progress, T));
    return r;
}

// Rebuilds the state left by the last quit. The close time matters only when a life is missing;
// with full lives, or no close time stored, the next wait is a whole T. If the close time is there
// but the remaining time is not, no time is credited and `missingIfUnknown` stands.
LivesManager::CatchUp LivesManager::ReadStored(double T, br::WallClock::TimePoint now, float missingIfUnknown) {
    CatchUp r{std::clamp(br::Settings::GetInt("PlayerLives", kMaxLives), 0, kMaxLives), missingIfUnknown};
    if (r.lives <= kMaxLives - 1 && br::Settings::HasKey("LastClosedTime")) {
        const std::string stored = br::Settings::GetString("LastClosedTime");
        const auto binary = br::WallClock::ParseBinary(stored);
        // An unreadable close time tells nothing about how long the game was closed: no time passed.
        if (!binary) br::Log::Warning("lives: stored close time '", stored.substr(0, 40), "' is unreadable");
        const double elapsed = binary ? br::WallClock::SecondsSince(*binary, now) : 0.0;
        if (br::Settings::HasKey("RemainingTimeForNextLife"))
            r = ApplyCatchUp(r.lives, elapsed, br::Settings::GetFloat("RemainingTimeForNextLife"), T);
    } else {
        r.missing = static_cast<float>(T);
    }
    return r;
}

std::string LivesManager::FormatTime(float seconds) {
    // Never a negative time, and never one whose minutes an int cannot hold (a scene-set regain
    // time of 1e30 would otherwise overflow the conversion).
    const float r = seconds > 0.0f ? std::min(seconds, 1e9f) : 0.0f;
    // Both parts are rounded down: 125.7 seconds gives "2 m 5 s".
    const int m = static_cast<int>(std::floor(r / 60.0f));
    const int s = static_cast<int>(std::floor(r - 60.0f * static_cast<float>(m)));
    return std::to_string(m) + " m " + std::to_string(s) + " s";
}

void LivesManager::Awake() {
    if (!br::Settings::HasKey("PlayerLives")) br::Settings::SetInt("PlayerLives", kMaxLives);
    // The count and time left must be in place before RegainRoutine starts, since it decides from
    // them whether to finish a wait, grant a life or stop.
    const CatchUp stored = ReadStored(timeToRegainLife, br::WallClock::Now(), remainingTimeForNextLife);
    playerLives = stored.lives;
    remainingTimeForNextLife = stored.missing;
    UpdateLivesUI();
    StartRoutine(RegainRoutine());
    if (GameManager* gm = GameManager::Instance()) gm->OnGameFail.Subscribe(this, [this] { PlayerFailed(); });
}

void LivesManager::OnApplicationQuit() {
    // ReadStored reads these three keys at the next start. The time left holds for the moment of
    // the close time, so the two are written together.
    br::Settings::SetString("LastClosedTime", std::to_string(br::WallClock::ToBinary(br::WallClock::Now())));
    br::Settings::SetFloat("RemainingTimeForNextLife", remainingTimeForNextLife);
    br::Settings::SetInt("PlayerLives", playerLives);
}

void LivesManager::OnApplicationPause(bool paused) {
    if (paused) {
        lastActiveTime = br::WallClock::Now();
        hasLastActiveTime = true;
        return;
    }
    // A resume without a pause before it in this scene has nothing to measure: count nothing.
    const double elapsed =
        hasLastActiveTime ? std::chrono::duration<double>(br::WallClock::Now() - lastActiveTime).count() : 0.0;
    auto c = ApplyCatchUp(playerLives, elapsed, remainingTimeForNextLife, timeToRegainLife);
    playerLives = c.lives;
    UpdateLivesUI();
    remainingTimeForNextLife = std::max(c.missing, 0.0f);
    // The old routine may be in the middle of a wait with its own `elapsed`, and its next frame
    // would overwrite the time just worked out. The new one starts from the corrected fields.
    StopAllRoutines();
    StartRoutine(RegainRoutine());
}

void LivesManager::PlayLevelButton() {
    // Playing needs a life but does not take one; PlayerFailed does that.
    if (playerLives <= 0) {
        NoMoreLivesPanelActivate();
        return;
    }
    if (LevelPanelOpener* panel = Service<LevelPanelOpener>::Instance()) panel->OpenPanel();
    if (LevelManager* level = LevelManager::Instance()) level->OpenLevel();
}

void LivesManager::PlayerFailed() {
    if (playerLives > 0) playerLives -= 1;
    // Stored at once, so the loss is kept even if the quit handler never runs.
    br::Settings::SetInt("PlayerLives", playerLives);
    UpdateLivesUI();
}

void LivesManager::UpdateLivesUI() {
    for (size_t i = 0; i < livesImages.size(); ++i)
        if (livesImages[i])
            livesImages[i]->SetSprite(static_cast<int>(i) < playerLives ? activeLiveSprite : deactiveLiveSprite);
}

void LivesManager::ShowTime(float seconds) {
    const std::string text = FormatTime(seconds);
    if (reamingTimeText) reamingTimeText->SetText(text);
    // The pop-up's label is looked up when first needed and then kept. It is written only while
    // visible, so opening the pop-up has to refresh it.
    if (!reamingTimeText_2)
        if (NoMoreLivesPanel* panel = NoMoreLivesPanel::Instance()) reamingTimeText_2 = panel->countdownText;
    if (reamingTimeText_2 && reamingTimeText_2->gameObject()->activeInHierarchy()) reamingTimeText_2->SetText(text);
}

void LivesManager::SetDisplayActive(bool active) {
    if (!reamingTimeText) return;
    // The parent is switched, so whatever else sits beside the label under that node appears and
    // disappears with it.
    if (br::Transform* parent = reamingTimeText->transform()->parent()) parent->gameObject()->SetActive(active);
}

// Runs until the lives are full. It first finishes the wait in progress, then grants a life and
// waits a whole regain time in turn. With 3 of 5 lives, 40 seconds left and 600 per life, the
// fourth comes after 40 seconds and the fifth 600 later. Starting with no time left grants a life
// immediately, and starting with full lives only resets the time and hides the display.
br::Routine LivesManager::RegainRoutine() {
    SetDisplayActive(true);
    if (remainingTimeForNextLife > 0 && playerLives < kMaxLives) {
        while (remainingTimeForNextLife > 0) {
            remainingTimeForNextLife -= br::Time::deltaTime;
            ShowTime(remainingTimeForNextLife);
            co_await br::NextFrame{};
        }
    }
    while (playerLives < kMaxLives) {
        playerLives = std::max(playerLives + 1, 0);
        UpdateLivesUI();
        // With a life back the pop-up has no more purpose, so it closes by itself.
        if (isEnablePanel) {
            NoMoreLivesPanelDeactivate();
            if (openSequence) openSequence.Kill();
        }
        // Leaves before another wait begins, as there is nothing left to regain.
        if (playerLives >= kMaxLives) break;
        float elapsed = 0;
        while (elapsed < timeToRegainLife) {
            elapsed += br::Time::deltaTime;
            ShowTime(timeToRegainLife - elapsed);
            // Kept up to date each frame because the quit and resume handlers read this field and
            // cannot see the local `elapsed`.
            remainingTimeForNextLife = timeToRegainLife - elapsed;
            co_await br::NextFrame{};
        }
    }
    remainingTimeForNextLife = timeToRegainLife;
    SetDisplayActive(false);
}

// ---- the no-more-lives pop-up ----------------------------------------------------------------

void LivesManager::SetMenuAlpha(float popUpAlpha) {
    if (!mainMenuCanvasGroup)
        if (UIManager* ui = UIManager::Instance())
            if (ui->menuPanel) mainMenuCanvasGroup = ui->menuPanel->GetComponent<br::PanelGroup>();
    // The menu fades against the pop-up: at a pop-up alpha of 0.25 the menu stands at 0.75.
    if (mainMenuCanvasGroup) mainMenuCanvasGroup->SetAlpha(1.0f - std::clamp(popUpAlpha, 0.0f, 1.0f));
}

void LivesManager::NoMoreLivesPanelActivate() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(SoundType::Click);
    NoMoreLivesPanel* parts = NoMoreLivesPanel::Instance();
    if (!parts) return;
    // Read before the flag is set, so that a second call while open replays the slide without a
    // second report.
    const bool wasOpen = isEnablePanel;
    isEnablePanel = true;
    openSequence.Kill();
    PopUp::Options options;
    options.onAlpha = [this](float a) { SetMenuAlpha(a); };
    // The completion callback holds a Ref, which reads as null once the manager is destroyed, so
    // it does not touch a dead object.
    br::Ref<LivesManager> self(this);
    options.onComplete = [self] {
        if (self) self->openSequence = {};
    };
    openSequence = PopUp::Open(parts->noMoreLivesPanel.Get(), parts->noMorePanelCanvasGroup.Get(),
                               parts->noMoreLivesPopUp ? parts->noMoreLivesPopUp->transform() : nullptr,
                               PopUp::kFromBelow, parts->animationTime, this, options);
    // Must follow Open, which activates the panel: ShowTime skips the pop-up's label while it is
    // inactive.
    ShowTime(remainingTimeForNextLife);
    if (!wasOpen) PopUp::Report("NoMoreLivesPanel", true);
}

void LivesManager::NoMoreLivesPanelDeactivate() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(SoundType::Click);
    NoMoreLivesPanel* parts = NoMoreLivesPanel::Instance();
    if (parts) {
        PopUp::Options options;
        // As the pop-up fades out, the same callback brings the menu back to full alpha.
        options.onAlpha = [this](float a) { SetMenuAlpha(a); };
        PopUp::Close(parts->noMoreLivesPanel.Get(), parts->noMorePanelCanvasGroup.Get(),
                     parts->noMoreLivesPopUp ? parts->noMoreLivesPopUp->transform() : nullptr, parts->animationTime,
                     this, options);
    }
    // Closing a pop-up that is not marked open reports nothing, which keeps opening and closing
    // events in pairs.
    if (isEnablePanel) PopUp::Report("NoMoreLivesPanel", false);
    isEnablePanel = false;
}
