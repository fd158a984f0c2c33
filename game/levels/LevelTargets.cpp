// LevelManager during play: colour targets, the countdown and the armed boosters.
#include <cmath>
#include <cstdio>

#include "engine/core/Time.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Settings.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "game/hud/InGamePanel.h"
#include "game/hud/TextController.h"
#include "game/level_objects/LaneRunFinish.h"
#include "game/levels/LevelManager.h"

// 75.9 seconds become 75 and print as "01:15". Truncation also makes a countdown that has just
// passed zero, such as -0.01, print as "00:00".
std::string LevelManager::FormatTime(float seconds) {
    const int s = static_cast<int>(seconds);  // truncated toward zero
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
    return buf;
}

void LevelManager::ShowTime() {
    if (levelTimeText) levelTimeText->SetText(FormatTime(currentTime));
}

// Runs when the game starts. The panels are looked up here, so until then AddColor finds no text
// controller and books cubes at once.
void LevelManager::StartOfPlay() {
    inGamePanel = InGamePanel::Instance();
    textController = TextController::Instance();
    StartRoutine(LevelTimer());
    RemoveBoosterCount();
    br::Analytics::LevelStarted(levelIndex + 1);
}

// Removes the first equal booster only, so one armed twice stays armed once.
void LevelManager::RemoveBooster(const Booster& booster) {
    for (auto it = currentBoosters.begin(); it != currentBoosters.end(); ++it)
        if (*it == booster) {
            currentBoosters.erase(it);
            return;
        }
}

// Takes one from the stored count for each armed booster; the same booster armed twice costs two.
// The list itself is left filled, because LevelTimer looks in it for a TIME booster.
void LevelManager::RemoveBoosterCount() {
    for (const Booster& b : currentBoosters) {
        const std::string key = b.StoreKey();
        br::Settings::SetInt(key, br::Settings::GetInt(key, 0) - 1);
    }
}

// Chooses the target a collected cube counts for: its own colour while a target of that colour
// still needs cubes, otherwise the first MULTI target that does. With RED at 0 and MULTI at 5, a
// red cube goes to MULTI and is shown as such. The count itself changes only in Book.
void LevelManager::AddColor(ColorType c) {
    if (!currentLevel) return;
    auto& targets = currentLevel->targetItems;
    auto firstNeeding = [&](ColorType colour) -> int {
        for (size_t i = 0; i < targets.size(); ++i)
            if (targets[i].colorType == colour && targets[i].count > 0) return static_cast<int>(i);
        return -1;
    };
    bool hasColour = false;
    int first = -1;
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i].colorType == c) {
            hasColour = true;
            if (first < 0) first = static_cast<int>(i);
        }
    int target = -1;
    ColorType shown = c;
    if (hasColour && firstNeeding(c) >= 0) {
        target = first;  // the first target of that colour, as the cube was counted for it
    } else if ((target = firstNeeding(ColorType::MULTI)) >= 0) {
        shown = ColorType::MULTI;
    }
    if (target < 0) return;  // a cube no target can use
    // The text may run the callback later, when the manager could be gone, so it holds a Ref that
    // is tested first. It carries an index instead of a reference to the target, which Book checks
    // again.
    br::Ref<LevelManager> self(this);
    const size_t index = static_cast<size_t>(target);
    auto book = [self, index, shown] {
        if (self) self->Book(index, shown);
    };
    if (textController) {
        br::Transform* counter = inGamePanel ? inGamePanel->GetItemTransform(shown) : nullptr;
        textController->SpawnText(counter, shown, book);
    } else {
        book();
    }
}

// Takes one cube off a target and ends the level when the last target is done. Several cubes can
// be on their way while a target needs just one: the first brings it to 0 and counts it as done,
// the next brings it to -1 and changes nothing more.
void LevelManager::Book(size_t index, ColorType shown) {
    if (!currentLevel || index >= currentLevel->targetItems.size()) return;
    TargetItem& t = currentLevel->targetItems[index];
    t.count -= 1;
    if (inGamePanel) inGamePanel->DecreaseCube(shown);
    if (t.count == 0) {
        doneItemCount += 1;
        // The check for PLAY keeps a cube booked after the level has ended from winning it again.
        if (doneItemCount == targetItemCount && gameManager && gameManager->gameStatus == GameManager::GameStatus::PLAY) {
            // A level that ends in a lane run is won at the end of the road: the countdown stops
            // here and the finish takes the ball there.
            if (LaneRunFinish* finish = LaneRunFinish::InScene()) {
                StopAllRoutines();
                finish->Begin();
            } else {
                GameManager::Instance()->Success();
            }
        }
    }
}

