#include "game/levels/LevelData.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Random.h"

namespace LevelFiles {
namespace {
using json = nlohmann::json;

// Builds the document from SAX events so that the depth limit and the string and number checks
// apply while parsing: a hostile file never becomes a deep or odd document.
class Builder : public nlohmann::json_sax<json> {
public:
    explicit Builder(std::string_view text) : text_(text) {}

    json root;
    std::string error;

    bool null() override { return Add(nullptr); }
    bool boolean(bool v) override { return Add(v); }
    bool number_integer(number_integer_t v) override { return Add(v); }
    bool number_unsigned(number_unsigned_t v) override { return Add(v); }
    bool number_float(number_float_t v, const string_t& literal) override {
        // The lexer turns an overflowing literal (1e400) into infinity.
        if (!std::isfinite(v)) return Fail("number " + literal.substr(0, 40) + " is out of range");
        return Add(v);
    }
    bool string(string_t& v) override {
        if (v.find('\0') != std::string::npos) return Fail("a string contains NUL");
        return Add(std::move(v));
    }
    bool binary(binary_t&) override { return Fail("binary values are not JSON text"); }
    bool start_object(std::size_t) override { return Open(json::object()); }
    bool key(string_t& k) override {
        if (k.find('\0') != std::string::npos) return Fail("a key contains NUL");
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(json::array()); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        if (!error.empty()) return false;
        // The library's message carries its own "line x, column y" prefix; ours names the file.
        std::string what = ex.what();
        if (size_t col = what.find("column "); col != std::string::npos)
            if (size_t colon = what.find(": ", col); colon != std::string::npos) what = what.substr(colon + 2);
        if (what.starts_with("[json.exception."))
            if (size_t close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
        const size_t end = std::min(position, text_.size());
        size_t line = 1, lineStart = 0;
        for (size_t i = 0; i + 1 < end; ++i)
            if (text_[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        error = std::to_string(line) + ":" + std::to_string(end > lineStart ? end - lineStart : 1) + ": " + what;
        return false;
    }

private:
    struct Frame {
        json* node;
        size_t count = 0;  // elements so far, for the path of an array element
        std::string key;   // the pending key of an object
    };

    std::string Path() const {
        std::string p;
        for (size_t k = 0; k < stack_.size(); ++k) {
            const Frame& f = stack_[k];
            // An outer array's element is the one being built; the innermost one's is the next.
            const size_t index = k + 1 == stack_.size() ? f.count : f.count - 1;
            // Appended piece by piece: GCC 12 at -O3 misreads "/" + std::string as overlapping copies.
            p += '/';
            p += f.node->is_array() ? std::to_string(index) : f.key.substr(0, 60);
        }
        return p.empty() ? "/" : p;
    }
    bool Fail(const std::string& message) {
        if (error.empty()) error = Path() + ": " + message;
        return false;
    }
    json* Place(json v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        Frame& top = stack_.back();
        if (top.node->is_array()) {
            auto& a = top.node->get_ref<json::array_t&>();
            a.push_back(std::move(v));
            ++top.count;
            return &a.back();
        }
        json& slot = (*top.node)[top.key];
        slot = std::move(v);
        return &slot;
    }
    bool Add(json v) {
        Place(std::move(v));
        return true;
    }
    bool Open(json container) {
        if (static_cast<int>(stack_.size()) >= kMaxDepth)
            return Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        stack_.push_back(Frame{Place(std::move(container))});
        return true;
    }
    bool Close() {
        stack_.pop_back();
        return true;
    }

    std::string_view text_;
    std::vector<Frame> stack_;
};

std::optional<json> Parse(std::string_view text, const std::string& source, std::string& error) {
    if (text.size() > kMaxFileBytes) {
        error = source + ": " + std::to_string(text.size()) + " bytes, more than the limit of " +
                std::to_string(kMaxFileBytes);
        return std::nullopt;
    }
    Builder b(text);
    const bool ok = json::sax_parse(text.begin(), text.end(), &b, json::input_format_t::json, true, false);
    if (!ok || !b.error.empty()) {
        // "file:line:column: ..." for bad JSON, "file: /json/path: ..." for a refused value.
        if (b.error.empty()) error = source + ": unreadable JSON";
        else error = source + (b.error[0] == '/' ? ": " : ":") + b.error;
        return std::nullopt;
    }
    return std::move(b.root);
}

// Field readers: the JSON path of the value is in `path`; each returns false with `error` set.
struct Reader {
    const std::string& source;
    std::string& error;

    bool Fail(const std::string& path, const std::string& message) {
        error = source + ": " + (path.empty() ? "/" : path) + ": " + message;
        return false;
    }
    bool Int(const json& j, const std::string& path, int32_t& out) {
        constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        if (j.is_number_integer()) {
            // Unsigned and signed 64-bit literals compared without converting either into the other.
            if (j.is_number_unsigned() ? j.get<uint64_t>() > static_cast<uint64_t>(hi)
                                       : (j.get<int64_t>() < static_cast<int64_t>(lo) || j.get<int64_t>() > static_cast<int64_t>(hi)))
                return Fail(path, "integer " + j.dump() + " is out of range for a 32-bit integer");
            out = static_cast<int32_t>(j.get<int64_t>());
            return true;
        }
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
        if (!Object(j, path)) return false;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!field(it.key(), it.value(), path + "/" + it.key())) return false;
        return true;
    }
    template <int N>
    bool Floats(const json& j, const std::string& path, float* out, const char* const (&names)[N]) {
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
        if (k != "levelLists") return true;
        if (!r.Array(v, p)) return false;
        out.levelLists.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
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
                if (ik == "position") return r.Floats(iv, ip, &item.position.x, kVec);
                if (ik == "rotation") {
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
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const LevelItemAndTransform& it : wrapper.items) {
        nlohmann::ordered_json o;
        o["levelItemName"] = it.levelItemName;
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
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

bool BuildExportList(int fixedCount, const std::vector<std::string>& randomNames, std::vector<LevelList>& out,
                     std::string& error) {
    out.clear();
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
        if (name.size() < 6) {
            error = "random level '" + name + "' has a name shorter than six characters";
            return false;
        }
        if (auto n = ParseInt32(std::string_view(name).substr(6))) out.emplace_back(*n, fixedCount + a);
    }
    return true;
}

}  // namespace LevelFiles
