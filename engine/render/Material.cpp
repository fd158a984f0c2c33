/*
 * Stores material properties by name and finds materials by name for the scene loader. A lookup
 * tries the registry, then the built-in default, then a JSON file, and a material read from a file
 * is registered so that later lookups share the same object. The field codecs at the end use this
 * path for names, and build a separate material from an object written inline.
 */
#include "engine/render/Material.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace br {
namespace {
// std::less<> lets a string_view be looked up without making a std::string.
std::map<std::string, std::shared_ptr<Material>, std::less<>>& Registry() {
    static std::map<std::string, std::shared_ptr<Material>, std::less<>> r;
    return r;
}
}  // namespace

// The property table is copied but the textures and buffers it points to stay shared. The clone
// keeps the name yet is not registered, so Find does not return it.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(name_);
    m->props_ = props_;
    m->transparent = transparent;
    return m;
}

// For writers: a missing property is created. Readers go through Get, which adds nothing.
Material::Property& Material::Prop(std::string_view name) {
    auto it = props_.find(name);
    if (it == props_.end()) it = props_.emplace(std::string(name), Property{}).first;
    return it->second;
}

const Material::Property* Material::Get(std::string_view name) const {
    auto it = props_.find(name);
    return it == props_.end() ? nullptr : &it->second;
}

Color Material::GetColor(std::string_view name, Color fallback) const {
    const Property* p = Get(name);
    return p ? Color::FromVec4(p->value) : fallback;
}
// The fallback serves only a name with no property at all. One created by SetTextureScale, say,
// already has a value, and that is returned instead.
float Material::GetFloat(std::string_view name, float fallback) const {
    const Property* p = Get(name);
    return p ? p->value.x : fallback;
}
glm::vec4 Material::GetVector(std::string_view name, glm::vec4 fallback) const {
    const Property* p = Get(name);
    return p ? p->value : fallback;
}
std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
    const Property* p = Get(name);
    return p ? p->texture : nullptr;
}
// Scale sits in st.xy and offset in st.zw, so setting one leaves the other as it was.
void Material::SetTextureScale(std::string_view name, glm::vec2 s) {
    auto& p = Prop(name);
    p.st.x = s.x;
    p.st.y = s.y;
}
void Material::SetTextureOffset(std::string_view name, glm::vec2 o) {
    auto& p = Prop(name);
    p.st.z = o.x;
    p.st.w = o.y;
}
glm::vec2 Material::GetTextureScale(std::string_view name) const {
    const Property* p = Get(name);
    return p ? glm::vec2(p->st.x, p->st.y) : glm::vec2(1.0f);
}
glm::vec2 Material::GetTextureOffset(std::string_view name) const {
    const Property* p = Get(name);
    return p ? glm::vec2(p->st.z, p->st.w) : glm::vec2(0.0f);
}
std::shared_ptr<GpuBuffer> Material::GetBuffer(std::string_view name) const {
    const Property* p = Get(name);
    return p ? p->buffer : nullptr;
}

void Material::Register(std::string name, std::shared_ptr<Material> material) {
    // The name is used here before it is moved from below. An existing entry is replaced, while
    // holders of the old material keep it.
    if (material && material->name().empty()) material->SetName(name);
    Registry()[std::move(name)] = std::move(material);
}

// Default() has its own static and survives this. Materials still held elsewhere live on, but the
// next Find reads the file again and makes a second object.
void Material::ClearRegistry() { Registry().clear(); }

// One object shared by all callers: a change to it shows everywhere, so Clone it first.
std::shared_ptr<Material> Material::Default() {
    static std::shared_ptr<Material> m = [] {
        auto d = std::make_shared<Material>("Default");
        d->SetColor({1, 1, 1, 1});
        return d;
    }();
    return m;
}

