/*
 * Builds a flat ring or arc as a triangle mesh and hands it, with its material, to the filter and
 * renderer on the same object. The geometry setters store their value and go through one rebuild,
 * which makes the mesh and material on its first run and later refills the mesh only when the
 * shape differs from the last one built. Colour goes straight to the material and leaves the mesh
 * alone.
 */
#include "engine/render/Disc.h"

#include <algorithm>
#include <cmath>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"

namespace br {

void Disc::SetRadius(float r) {
    radius = r;
    Rebuild();
}
void Disc::SetThickness(float t) {
    thickness = t;
    Rebuild();
}
void Disc::SetArcStart(float radians) {
    arcStart = radians;
    Rebuild();
}
void Disc::SetArcEnd(float radians) {
    arcEnd = radians;
    Rebuild();
}
void Disc::SetArc(float start, float end) {
    arcStart = start;
    arcEnd = end;
    Rebuild();
}
void Disc::SetColor(const Color& c) {
    color = c;
    // Before the first Rebuild there is no material: the colour is only stored, and Rebuild passes
    // it on.
    if (material_) {
        // Flat: no light on it, the colour comes through the emission alone.
        material_->SetColor("_BaseColor", {0.0f, 0.0f, 0.0f, c.a});
        material_->SetColor("_EmissionColor", c);
        material_->transparent = c.a < 1.0f;
    }
}

void Disc::Awake() { Rebuild(); }

void Disc::Rebuild() {
    if (!mesh_) {
        mesh_ = std::make_shared<Mesh>("Disc");
        material_ = std::make_shared<Material>("Disc");
        SetColor(color);
        auto* filter = gameObject()->GetComponent<MeshFilter>();
        if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
        filter->mesh = mesh_;
        auto* renderer = gameObject()->GetComponent<MeshRenderer>();
        if (!renderer) renderer = gameObject()->AddComponent<MeshRenderer>();
        renderer->materials = {material_};
        renderer->shadowCasting = ShadowCastingMode::Off;
        renderer->receiveShadows = false;
    }
    const float outer = std::max(radius, 0.0f);
    // Radius 0.5 and thickness 0.1 put the inner edge at 0.4; a thickness above the radius stops
    // at 0, a filled disc. builtThickness_ keeps this inner radius, not the thickness.
    const float inner = std::max(outer - std::max(thickness, 0.0f), 0.0f);
    if (built_ && outer == builtRadius_ && inner == builtThickness_ && arcStart == builtStart_ && arcEnd == builtEnd_)
        return;
    built_ = true;
    builtRadius_ = outer;
    builtThickness_ = inner;
    builtStart_ = arcStart;
    builtEnd_ = arcEnd;

    mesh_->vertices.clear();
    mesh_->indices.clear();
    // An end at or before the start does not wrap round: start 5 and end 1 give a sweep of 0 and
    // an empty mesh.
    const float sweep = std::clamp(arcEnd - arcStart, 0.0f, kTwoPi);
    if (sweep > 0.0f && outer > 0.0f) {
        // segments is scaled to the arc and rounded up: 1 radian at 96 segments is 15.28, so 16
        // steps, 34 vertices and 96 indices.
        const int steps = std::max(1, static_cast<int>(std::ceil(sweep / kTwoPi * static_cast<float>(std::max(segments, 3)))));
        for (int i = 0; i <= steps; ++i) {
            const float a = arcStart + sweep * static_cast<float>(i) / static_cast<float>(steps);
            const glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
            Mesh::Vertex v;
            v.normal = {0, 1, 0};
            v.position = dir * inner;
            mesh_->vertices.push_back(v);
            v.position = dir * outer;
            mesh_->vertices.push_back(v);
        }
        // Counter-clockwise seen from above.
        for (uint32_t i = 0; i < static_cast<uint32_t>(steps); ++i) {
            const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
            mesh_->indices.insert(mesh_->indices.end(), {a, d, b, a, c, d});
        }
    }
    mesh_->MarkDirty();
}

BR_REGISTER_COMPONENT(Disc) {
    t.Field("radius", &Disc::radius);
    t.Field("thickness", &Disc::thickness);
    t.Field("arcStart", &Disc::arcStart);
    t.Field("arcEnd", &Disc::arcEnd);
    t.Field("color", &Disc::color);
    t.Field("segments", &Disc::segments);
}

}  // namespace br
