/*
 * Turns the text of level lists and item files into records and back, and builds the entries of
 * the developer export. Both readers take the same path: Parse makes the whole JSON document under
 * the size and depth limits, then a Reader on the stack walks it, handing each value down with its
 * JSON path. The first value that does not fit sets the error and returns false through every
 * nested callback, and the half-filled record is dropped. The writers go the other way through
 * ordered JSON. BuildExportList touches no JSON: it draws template names and takes their numbers
 * with ParseInt32.
 */
#include "game/levels/LevelData.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Json.h"
#include "engine/core/Random.h"

namespace LevelFiles {
namespace {
using json = nlohmann::json;

// The cap is applied to the text here as well as to the file size in Level.cpp, so text that
// reaches the readers by another way is bounded too.
std::optional<json> Parse(std::string_view text, const std::string& source, std::string& error) {
    return br::ReadJson(text, source, error, br::JsonLimits{kMaxFileBytes, kMaxDepth});
}

// Field readers: the JSON path of the value is in `path`; each returns false with `error` set.
struct Reader {
    // Both are references to the caller's strings, so a Reader must not outlive the call that made
    // it.
    const std::string& source;
    std::string& error;

    // Returns false in every case, so a field reader can report and give up in one return
    // statement. An empty path is the document's root and is shown as "/".
    bool Fail(const std::string& path, const std::string& message) {
        error = source + ": " + (path.empty() ? "/" : path) + ": " + message;
        return false;
    }
    bool Int(const json& j, const std::string& path, int32_t& out) {
        constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        // Non-negative literals are held as unsigned and negative ones as signed, so each is
        // compared in its own type. 3000000000 is refused here, before the narrowing cast could
        // wrap it.
        if (j.is_number_integer()) {
            // Unsigned and signed 64-bit literals compared without converting either into the other.
            if (j.is_number_unsigned() ? j.get<uint64_t>() > static_cast<uint64_t>(hi)
                                       : (j.get<int64_t>() < static_cast<int64_t>(lo) || j.get<int64_t>() > static_cast<int64_t>(hi)))
                return Fail(path, "integer " + j.dump() + " is out of range for a 32-bit integer");
            out = static_cast<int32_t>(j.get<int64_t>());
            return true;
        }
        // A literal with a fraction or an exponent arrives as a double: 3.0 and 1e3 are taken as 3
        // and 1000, 3.5 is refused. The range test comes first because casting a double that does
        // not fit is undefined behaviour. A double holds both 32-bit bounds exactly, so the
        // comparison loses nothing.
        if (j.is_number_float()) {
            const double d = j.get<double>();
            if (!(d >= lo && d <= hi)) return Fail(path, "number " + j.dump() + " is out of range for a 32-bit integer");
            if (d != std::trunc(d)) return Fail(path, "expected a whole number, not " + j.dump());
            out = static_cast<int32_t>(d);
            return true;
        }
        return Fail(path, "expected an integer");
    }
    bool Float(const json& j, const std::string& path, float& out) {
        if (!j.is_number()) return Fail(path, "expected a number");
        const double d = j.get<double>();
        // Checked while still a double: 1e300 is a valid JSON number but has no float value to
        // convert to.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            return Fail(path, "number " + j.dump() + " is out of range for a 32-bit float");
        out = static_cast<float>(d);
        return true;
    }
    bool String(const json& j, const std::string& path, std::string& out) {
        if (!j.is_string()) return Fail(path, "expected a string");
        out = j.get<std::string>();
        return true;
    }
    bool Object(const json& j, const std::string& path) { return j.is_object() || Fail(path, "expected an object"); }
    bool Array(const json& j, const std::string& path) { return j.is_array() || Fail(path, "expected an array"); }

    // Calls field(key, value, path) for every key; the field reader skips the keys it lacks.
    template <class F>
    bool Fields(const json& j, const std::string& path, F&& field) {
        // The path grows by one key per level, which gives errors such as "/items/2/position/x".
        if (!Object(j, path)) return false;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!field(it.key(), it.value(), path + "/" + it.key())) return false;
        return true;
    }
    template <int N>
    bool Floats(const json& j, const std::string& path, float* out, const char* const (&names)[N]) {
        // `out` must point to N floats in the order of `names`. A component the object lacks keeps
        // the value it had, and other keys are skipped.
        return Fields(j, path, [&](const std::string& k, const json& v, const std::string& p) {
            for (int i = 0; i < N; ++i)
                if (k == names[i]) return Float(v, p, out[i]);
            return true;
        });
    }
};

double Shortest(float f) {
    // The shortest decimal that reads back as the same float: 0.1f is written 0.1. (The fewest
    // significant digits that do, rounded correctly; nine always do.)
    if (!std::isfinite(f)) return f;
    char buf[32];
    // One third as a float needs eight digits: 0.3333333 reads back as the float below it,
    // 0.33333334 as the same one. The result is parsed as a double because the JSON writer prints
    // doubles, and the plain cast of 0.1f would come out as 0.10000000149011612.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) return std::strtod(buf, nullptr);
    }
    return f;
}
}  // namespace

