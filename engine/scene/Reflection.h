#pragma once
// A small reflection table: each component type registers its name, a factory and its fields
// once; scene and template files are read through it.
//
//   // at file scope
//   struct Spinner : Component {
//       float speed = 90;
//       Ref<GameObject> target;
//       void Flip() { speed = -speed; }
//   };
//   BR_REGISTER_COMPONENT(Spinner) {
//       t.Field("speed", &Spinner::speed);
//       t.Field("target", &Spinner::target);   // Ref<GameObject>: "@someId" in the file
//       t.Method("Flip", &Spinner::Flip);      // callable by name through Invoke
//   }
//
// Field types: bool, integers, floats, std::string, glm vec2/3/4 and quat, Color,
// AnimationCurve, enums (by value or by name, see BR_ENUM_NAMES), std::vector of any of these,
// Ref<GameObject> and Ref<SomeComponent>, records with a static Reflect, and resources with a
// FieldCodec specialisation of their own.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Curve.h"
#include "engine/core/Handle.h"
#include "engine/scene/GameObject.h"

namespace br {

using json = nlohmann::json;
using MethodFn = std::function<void(Component&)>;

// What a field reader needs: where it is (for messages) and how to reach other objects of the file.
struct LoadContext {
    std::string file;
    std::string path;  // JSON pointer of the value being read
    std::function<GameObject*(std::string_view id)> findObject;
    std::vector<std::function<bool(LoadContext&)>> fixups;  // run once every object exists
    std::string error;

