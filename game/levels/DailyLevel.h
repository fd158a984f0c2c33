#pragma once
// The daily level: one level per calendar date (UTC, so it is the same level for every player
// that day), built from a template of the random pool picked by the date, with its collectable
// items shuffled among their neighbours (and the whole level mirrored on some days) and its
// targets and time scaled so that it stays winnable: every count at kTargetScale of the
// template's, the time at kTimeScale. The layout depends on the date alone, never on the run's seed.
//
// The stored setting "DailyDate" says that the game scene plays the daily level of that date; it
// is set by the main menu's Daily control and cleared by the next-level control.
//
//   DailyLevel::Open(DailyLevel::Today());   // stores the date and reloads the game scene
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/Types.h"
#include "game/levels/LevelData.h"

class Level;

namespace DailyLevel {
inline constexpr const char* kSettingKey = "DailyDate";
inline constexpr float kTargetScale = 0.5f;
inline constexpr float kTimeScale = 0.8f;

// Today's date, "YYYY-MM-DD", by the calendar clock in UTC.
std::string Today();
// True for a real calendar date written as "YYYY-MM-DD".
bool ValidDate(const std::string& date);
// The date whose daily level the game scene plays, or empty.
std::string Active();
void Open(const std::string& date);
// Back to the levels in order (the next-level control).
void Leave();

uint64_t SeedOf(const std::string& date);
// The pool's template for a date (the pool is not empty).
const std::string& TemplateFor(const std::string& date, const std::vector<std::string>& pool);
// Shuffles the collectable items of a level file among their neighbours, mirrors the level on
// some days: the same result for the same date and items.
void Arrange(const std::string& date, std::vector<LevelItemAndTransform>& items);
// The date's targets and time on a level built from its template.
void Scale(Level& level);
// The date `days` after (or before) another.
std::string AddDays(const std::string& date, int days);
}  // namespace DailyLevel
