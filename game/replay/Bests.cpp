/*
 * Keeps a level key's best time left and star count as two separate stored settings. Record
 * compares a win with the old pair from Get and writes only the values that improved. Describe
 * words such a pair for display.
 */
#include "game/replay/Bests.h"

#include <algorithm>
#include <cmath>

#include "engine/storage/Settings.h"
#include "game/levels/LevelManager.h"

namespace Bests {
namespace {
std::string TimeKey(const std::string& key) { return "BestTime_" + key; }
std::string StarsKey(const std::string& key) { return "BestStars_" + key; }
}  // namespace

std::string LevelKey(int levelIndex) { return "L" + std::to_string(levelIndex); }
std::string DailyKey(const std::string& date) { return "D" + date; }

// The bounds are strict: exactly 10.0 s left earns two stars, exactly 5.0 s one.
int StarsFor(float timeLeft) { return timeLeft > 10.0f ? 3 : timeLeft > 5.0f ? 2 : 1; }

LevelBest Get(const std::string& key) {
    LevelBest b;
    b.stars = std::clamp(br::Settings::GetInt(StarsKey(key), 0), 0, 3);
    // Stars alone decide a win, so a stored time without stars reads as none and the next Record
    // overwrites it.
    b.won = b.stars > 0;
    b.timeLeft = b.won ? std::max(0.0f, br::Settings::GetFloat(TimeKey(key), 0.0f)) : 0.0f;
    return b;
}

bool Record(const std::string& key, float timeLeft) {
    // NaN and infinity count as 0; a stored infinity could never be beaten.
    if (!std::isfinite(timeLeft)) timeLeft = 0.0f;
    timeLeft = std::max(0.0f, timeLeft);
    const LevelBest old = Get(key);
    const int stars = StarsFor(timeLeft);
    bool better = false;
    // Time first: a kill between the two writes leaves a time that its stars can only lag behind.
    if (!old.won || timeLeft > old.timeLeft) {
        br::Settings::SetFloat(TimeKey(key), timeLeft);
        better = true;
    }
    if (stars > old.stars) {
        br::Settings::SetInt(StarsKey(key), stars);
        better = true;
    }
    return better;
}

std::string Describe(const LevelBest& best) {
    if (!best.won) return {};
    return "Best: " + LevelManager::FormatTime(best.timeLeft) + " left, " + std::to_string(best.stars) +
           (best.stars == 1 ? " star" : " stars");
}
}  // namespace Bests
