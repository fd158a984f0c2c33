/*
 * Reads the scene and the level list as JSON and turns them into one entry per level template.
 * ReadLevelLists collects the raw lists, and ShippedLevels walks the play order first and the
 * random pool second, with one set of seen names to keep a template from coming twice.
 */
#include "support/ShippedLevels.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

namespace br::test {
namespace {

void FindLists(const nlohmann::json& j, LevelLists& out) {
    if (j.is_object()) {
        // The search goes on below a match, so the last object holding both lists wins.
        if (j.contains("levels") && j.contains("randomLevels")) {
            out.levels = j["levels"].get<std::vector<std::string>>();
            out.randomLevels = j["randomLevels"].get<std::vector<std::string>>();
        }
        for (const auto& [k, v] : j.items()) FindLists(v, out);
    } else if (j.is_array()) {
        for (const auto& v : j) FindLists(v, out);
    }
}

}  // namespace

LevelLists ReadLevelLists(const std::filesystem::path& assets) {
    LevelLists lists;
    std::ifstream scene(assets / "Resources" / "Scenes" / "Game.json");
    FindLists(nlohmann::json::parse(scene), lists);
    std::ifstream list(assets / "Resources" / "Levels" / "LevelList.json");
    const nlohmann::json entries = nlohmann::json::parse(list)["levelLists"];
    for (const auto& e : entries) lists.order.push_back(e["levelIndex"].get<int>());
    return lists;
}

std::vector<Shipped> ShippedLevels(const std::filesystem::path& assets) {
    const LevelLists lists = ReadLevelLists(assets);
    std::vector<Shipped> out;
    std::set<std::string> seen;
    for (size_t k = 0; k < lists.order.size(); ++k) {
        const int t = lists.order[k];
        if (t < 0 || t >= static_cast<int>(lists.levels.size())) continue;
        if (!seen.insert(lists.levels[t]).second) continue;
        // k + 1 is the place in the list, so skipped repeats leave holes: order 2, 0, 2, 1 gives
        // levels 1, 2 and 4.
        out.push_back({lists.levels[t], t, static_cast<int>(k) + 1, false});
    }
    int next = static_cast<int>(lists.order.size()) + 1;
    for (const std::string& name : lists.randomLevels) {
        if (seen.count(name)) continue;
        for (size_t t = 0; t < lists.levels.size(); ++t)
            if (lists.levels[t] == name) {
                out.push_back({name, static_cast<int>(t), next++, true});
                seen.insert(name);
                break;
            }
    }
    return out;
}

std::string ShippedName(const Shipped& s) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0: the whole name.
    std::string n = s.name.substr(s.name.rfind('/') + 1);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n + (s.pool ? "_Pool" : "");
}

}  // namespace br::test
