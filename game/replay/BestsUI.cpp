/*
 * Fills two labels and a toggle from the stored bests, the recorder and the ghost setting, and
 * passes the player's input on. The labels work out their text afresh on every Refresh and keep no
 * copy of it. The toggle reads its setting once, in Start, and from then on writes each change
 * back.
 */
#include "game/replay/BestsUI.h"

#include "engine/runtime/Engine.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "game/levels/DailyLevel.h"
#include "game/replay/Bests.h"
#include "game/replay/Ghost.h"
#include "game/replay/ReplayRecorder.h"

BR_REGISTER_COMPONENT(BestText) {}
BR_REGISTER_COMPONENT(NewBestText) {}
BR_REGISTER_COMPONENT(DailyButton) { t.Method("OpenDaily", &DailyButton::OpenDaily); }
BR_REGISTER_COMPONENT(GhostToggle) { t.Field("toggle", &GhostToggle::toggle); }

void BestText::Refresh() {
    auto* text = gameObject()->GetComponent<br::Text>();
    if (!text) return;
    const LevelBest best = Bests::Get(ReplayRecorder::CurrentLevelKey());
    // The daily level says so: the level strip shows the levels in order, not this one.
    const std::string daily = DailyLevel::Active();
    if (daily.empty()) text->SetText(Bests::Describe(best));
    else text->SetText("Daily level of " + daily + (best.won ? ". " + Bests::Describe(best) : std::string()));
}

void NewBestText::Refresh() {
    auto* text = gameObject()->GetComponent<br::Text>();
    if (!text) return;
    // With no recorder module the label gets empty text, the same as for a win that beat nothing.
    const ReplayRecorder* rec = br::Engine::Get().FindModule<ReplayRecorder>();
    const bool best = rec && rec->newBest();
    text->SetText(best ? "New best!" : "");
}

void DailyButton::OpenDaily() { DailyLevel::Open(DailyLevel::Today()); }

void GhostToggle::Start() {
    if (!toggle) toggle = gameObject()->GetComponent<br::Toggle>();
    if (!toggle) return;
    // Set silently and before subscribing, so that showing the stored value does not write it
    // back.
    toggle->SetIsOnWithoutNotify(Ghost::Enabled());
    toggle->onValueChanged.Subscribe(this, [](bool on) { Ghost::SetEnabled(on); });
}