std::optional<LevellistSerializer> ReadLevelList(std::string_view text, const std::string& source, std::string& error) {
    auto doc = Parse(text, source, error);
    if (!doc) return std::nullopt;
    Reader r{source, error};
    LevellistSerializer out;
    const bool ok = r.Fields(*doc, "", [&](const std::string& k, const json& v, const std::string& p) {
        // A document without this key is still a success and gives an empty list.
        if (k != "levelLists") return true;
        if (!r.Array(v, p)) return false;
        out.levelLists.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            // The entry is added before its fields are read, so an empty object still takes its
            // place, with both indices 0. Entries are found by position, so dropping one would
            // shift the levels after it.
            LevelList& e = out.levelLists.emplace_back();
            const bool entryOk = r.Fields(v[i], p + "/" + std::to_string(i), [&](const std::string& ek, const json& ev,
                                                                                  const std::string& ep) {
                if (ek == "fakeIndex") return r.Int(ev, ep, e.fakeIndex);
                if (ek == "levelIndex") return r.Int(ev, ep, e.levelIndex);
                return true;
            });
            if (!entryOk) return false;
        }
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}

std::optional<SerializableWrapper> ReadLevelItems(std::string_view text, const std::string& source, std::string& error) {
    auto doc = Parse(text, source, error);
    if (!doc) return std::nullopt;
    Reader r{source, error};
    SerializableWrapper out;
    static constexpr const char* kVec[] = {"x", "y", "z"};
    static constexpr const char* kQuat[] = {"x", "y", "z", "w"};
    const bool ok = r.Fields(*doc, "", [&](const std::string& k, const json& v, const std::string& p) {
        if (k != "items") return true;
        if (!r.Array(v, p)) return false;
        out.items.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            LevelItemAndTransform& item = out.items.emplace_back();
            const bool itemOk = r.Fields(v[i], p + "/" + std::to_string(i), [&](const std::string& ik, const json& iv,
                                                                                 const std::string& ip) {
                if (ik == "levelItemName") return r.String(iv, ip, item.levelItemName);
                // Writes through the address of x into y and z, relying on the three floats of a
                // vec3 lying next to each other.
                if (ik == "position") return r.Floats(iv, ip, &item.position.x, kVec);
                if (ik == "rotation") {
                    // Goes through an array in the file's order, x y z w, because the glm
                    // constructor takes w first. It starts from the current zeros, so {"w": 1}
                    // alone gives the unrotated quaternion.
                    float q[4] = {item.rotation.x, item.rotation.y, item.rotation.z, item.rotation.w};
                    if (!r.Floats(iv, ip, q, kQuat)) return false;
                    item.rotation = glm::quat(q[3], q[0], q[1], q[2]);
                    return true;
                }
                if (ik == "materialNames") {
                    if (!r.Array(iv, ip)) return false;
                    item.materialNames.resize(iv.size());
                    for (size_t m = 0; m < iv.size(); ++m)
                        if (!r.String(iv[m], ip + "/" + std::to_string(m), item.materialNames[m])) return false;
                }
                return true;
            });
            if (!itemOk) return false;
        }
        return true;
    });
    if (!ok) return std::nullopt;
    return out;
}

std::string WriteLevelList(const LevellistSerializer& list) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const LevelList& e : list.levelLists)
        entries.push_back(nlohmann::ordered_json{{"fakeIndex", e.fakeIndex}, {"levelIndex", e.levelIndex}});
    nlohmann::ordered_json root;
    root["levelLists"] = std::move(entries);
    return root.dump(4) + "\n";
}

std::string WriteLevelItems(const SerializableWrapper& wrapper) {
    // Ordered JSON keeps the keys as inserted; the plain type would sort them and put
    // materialNames before position.
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const LevelItemAndTransform& it : wrapper.items) {
        nlohmann::ordered_json o;
        o["levelItemName"] = it.levelItemName;
        // Each inner pair starts with a string, so the braces make an object with the keys x, y
        // and z, not an array of arrays.
        o["position"] = {{"x", Shortest(it.position.x)}, {"y", Shortest(it.position.y)}, {"z", Shortest(it.position.z)}};
        o["rotation"] = {{"x", Shortest(it.rotation.x)},
                         {"y", Shortest(it.rotation.y)},
                         {"z", Shortest(it.rotation.z)},
                         {"w", Shortest(it.rotation.w)}};
        o["materialNames"] = it.materialNames;
        items.push_back(std::move(o));
    }
    nlohmann::ordered_json root;
    root["items"] = std::move(items);
    return root.dump(4) + "\n";
}

std::optional<int32_t> ParseInt32(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    // from_chars takes a leading minus but no plus, so the plus is removed by hand. The sign after
    // it is checked because "+-5" would otherwise be read as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up: "12a" stops at the letter and is refused, as is a number
    // beyond 32 bits.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

bool BuildExportList(int fixedCount, const std::vector<std::string>& randomNames, std::vector<LevelList>& out,
                     std::string& error) {
    out.clear();
    // The constructor takes levelIndex first and fakeIndex second, the reverse of the fields'
    // order.
    for (int i = 0; i < fixedCount; ++i) out.emplace_back(i, i);
    if (randomNames.empty()) {
        error = "the random level pool is empty";
        return false;
    }
    const int pool = static_cast<int>(randomNames.size());
    for (int a = 0; a < kExportDraws; ++a) {
        // The pool's last template is never drawn (the upper bound is exclusive): stored lists
        // were made this way, keep it.
        const std::string& name = randomNames[static_cast<size_t>(br::Random::Range(0, pool - 1))];
        // substr throws when its start lies past the end, so shorter names must stop here. A name
        // of exactly six characters passes and leaves an empty text, which ParseInt32 turns down.
        if (name.size() < 6) {
            error = "random level '" + name + "' has a name shorter than six characters";
            return false;
        }
        // With fixedCount 30, drawing "Level_17" at a = 2 adds levelIndex 17 with fakeIndex 32. A
        // name without a number there adds nothing but uses up its draw, so the labels can have
        // gaps and the list can be shorter than fixedCount + kExportDraws.
        if (auto n = ParseInt32(std::string_view(name).substr(6))) out.emplace_back(*n, fixedCount + a);
    }
    return true;
}

}  // namespace LevelFiles