    bool Fail(std::string_view message) {
        if (error.empty()) error = file + ": " + (path.empty() ? "/" : path) + ": " + std::string(message);
        return false;
    }
};

template <class T, class Enable = void>
struct FieldCodec;  // static bool Read(const json&, T&, LoadContext&); static json Write(const T&);

// Enum names for files: BR_ENUM_NAMES(ColorType, "BLACK", "BLUE", ...) in value order from 0.
template <class E>
struct EnumNames {
    static constexpr bool defined = false;
};
#define BR_ENUM_NAMES(E, ...)                                                          \
    template <>                                                                        \
    struct br::EnumNames<E> {                                                          \
        static constexpr bool defined = true;                                          \
        static constexpr std::array names{__VA_ARGS__};                                \
    }

template <class E>
std::optional<E> EnumFromName(std::string_view name) {
    if constexpr (EnumNames<E>::defined) {
        for (size_t i = 0; i < EnumNames<E>::names.size(); ++i)
            if (name == EnumNames<E>::names[i]) return static_cast<E>(i);
    }
    return std::nullopt;
}
template <class E>
std::string EnumName(E value) {
    if constexpr (EnumNames<E>::defined) {
        const auto i = static_cast<size_t>(value);
        if (i < EnumNames<E>::names.size()) return EnumNames<E>::names[i];
    }
    return std::to_string(static_cast<long long>(value));
}

// A JSON number as T when it fits: an integer field takes only whole numbers within its range
// (2147483648 is no 32-bit integer, it would wrap), a float field only finite values within the
// float range (1e300 would become infinity). Converting anything else is undefined behaviour.
template <class T>
bool ReadNumber(const json& j, T& v, LoadContext& ctx) {
    if (!j.is_number()) return ctx.Fail("expected a number");
    if constexpr (std::is_integral_v<T>) {
        if (!j.is_number_integer()) return ctx.Fail("expected an integer");
        using L = std::numeric_limits<T>;
        bool fits;
        if (j.is_number_unsigned()) {
            fits = j.get<uint64_t>() <= static_cast<uint64_t>(L::max());
        } else if constexpr (std::is_signed_v<T>) {
            fits = j.get<int64_t>() >= static_cast<int64_t>(L::min()) && j.get<int64_t>() <= static_cast<int64_t>(L::max());
        } else {
            fits = j.get<int64_t>() >= 0 && static_cast<uint64_t>(j.get<int64_t>()) <= static_cast<uint64_t>(L::max());
        }
        if (!fits) return ctx.Fail("integer " + j.dump() + " is out of range for this field");
        v = j.is_number_unsigned() ? static_cast<T>(j.get<uint64_t>()) : static_cast<T>(j.get<int64_t>());
    } else {
        const double d = j.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
            return ctx.Fail("number " + j.dump() + " is out of range for this field");
        v = static_cast<T>(d);
    }
    return true;
}

template <>
struct FieldCodec<bool> {
    static bool Read(const json& j, bool& v, LoadContext& ctx) {
        if (j.is_boolean()) v = j.get<bool>();
        else if (j.is_number_unsigned()) v = j.get<uint64_t>() != 0;
        else if (j.is_number_integer()) v = j.get<int64_t>() != 0;
        else return ctx.Fail("expected a boolean");
        return true;
    }
    static json Write(bool v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(const json& j, T& v, LoadContext& ctx) { return ReadNumber(j, v, ctx); }
    static json Write(T v) { return v; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool Read(const json& j, E& v, LoadContext& ctx) {
        if (j.is_number()) {
            // A number names a value only when the enumeration has it (a colour of 99 or -1 is none).
            std::underlying_type_t<E> raw{};
            if (!ReadNumber(j, raw, ctx)) return false;
            if constexpr (EnumNames<E>::defined) {
                if (raw < 0 || static_cast<size_t>(raw) >= EnumNames<E>::names.size())
                    return ctx.Fail("no enumeration value " + j.dump());
            }
            v = static_cast<E>(raw);
            return true;
        }
        if (j.is_string()) {
            if (auto e = EnumFromName<E>(j.get<std::string>())) {
                v = *e;
                return true;
            }
            return ctx.Fail("unknown enumeration value '" + j.get<std::string>() + "'");
        }
        return ctx.Fail("expected an enumeration name or number");
    }
    static json Write(E v) {
        if constexpr (EnumNames<E>::defined) return EnumName(v);
        return static_cast<long long>(v);
    }
};

template <>
struct FieldCodec<std::string> {
    static bool Read(const json& j, std::string& v, LoadContext& ctx) {
        if (!j.is_string()) return ctx.Fail("expected a string");
        v = j.get<std::string>();
        return true;
    }
    static json Write(const std::string& v) { return v; }
};

template <int N>
bool ReadFloats(const json& j, float* out, LoadContext& ctx) {
    if (!j.is_array() || j.size() != N) return ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) return ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
        if (!ReadNumber(j[i], out[i], ctx)) return false;
    }
    return true;
}

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static bool Read(const json& j, V& v, LoadContext& ctx) { return ReadFloats<N>(j, &v[0], ctx); }
    static json Write(const V& v) {
        json a = json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};

// Quaternions: [x, y, z, w], or {"euler": [x, y, z]} in degrees.
template <>
struct FieldCodec<glm::quat> {
    static bool Read(const json& j, glm::quat& q, LoadContext& ctx);
    static json Write(const glm::quat& q) { return json::array({q.x, q.y, q.z, q.w}); }
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static bool Read(const json& j, Color& c, LoadContext& ctx);
    static json Write(const Color& c) { return json::array({c.r, c.g, c.b, c.a}); }
};

// Curves: {"keys": [[time, value, inTangent, outTangent], ...]}; tangents may be left out.
template <>
struct FieldCodec<AnimationCurve> {
    static bool Read(const json& j, AnimationCurve& c, LoadContext& ctx);
    static json Write(const AnimationCurve& c);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Read(const json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) return ctx.Fail("expected an array");
        // Sized once up front: references fixed up later point into these elements.
        v.clear();
        v.resize(j.size());
        const std::string base = ctx.path;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.path = base + "/" + std::to_string(i);
            if (!FieldCodec<T>::Read(j[i], v[i], ctx)) return false;
        }
        ctx.path = base;
        return true;
    }
    static json Write(const std::vector<T>& v) {
        json a = json::array();
        for (const auto& e : v) a.push_back(FieldCodec<T>::Write(e));
        return a;
    }
};

// References to objects of the same file: "@id" (null for none). A component reference takes
// that object's component of the field's type.
template <class T>
struct FieldCodec<Ref<T>> {
    static bool Read(const json& j, Ref<T>& r, LoadContext& ctx) {
        if (j.is_null()) {
            r = nullptr;
            return true;
        }
        if (!j.is_string() || j.get<std::string>().empty() || j.get<std::string>()[0] != '@')
            return ctx.Fail("expected a reference \"@id\" or null");
        std::string id = j.get<std::string>().substr(1);
        std::string where = ctx.path;
        Ref<T>* slot = &r;
        ctx.fixups.push_back([slot, id, where](LoadContext& c) {
            c.path = where;
            GameObject* go = c.findObject ? c.findObject(id) : nullptr;
            if (!go) return c.Fail("no object with id '" + id + "' in this file");
            if constexpr (std::is_same_v<T, GameObject>) {
                *slot = go;
            } else {
                T* comp = go->GetComponent<T>();
                if (!comp) return c.Fail("object '" + id + "' has no component of the referenced type");
                *slot = comp;
            }
            return true;
        });
        return true;
    }
    static json Write(const Ref<T>& r) { return r ? json("@?") : json(nullptr); }
};

