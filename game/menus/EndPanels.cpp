/*
 * Runs the two pop-ups that end a level. A game event starts a delay on the game manager, and the
 * end of that delay calls OpenPanel, which keeps the running animation in sequence_. Opening or
 * closing kills that animation first, so two never drive the same panel. The next and retry
 * controls animate nothing: they report the pop-up as closed and hand over to the UI manager.
 */
#include "game/menus/EndPanels.h"

#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/core/PopUp.h"
#include "game/core/UIManager.h"
#include "game/levels/LevelManager.h"

BR_REGISTER_COMPONENT(SuccessPanel) {
    t.Field("successPanel", &SuccessPanel::successPanel)
        .Field("successPanelCanvasGroup", &SuccessPanel::successPanelCanvasGroup)
        .Field("successPopUp", &SuccessPanel::successPopUp)
        .Field("animationTime", &SuccessPanel::animationTime)
        .Field("starAnimationTime", &SuccessPanel::starAnimationTime)
        .Field("stars", &SuccessPanel::stars)
        .Method("OpenPanel", &SuccessPanel::OpenPanel)
        .Method("ClosePanel", &SuccessPanel::ClosePanel)
        .Method("NextButton", &SuccessPanel::NextButton);
}

BR_REGISTER_COMPONENT(FailPanel) {
    t.Field("failPanel", &FailPanel::failPanel)
        .Field("failPanelCanvasGroup", &FailPanel::failPanelCanvasGroup)
        .Field("failPopUp", &FailPanel::failPopUp)
        .Field("animationTime", &FailPanel::animationTime)
        .Method("OpenPanel", &FailPanel::OpenPanel)
        .Method("RetryButton", &FailPanel::RetryButton);
}

namespace {
void Click() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(SoundType::Click);
}
}  // namespace

// Subscribed on creation: the panel's object is switched off by the UI manager before the first
// frame and only switched on half a second after the level ends.
void SuccessPanel::Awake() {
    // The callbacks hold this Ref and test it before use, since the panel may be gone by the time
    // the delay ends.
    br::Ref<SuccessPanel> self(this);
    if (GameManager* gm = GameManager::Instance())
        gm->OnGameSuccess.Subscribe(this, [self] {
            if (GameManager* g = GameManager::Instance())
                g->WaitAndRun(kOpenDelay, [self] {
                    if (self) self->OpenPanel();
                });
        });
}

int SuccessPanel::StarsFor(float timeLeft) {
    // Both limits are strict: exactly 10 s left gives two stars, exactly 5 s gives one, and an
    // empty clock still gives one.
    if (timeLeft > 10.0f) return 3;
    if (timeLeft > 5.0f) return 2;
    return 1;
}

void SuccessPanel::OpenPanel() {
    sequence_.Kill();
    auto seq = PopUp::Open(successPanel.Get(), successPanelCanvasGroup.Get(),
                           successPopUp ? successPopUp->transform() : nullptr, PopUp::kFromAbove, animationTime, this);
    // Every star goes back to zero scale and off, so a second opening starts afresh and the tweens
    // below have something to grow from.
    for (auto& s : stars)
        if (s) {
            s->transform()->SetLocalScale(glm::vec3(0.0f));
            s->SetActive(false);
        }
    LevelManager* lm = LevelManager::Instance();
    // Without a level manager the time counts as 0, which earns one star.
    earned_ = StarsFor(lm ? lm->currentTime : 0.0f);
    for (int i = 0; i < earned_ && i < static_cast<int>(stars.size()); ++i)
        if (stars[static_cast<size_t>(i)]) stars[static_cast<size_t>(i)]->SetActive(true);
    // Up to three slots get a step, earned or not; an unearned star grows while switched off and
    // so stays unseen. The run therefore lasts the same for any result: at 0.2 s a star, three
    // slots take 0.6 s after the pop-up's own animation. An empty slot is filled with a pause of
    // equal length.
    for (size_t i = 0; i < stars.size() && i < 3; ++i) {
        if (stars[i]) seq.Append(br::Tween::Scale(stars[i]->transform(), 1.0f, starAnimationTime).SetEase(br::Ease::OutBack));
        else seq.AppendInterval(starAnimationTime);
    }
    sequence_ = seq;
    PopUp::Report("SuccessPanel", true, {{"stars", earned_}, {"timeLeft", lm ? lm->currentTime : 0.0f}});
}

void SuccessPanel::ClosePanel() {
    sequence_.Kill();
    sequence_ = PopUp::Close(successPanel.Get(), successPanelCanvasGroup.Get(),
                             successPopUp ? successPopUp->transform() : nullptr, animationTime, this);
    PopUp::Report("SuccessPanel", false);
}

void SuccessPanel::NextButton() {
    Click();
    PopUp::Report("SuccessPanel", false);
    if (UIManager* ui = UIManager::Instance()) ui->NextLevelButton();
}

void FailPanel::Awake() {
    br::Ref<FailPanel> self(this);
    if (GameManager* gm = GameManager::Instance())
        gm->OnGameFail.Subscribe(this, [self] {
            if (GameManager* g = GameManager::Instance())
                g->WaitAndRun(kOpenDelay, [self] {
                    if (self) self->OpenPanel();
                });
        });
}

// There is nothing to append after the pop-up here, so the sequence is kept just as PopUp returns
// it.
void FailPanel::OpenPanel() {
    sequence_.Kill();
    sequence_ = PopUp::Open(failPanel.Get(), failPanelCanvasGroup.Get(), failPopUp ? failPopUp->transform() : nullptr,
                            PopUp::kFromAbove, animationTime, this);
    PopUp::Report("FailPanel", true);
}

// The closing is reported before the UI manager restarts the level, so the report does not depend
// on what the restart does to this panel.
void FailPanel::RetryButton() {
    Click();
    PopUp::Report("FailPanel", false);
    if (UIManager* ui = UIManager::Instance()) ui->RestartLevelButton();
}
