#include "game/economy/LivesManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/Time.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Settings.h"
#include "game/core/GameManager.h"
#include "game/audio/SoundManager.h"
#include "game/core/UIManager.h"
#include "game/economy/NoMoreLivesPanel.h"
#include "game/menus/LevelPanel.h"
#include "game/menus/PopUp.h"
#include "game/levels/LevelManager.h"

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

LivesManager::CatchUp LivesManager::ApplyCatchUp(int lives, float elapsed, float missing, float T) {
    const float progress = (T - missing) + elapsed;
    const int gained = static_cast<int>(progress / T);  // truncated toward zero
    CatchUp r;
    r.lives = std::min(lives + gained, kMaxLives);
    r.missing = T - std::fmod(progress, T);
    return r;
}

std::string LivesManager::FormatTime(float seconds) {
    const float r = std::max(seconds, 0.0f);
    const int m = static_cast<int>(std::floor(r / 60.0f));
    const int s = static_cast<int>(std::floor(r - 60.0f * static_cast<float>(m)));
    return std::to_string(m) + " m " + std::to_string(s) + " s";
}

void LivesManager::Awake() {
    if (!br::Settings::HasKey("PlayerLives")) br::Settings::SetInt("PlayerLives", kMaxLives);
    playerLives = br::Settings::GetInt("PlayerLives", kMaxLives);
    if (playerLives <= kMaxLives - 1 && br::Settings::HasKey("LastClosedTime")) {
        const std::string stored = br::Settings::GetString("LastClosedTime");
        // A decimal number as the game writes it; anything else (or out of range) reads as 0.
        int64_t binary = 0;
        const char* first = stored.data();
        const char* const last = first + stored.size();
        while (first != last && std::isspace(static_cast<unsigned char>(*first))) ++first;
        if (first != last && *first == '+') ++first;
        if (std::from_chars(first, last, binary).ec != std::errc()) binary = 0;
        const auto closed = br::WallClock::FromBinary(binary);
        const float elapsed = std::chrono::duration<float>(br::WallClock::Now() - closed).count();
        if (br::Settings::HasKey("RemainingTimeForNextLife")) {
            auto c = ApplyCatchUp(playerLives, elapsed, br::Settings::GetFloat("RemainingTimeForNextLife"),
                                  timeToRegainLife);
            playerLives = c.lives;
            remainingTimeForNextLife = c.missing;
        }
    } else {
        remainingTimeForNextLife = timeToRegainLife;
    }
    UpdateLivesUI();
    StartRoutine(RegainRoutine());
    if (GameManager* gm = GameManager::Instance()) gm->OnGameFail.Subscribe(this, [this] { PlayerFailed(); });
}

void LivesManager::OnApplicationQuit() {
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
    const float elapsed =
        hasLastActiveTime ? std::chrono::duration<float>(br::WallClock::Now() - lastActiveTime).count() : 0.0f;
    auto c = ApplyCatchUp(playerLives, elapsed, remainingTimeForNextLife, timeToRegainLife);
    playerLives = c.lives;
    UpdateLivesUI();
    remainingTimeForNextLife = std::max(c.missing, 0.0f);
    StopAllRoutines();
    StartRoutine(RegainRoutine());
}

void LivesManager::PlayLevelButton() {
    if (playerLives <= 0) {
        NoMoreLivesPanelActivate();
        return;
    }
    if (LevelPanel* panel = LevelPanel::Instance()) panel->OpenPanel();
    if (LevelManager* level = LevelManager::Instance()) level->OpenLevel();
}

void LivesManager::PlayerFailed() {
    if (playerLives > 0) playerLives -= 1;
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
    if (!reamingTimeText_2)
        if (NoMoreLivesPanel* panel = NoMoreLivesPanel::Instance()) reamingTimeText_2 = panel->countdownText;
    if (reamingTimeText_2 && reamingTimeText_2->gameObject()->activeInHierarchy()) reamingTimeText_2->SetText(text);
}

void LivesManager::SetDisplayActive(bool active) {
    if (!reamingTimeText) return;
    if (br::Transform* parent = reamingTimeText->transform()->parent()) parent->gameObject()->SetActive(active);
}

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
        if (isEnablePanel) {
            NoMoreLivesPanelDeactivate();
            if (openSequence) openSequence.Kill();
        }
        if (playerLives >= kMaxLives) break;
        float elapsed = 0;
        while (elapsed < timeToRegainLife) {
            elapsed += br::Time::deltaTime;
            ShowTime(timeToRegainLife - elapsed);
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
    if (mainMenuCanvasGroup) mainMenuCanvasGroup->SetAlpha(1.0f - std::clamp(popUpAlpha, 0.0f, 1.0f));
}

void LivesManager::NoMoreLivesPanelActivate() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(SoundType::Click);
    NoMoreLivesPanel* parts = NoMoreLivesPanel::Instance();
    if (!parts) return;
    const bool wasOpen = isEnablePanel;
    isEnablePanel = true;
    openSequence.Kill();
    PopUp::Options options;
    options.onAlpha = [this](float a) { SetMenuAlpha(a); };
    br::Ref<LivesManager> self(this);
    options.onComplete = [self] {
        if (self) self->openSequence = {};
    };
    openSequence = PopUp::Open(parts->noMoreLivesPanel.Get(), parts->noMorePanelCanvasGroup.Get(),
                               parts->noMoreLivesPopUp ? parts->noMoreLivesPopUp->transform() : nullptr,
                               PopUp::kFromBelow, parts->animationTime, this, options);
    ShowTime(remainingTimeForNextLife);
    if (!wasOpen) PopUp::Report("NoMoreLivesPanel", true);
}

void LivesManager::NoMoreLivesPanelDeactivate() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(SoundType::Click);
    NoMoreLivesPanel* parts = NoMoreLivesPanel::Instance();
    if (parts) {
        PopUp::Options options;
        options.onAlpha = [this](float a) { SetMenuAlpha(a); };
        PopUp::Close(parts->noMoreLivesPanel.Get(), parts->noMorePanelCanvasGroup.Get(),
                     parts->noMoreLivesPopUp ? parts->noMoreLivesPopUp->transform() : nullptr, parts->animationTime,
                     this, options);
    }
    if (isEnablePanel) PopUp::Report("NoMoreLivesPanel", false);
    isEnablePanel = false;
}
