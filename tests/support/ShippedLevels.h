#pragma once
// The levels the game ships, read straight from the assets (the game scene's lists and the level
// list), so that tests can make one case per level when they are registered.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace br::test {

// The level manager's lists in the game scene.
struct LevelLists {
    std::vector<std::string> levels, randomLevels;
    std::vector<int> order;  // the level list: template index per level number - 1
};

LevelLists ReadLevelLists(const std::filesystem::path& assets);

struct Shipped {
    std::string name;  // the template
    int templateIndex;
    int level;         // the level number that plays it (past the list: in the extended copy)
    bool pool;         // a template of the random pool
    friend void PrintTo(const Shipped& s, std::ostream* os) { *os << s.name << " as level " << s.level; }
};

// Every template once: the list's in play order, then the pool's not already seen, numbered on
// after the list's end.
std::vector<Shipped> ShippedLevels(const std::filesystem::path& assets);

// A test name for a shipped level: "Level_7", "Level_30_Pool".
std::string ShippedName(const Shipped& s);

}  // namespace br::test