// Records: a struct with `static void Reflect(auto& r) { r("name", &S::member); ... }`.
struct ReflectProbe {
    template <class M>
    void operator()(const char*, M) const {}
};
template <class S>
concept IsRecord = std::is_class_v<S> && requires(ReflectProbe& probe) { S::Reflect(probe); };

template <class S>
struct RecordCodec {
    static bool Read(const json& j, S& s, LoadContext& ctx) {
        if (!j.is_object()) return ctx.Fail("expected an object");
        const std::string base = ctx.path;
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool found = false, ok = true;
            auto visit = [&](const char* name, auto member) {
                if (found || it.key() != name) return;
                found = true;
                using M = std::remove_reference_t<decltype(s.*member)>;
                ctx.path = base + "/" + it.key();
                ok = FieldCodec<M>::Read(it.value(), s.*member, ctx);
            };
            S::Reflect(visit);
            if (!found) {
                ctx.path = base + "/" + it.key();
                return ctx.Fail("unknown field '" + it.key() + "'");
            }
            if (!ok) return false;
        }
        ctx.path = base;
        return true;
    }
    static json Write(const S& s) {
        json o = json::object();
        auto visit = [&](const char* name, auto member) {
            using M = std::remove_cvref_t<decltype(s.*member)>;
            o[name] = FieldCodec<M>::Write(s.*member);
        };
        S::Reflect(visit);
        return o;
    }
};

template <class S>
struct FieldCodec<S, std::enable_if_t<IsRecord<S>>> : RecordCodec<S> {};

// ---- component types ---------------------------------------------------------------

struct FieldInfo {
    std::string name;
    std::function<bool(Component&, const json&, LoadContext&)> read;
    std::function<json(const Component&)> write;
};

struct TypeInfo {
    std::string name;
    std::type_index type;
    std::optional<std::type_index> base;
    std::function<Component*(GameObject&)> add;
    std::vector<FieldInfo> fields;
    std::vector<std::pair<std::string, MethodFn>> methods;
};

class TypeRegistry {
public:
    template <class T>
    static TypeInfo& Declare(std::string_view name) {
        TypeInfo& info = Insert(name, typeid(T));
        info.add = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
        return info;
    }
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(std::type_index type);
    // Looks through the type and its registered bases.
    static const FieldInfo* FindField(const TypeInfo& type, std::string_view field);
    static const MethodFn* FindMethod(std::type_index type, std::string_view method);
    static std::vector<const TypeInfo*> All();

private:
    static TypeInfo& Insert(std::string_view name, std::type_index type);
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M, class C>
    TypeBuilder& Field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "field of another type");
        info_.fields.push_back(FieldInfo{
            name,
            [member](Component& c, const json& j, LoadContext& ctx) {
                return FieldCodec<M>::Read(j, static_cast<T&>(c).*member, ctx);
            },
            [member](const Component& c) { return FieldCodec<M>::Write(static_cast<const T&>(c).*member); }});
        return *this;
    }
    template <class C>
    TypeBuilder& Method(const char* name, void (C::*fn)()) {
        info_.methods.emplace_back(name, [fn](Component& c) { (static_cast<T&>(c).*fn)(); });
        return *this;
    }
    // Fields and methods of a registered base type are found through it.
    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        info_.base = std::type_index(typeid(B));
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T>
bool RegisterComponentType(const char* name, void (*reflect)(TypeBuilder<T>&)) {
    TypeBuilder<T> builder(TypeRegistry::Declare<T>(name));
    reflect(builder);
    return true;
}

}  // namespace br

#define BR_REGISTER_COMPONENT(T)                                                                     \
    static void br_reflect_##T(::br::TypeBuilder<T>&);                                               \
    [[maybe_unused]] static const bool br_registered_##T = ::br::RegisterComponentType<T>(#T, &br_reflect_##T); \
    static void br_reflect_##T([[maybe_unused]] ::br::TypeBuilder<T>& t)