// Gives a cube back to the first target of its colour, or to the first MULTI target when that
// colour has none. It changes the count directly, without the text that AddColor sends. A target
// at -1 returns to 0 and stays done.
void LevelManager::RemoveColor(ColorType c) {
    if (!currentLevel) return;
    auto& targets = currentLevel->targetItems;
    int target = -1;
    ColorType shown = c;
    for (size_t i = 0; i < targets.size() && target < 0; ++i)
        if (targets[i].colorType == c) target = static_cast<int>(i);
    if (target < 0) {
        for (size_t i = 0; i < targets.size() && target < 0; ++i)
            if (targets[i].colorType == ColorType::MULTI) target = static_cast<int>(i);
        shown = ColorType::MULTI;
    }
    if (target < 0) return;
    TargetItem& t = targets[static_cast<size_t>(target)];
    // A target lifted back above zero is not met any more: it counts as done again when it
    // reaches zero again, so the done count follows it back.
    if (t.count == 0) doneItemCount -= 1;
    t.count += 1;
    if (inGamePanel) inGamePanel->IncreaseCube(shown);
}

// Sets the clock to the level's time plus extraTime, plays the TIME booster's animation if one is
// armed, then counts down frame by frame.
br::Routine LevelManager::LevelTimer() {
    currentTime = (currentLevel ? currentLevel->levelTime : 0.0f) + extraTime;
    ShowTime();
    bool timeBooster = false;
    for (const Booster& b : currentBoosters)
        if (b.boosterType == BoosterType::TIME) timeBooster = true;
    if (timeBooster) {
        co_await br::Seconds{1.0f};
        // Fixes the start value, so that the booster's end value is known in advance: from 60
        // seconds the clock is run up to 75.
        const float t0 = currentTime;
        if (extraTimePanel) extraTimePanel->SetActive(true);
        auto seq = br::Tween::Sequence();
        if (extraTimePanel && levelTimePanel)
            seq.Append(br::Tween::Move(extraTimePanel->transform(), levelTimePanel->transform()->position(), 0.25f));
        // The fade holds its own Ref to the group and tests it on each step, so it copes with a
        // panel that has gone away.
        br::Ref<br::PanelGroup> group(extraTimePanel ? extraTimePanel->GetComponent<br::PanelGroup>() : nullptr);
        seq.Join(br::Tween::Value(1.0f, 0.0f, 0.25f, [group](float a) {
            if (group) group->SetAlpha(a);
        }, this));
        seq.Append(br::Tween::To([this] { return currentTime; },
                                 [this](float v) {
                                     currentTime = v;
                                     ShowTime();
                                 },
                                 t0 + 15.0f, 1.0f, this));
        ShowTime();
        co_await br::Seconds{0.0f};
    } else {
        if (extraTimePanel) extraTimePanel->SetActive(false);
        ShowTime();
        co_await br::Seconds{1.0f};
    }
    for (;;) {
        if (!(currentTime > 0.0f)) co_return;  // a level without time never fails on time
        currentTime -= br::Time::deltaTime;
        ShowTime();
        if (currentTime < 10.0f && levelTimeText) {
            // Maps the sine from -1..1 to 0..1, so the text pulses between white at 0 and red at
            // 1, about once every 1.26 seconds.
            const float f = std::clamp((std::sin(5.0f * static_cast<float>(br::Time::time)) + 1.0f) * 0.5f, 0.0f, 1.0f);
            levelTimeText->SetColor(br::Color(1.0f, 1.0f - f, 1.0f - f, 1.0f));
        }
        // The clock rests at zero for a second before the level fails. The next pass of the loop
        // then finds no time left and ends the routine, so Fail is called once.
        if (currentTime <= 0.0f) {
            co_await br::Seconds{1.0f};
            if (GameManager* gm = GameManager::Instance()) gm->Fail();
        } else {
            co_await br::NextFrame{};
        }
    }
}
