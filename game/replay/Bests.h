#pragma once
// Personal bests: per level the most time left at a win and the most stars, kept in the stored
// settings (each value committed as it is set, so a kill loses nothing already shown). A level is
// named by its key: "L<index>" for the levels in order, "D<date>" for the daily level of a date.
//
//   // given: int index, float timeLeft
//   const bool better = Bests::Record(Bests::LevelKey(index), timeLeft);   // on a win
//   LevelBest b = Bests::Get(Bests::LevelKey(index));                        // b.won, b.timeLeft, b.stars
#include <string>

struct LevelBest {
    bool won = false;
    float timeLeft = 0.0f;
    int stars = 0;
};

namespace Bests {
std::string LevelKey(int levelIndex);
std::string DailyKey(const std::string& date);
// The stars a win earns for the time left: more than 10 s three, more than 5 s two, else one.
int StarsFor(float timeLeft);
LevelBest Get(const std::string& key);
// Keeps a win's time left and stars where they beat the stored ones. True when either did
// (the first win of a level is a best too).
bool Record(const std::string& key, float timeLeft);
// "Best: 00:42 left, 3 stars" for the pop-ups; empty when the level has not been won.
std::string Describe(const LevelBest& best);
}  // namespace Bests
