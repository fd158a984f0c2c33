#pragma once
// The two level files and their records: the level list (which level template each level number
// plays) and a level's item file (the objects that make up one level, their placement and the
// names of the materials that colour them).
//
//   {"levelLists": [{"fakeIndex": 0, "levelIndex": 0}, {"fakeIndex": 1, "levelIndex": 3}]}
//   {"items": [{"levelItemName": "Apple (2)", "position": {"x": 1, "y": 0, "z": 2},
//               "rotation": {"x": 0, "y": 0, "z": 0, "w": 1}, "materialNames": ["Red_Cherry"]}]}
//
// Reading rules, which the shipped levels rely on: keys a record lacks are skipped, an absent key
// leaves its field at the default, keys come in any order. The files come from designers (and
// from --assets work copies), so the reader is strict about everything else: a size cap, a
// nesting-depth limit applied while parsing (no deep document is ever built), numbers that must
// fit their field, no NUL inside strings. Every failure is one error line naming the file and the
// line and column or JSON path; nothing throws.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One entry of the level list: entry k is played as the level with 0-based index k.
struct LevelList {
    int32_t fakeIndex = 0;   // a label the export writes; the game never reads it
    int32_t levelIndex = 0;  // index into LevelManager::levels

    LevelList() = default;
    LevelList(int32_t _levelIndex, int32_t _fakeIndex) : fakeIndex(_fakeIndex), levelIndex(_levelIndex) {}
    bool operator==(const LevelList&) const = default;
};

struct LevellistSerializer {
    std::vector<LevelList> levelLists;
};

// One placed object of a level.
struct LevelItemAndTransform {
    // Template name; a copy counter such as " (3)" is ignored by the lookup.
    std::string levelItemName;
    glm::vec3 position{0.0f};
    // x, y, z, w with w the real part; all zero when the file leaves it out.
    glm::quat rotation{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<std::string> materialNames;

    LevelItemAndTransform() = default;
    LevelItemAndTransform(std::string _levelItemName, glm::vec3 _position, glm::quat _rotation,
                          std::vector<std::string> _materialNames)
        : levelItemName(std::move(_levelItemName)),
          position(_position),
          rotation(_rotation),
          materialNames(std::move(_materialNames)) {}
};

struct SerializableWrapper {
    std::vector<LevelItemAndTransform> items;

    SerializableWrapper() = default;
    explicit SerializableWrapper(std::vector<LevelItemAndTransform> _items) : items(std::move(_items)) {}
};

namespace LevelFiles {

// Hundreds of times the biggest shipped item file (a few KB), and small enough that a hostile
// file cannot make the document builder eat much memory.
inline constexpr size_t kMaxFileBytes = 4u << 20;
// The records need four levels ({"items": [{"position": {...}}]}); unknown keys may nest a little.
inline constexpr int kMaxDepth = 16;

// Parse a level list / level item file. On failure: nothing, and `error` set to
// "<source>:<line>:<column>: <problem>" for bad JSON or "<source>: <JSON path>: <problem>" for a
// value that does not fit its field.
[[nodiscard]] std::optional<LevellistSerializer> ReadLevelList(std::string_view text, const std::string& source, std::string& error);
[[nodiscard]] std::optional<SerializableWrapper> ReadLevelItems(std::string_view text, const std::string& source, std::string& error);

// Indented JSON with the keys in declaration order, as the reader expects it.
std::string WriteLevelList(const LevellistSerializer& list);
std::string WriteLevelItems(const SerializableWrapper& items);

// The developer export's list: one entry per fixed template (fakeIndex = levelIndex = i), then
// 10000 draws from the random pool (never its last template), each adding the number that the
// drawn template's name carries after its first six characters. Stops with `error` set when a
// drawn name is shorter than six characters or the pool is empty; `out` then holds the entries
// made so far.
bool BuildExportList(int fixedCount, const std::vector<std::string>& randomNames, std::vector<LevelList>& out,
                     std::string& error);
inline constexpr int kExportDraws = 10000;

// A decimal 32-bit integer with surrounding white space and a leading sign allowed.
std::optional<int32_t> ParseInt32(std::string_view text);

}  // namespace LevelFiles
