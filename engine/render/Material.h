#pragma once
// Materials: a shader's inputs by name. The lit shader reads _BaseColor, _BaseMap (with its
// offset and scale), _EmissionColor; an instanced draw reads its records from the buffer bound
// as _PerInstanceItemData. Renderers that share a Material (the same object) batch together.
//
//   auto red = std::make_shared<br::Material>("Red");
//   red->SetColor("_BaseColor", {0.9f, 0.1f, 0.1f});
//   red->SetTexture("_BaseMap", br::Texture::Load("Textures/dots.png"));
//   red->SetTextureScale("_BaseMap", {4, 4});
//
// In scene files a material is a name (registered, or the file Materials/<name>.json under the
// resources root) or an inline object: {"_BaseColor": "#FF8800", "_BaseMap": "Textures/a.png",
// "_BaseMap_ST": [scaleX, scaleY, offsetX, offsetY], "_EmissionColor": [0, 0, 0], "transparent": false}.
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Color.h"
#include "engine/render/GpuBuffer.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/scene/Reflection.h"

namespace br {

class Material {
public:
    Material() = default;
    explicit Material(std::string name) : name_(std::move(name)) {}
    // A copy with its own properties (a renderer's own instance of a shared material).
    std::shared_ptr<Material> Clone() const;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

    bool HasProperty(std::string_view name) const { return props_.count(name) > 0; }
    void SetColor(std::string_view name, const Color& c) { Prop(name).value = c.ToVec4(); }
    Color GetColor(std::string_view name, Color fallback = Color::White()) const;
    void SetFloat(std::string_view name, float v) { Prop(name).value = glm::vec4(v, 0, 0, 0); }
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    void SetVector(std::string_view name, const glm::vec4& v) { Prop(name).value = v; }
    glm::vec4 GetVector(std::string_view name, glm::vec4 fallback = glm::vec4(0.0f)) const;
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t) { Prop(name).texture = std::move(t); }
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    void SetTextureScale(std::string_view name, glm::vec2 s);
    void SetTextureOffset(std::string_view name, glm::vec2 o);
    glm::vec2 GetTextureScale(std::string_view name) const;
    glm::vec2 GetTextureOffset(std::string_view name) const;
    void SetBuffer(std::string_view name, std::shared_ptr<GpuBuffer> b) { Prop(name).buffer = std::move(b); }
    std::shared_ptr<GpuBuffer> GetBuffer(std::string_view name) const;

    // Shortcuts for _BaseColor.
    Color color() const { return GetColor("_BaseColor"); }
    void SetColor(const Color& c) { SetColor("_BaseColor", c); }

    // Alpha-blended, drawn after the opaque objects, no depth writes.
    bool transparent = false;

    // Named materials for scene files. Find looks in the registry, then loads Materials/<name>.
    static std::shared_ptr<Material> Find(std::string_view name);
    static void Register(std::string name, std::shared_ptr<Material> material);
    static void ClearRegistry();
    // Reads the inline form above; null and `error` set on a bad value.
    [[nodiscard]] static std::shared_ptr<Material> FromJson(const json& j, std::string name, std::string& error);
    // The lit white material renderers fall back to.
    static std::shared_ptr<Material> Default();

private:
    struct Property {
        glm::vec4 value{0.0f};
        glm::vec4 st{1, 1, 0, 0};  // texture scale xy, offset zw
        std::shared_ptr<Texture> texture;
        std::shared_ptr<GpuBuffer> buffer;
    };
    Property& Prop(std::string_view name);
    const Property* Get(std::string_view name) const;
    std::string name_;
    std::map<std::string, Property, std::less<>> props_;
};

// Scene-file codecs: a mesh by name ("Cube", "Sphere", "Plane", "Quad" or a registered one); a
// material by name or inline.
template <>
struct FieldCodec<std::shared_ptr<Mesh>> {
    static bool Read(const json& j, std::shared_ptr<Mesh>& m, LoadContext& ctx);
    static json Write(const std::shared_ptr<Mesh>& m) { return m ? json(m->name()) : json(nullptr); }
};
template <>
struct FieldCodec<std::shared_ptr<Material>> {
    static bool Read(const json& j, std::shared_ptr<Material>& m, LoadContext& ctx);
    static json Write(const std::shared_ptr<Material>& m) { return m ? json(m->name()) : json(nullptr); }
};

}  // namespace br
