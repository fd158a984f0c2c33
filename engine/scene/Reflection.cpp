/*
 * Holds the process-wide registry of component types and the JSON readers for quaternions, colours
 * and curves. Declare enters a type through Insert, a TypeBuilder then fills in its fields and
 * methods, and later lookups go by name or by C++ type. The readers return false on bad input
 * after recording the failure in the LoadContext, which keeps only the first message.
 */
#include "engine/scene/Reflection.h"

#include <map>

namespace br {
namespace {
// byName owns the entries and byType points into them. This relies on std::map never moving its
// nodes, so pointers and references stay valid as more types register.
struct Registry {
    std::map<std::string, TypeInfo, std::less<>> byName;
    std::map<std::type_index, TypeInfo*> byType;
};
// Built on first call, since registrations run from static initialisers in other source files,
// whose order is not fixed.
Registry& R() {
    static Registry r;
    return r;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

TypeInfo& TypeRegistry::Insert(std::string_view name, std::type_index type) {
    auto& r = R();
    auto it = r.byName.find(name);
    if (it == r.byName.end())
        it = r.byName.emplace(std::string(name), TypeInfo{std::string(name), type, std::nullopt, {}, {}, {}}).first;
    r.byType[type] = &it->second;
    return it->second;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& r = R();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : &it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    auto& r = R();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

const FieldInfo* TypeRegistry::FindField(const TypeInfo& type, std::string_view field) {
    // The type's own fields come first, so a derived field hides a base field of the same name.
    // Bases are resolved at lookup, so a base may register after its derived type; one that never
    // registers ends the walk.
    for (const TypeInfo* t = &type; t; t = t->base ? Find(*t->base) : nullptr)
        for (const auto& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const MethodFn* TypeRegistry::FindMethod(std::type_index type, std::string_view method) {
    for (const TypeInfo* t = Find(type); t; t = t->base ? Find(*t->base) : nullptr)
        for (const auto& [name, fn] : t->methods)
            if (name == method) return &fn;
    return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& [name, info] : R().byName) out.push_back(&info);
    return out;
}

bool FieldCodec<glm::quat>::Read(const json& j, glm::quat& q, LoadContext& ctx) {
    if (j.is_object() && j.contains("euler")) {
        glm::vec3 e;
        // The path is extended so that a failure names the euler member, and put back only on
        // success.
        const std::string base = ctx.path;
        ctx.path += "/euler";
        if (!ReadFloats<3>(j["euler"], &e[0], ctx)) return false;
        ctx.path = base;
        q = glm::quat(glm::radians(e));
        return true;
    }
    float v[4];
    if (!ReadFloats<4>(j, v, ctx)) return false;
    // The file order is x, y, z, w, but the glm constructor takes w first.
    q = glm::normalize(glm::quat(v[3], v[0], v[1], v[2]));
    return true;
}

bool FieldCodec<Color>::Read(const json& j, Color& c, LoadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float ch[4] = {1, 1, 1, 1};
            // Each step reads the two digits after position i, and i / 2 picks the channel.
            // "#FF8000" gives 1, 128/255 and 0, with alpha left at 1.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) return ctx.Fail("bad colour '" + s + "'");
                ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            c = {ch[0], ch[1], ch[2], ch[3]};
            return true;
        }
        return ctx.Fail("bad colour '" + s + "': expected #RRGGBB or #RRGGBBAA");
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return ctx.Fail("expected a colour [r, g, b(, a)]");
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return ctx.Fail("expected a colour [r, g, b(, a)]");
        if (!ReadNumber(j[i], ch[i], ctx)) return false;
    }
    c = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

bool FieldCodec<AnimationCurve>::Read(const json& j, AnimationCurve& c, LoadContext& ctx) {
    const json* keys = &j;
    if (j.is_object()) {
        if (!j.contains("keys")) return ctx.Fail("expected a curve {\"keys\": [[t, v, in, out], ...]}");
        keys = &j["keys"];
    }
    if (!keys->is_array()) return ctx.Fail("expected a curve {\"keys\": [[t, v, in, out], ...]}");
    // Keys are gathered aside, so a bad key leaves the caller's curve untouched.
    std::vector<Keyframe> ks;
    for (const auto& k : *keys) {
        if (!k.is_array() || k.size() < 2 || k.size() > 4) return ctx.Fail("a curve key is [time, value, in, out]");
        for (const auto& n : k)
            if (!n.is_number()) return ctx.Fail("a curve key is [time, value, in, out]");
        Keyframe key;
        if (!ReadNumber(k[0], key.time, ctx) || !ReadNumber(k[1], key.value, ctx)) return false;
        if (k.size() > 2 && !ReadNumber(k[2], key.inTangent, ctx)) return false;
        // A key without an out tangent reuses its in tangent: [1, 5, 2] gets 2 for both.
        key.outTangent = key.inTangent;
        if (k.size() > 3 && !ReadNumber(k[3], key.outTangent, ctx)) return false;
        ks.push_back(key);
    }
    c = AnimationCurve(std::move(ks));
    return true;
}

json FieldCodec<AnimationCurve>::Write(const AnimationCurve& c) {
    json keys = json::array();
    // All four values are written even when the tangents match, so Read takes each back as stored.
    for (const auto& k : c.Keys()) keys.push_back(json::array({k.time, k.value, k.inTangent, k.outTangent}));
    return json{{"keys", keys}};
}

}  // namespace br