std::shared_ptr<Material> Material::FromJson(const json& j, std::string name, std::string& error) {
    if (!j.is_object()) {
        error = "a material is a name or an object";
        return nullptr;
    }
    auto m = std::make_shared<Material>(std::move(name));
    LoadContext ctx;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        if (key == "name") {
            if (v.is_string()) m->SetName(v.get<std::string>());
        } else if (key == "transparent") {
            // A failed read leaves its message in ctx; break ends the loop, and the check after it
            // returns the error.
            if (!FieldCodec<bool>::Read(v, m->transparent, ctx)) break;
        } else if (key == "_BaseMap" || key == "_MainTex") {
            if (!v.is_string()) {
                error = key + ": expected a texture name";
                return nullptr;
            }
            auto tex = Texture::Load(v.get<std::string>());
            if (!tex) {
                error = key + ": texture '" + v.get<std::string>() + "' not loaded";
                return nullptr;
            }
            m->SetTexture("_BaseMap", tex);
        } else if (key == "_BaseMap_ST") {
            // Scale first, then offset: [2, 2, 0.5, 0] repeats twice each way and shifts by 0.5 in
            // x.
            glm::vec4 st;
            if (!ReadFloats<4>(v, &st[0], ctx)) break;
            m->SetTextureScale("_BaseMap", {st.x, st.y});
            // Keys ending in Color are tested before the general four-number case, so they go
            // through the colour codec.
            m->SetTextureOffset("_BaseMap", {st.z, st.w});
        } else if (key.ends_with("Color")) {
            Color c;
            if (!FieldCodec<Color>::Read(v, c, ctx)) break;
            m->SetColor(key, c);
        } else if (v.is_number()) {
            float f = 0;
            if (!ReadNumber(v, f, ctx)) break;
            m->SetFloat(key, f);
        } else if (v.is_array() && v.size() == 4) {
            glm::vec4 vec;
            if (!ReadFloats<4>(v, &vec[0], ctx)) break;
            m->SetVector(key, vec);
        } else {
            error = "unknown material property '" + key + "'";
            return nullptr;
        }
    }
    if (!ctx.error.empty()) {
        error = ctx.error;
        return nullptr;
    }
    if (!m->HasProperty("_BaseColor")) m->SetColor({1, 1, 1, 1});
    return m;
}

std::shared_ptr<Material> Material::Find(std::string_view name) {
    auto& reg = Registry();
    if (auto it = reg.find(name); it != reg.end()) return it->second;
    if (name == "Default") return Default();
    const std::string file = "Materials/" + std::string(name);
    // The name becomes part of a path, so it is checked before any file is touched.
    if (!Resources::IsSafeName(file) || !Resources::Exists(file)) return nullptr;
    auto text = Resources::LoadText(file);
    if (!text) return nullptr;
    std::string error;
    auto j = ReadJson(*text, Resources::Locate(file).value_or(file).string(), error);
    // FromJson runs only on text that parsed, so error holds either the parse error or the refused
    // value.
    auto m = j ? FromJson(*j, std::string(name), error) : nullptr;
    if (!m) {
        // A JSON error names the file with its line and column; a refused value names the key.
        Log::Error("material '", name, "' not loaded: ", error);
        return nullptr;
    }
    // Registered under the name asked for, even if the file's own "name" differs. Failures are not
    // remembered: the next Find tries and logs again.
    reg.emplace(std::string(name), m);
    return m;
}

bool FieldCodec<std::shared_ptr<Mesh>>::Read(const json& j, std::shared_ptr<Mesh>& m, LoadContext& ctx) {
    if (j.is_null()) {
        m = nullptr;
        return true;
    }
    if (!j.is_string()) return ctx.Fail("expected a mesh name");
    // An unknown name leaves m null, not at its former value; a value of the wrong type leaves it
    // untouched.
    m = Mesh::Find(j.get<std::string>());
    if (!m) return ctx.Fail("unknown mesh '" + j.get<std::string>() + "'");
    return true;
}

bool FieldCodec<std::shared_ptr<Material>>::Read(const json& j, std::shared_ptr<Material>& m, LoadContext& ctx) {
    if (j.is_null()) {
        m = nullptr;
        return true;
    }
    if (j.is_string()) {
        m = Material::Find(j.get<std::string>());
        if (!m) return ctx.Fail("unknown material '" + j.get<std::string>() + "'");
        return true;
    }
    std::string error;
    // Each inline object makes its own unregistered material, called "Inline" unless it has a
    // "name". Numbers and arrays also come here and are refused by FromJson.
    m = Material::FromJson(j, "Inline", error);
    if (!m) return ctx.Fail(error);
    return true;
}

}  // namespace br
