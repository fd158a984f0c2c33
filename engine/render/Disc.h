#pragma once
// A flat disc shape in its node's XZ plane, drawn by the renderer in one flat colour: a ring
// `thickness` wide whose outer edge is at `radius` (a thickness of `radius` or more fills it),
// over the arc from `arcStart` to `arcEnd` in radians. Angle 0 is along the node's +X and angles
// grow toward -Z, so with the node unturned pi / 2 points away from a camera behind it and
// 3 pi / 2 toward it. The disc draws through a MeshFilter and a MeshRenderer on its object (made
// when missing); its mesh is rebuilt when a value changes through a setter.
//
//   // given: br::GameObject* go
//   auto* ring = go->AddComponent<br::Disc>();
//   ring->SetColor({1.0f, 0.83f, 0.0f, 1.0f});
//   ring->SetRadius(0.6f);
//   ring->SetArc(3.455f, 4.712f);   // the front of the ring, half filled
#include <memory>

#include "engine/core/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace br {

class Disc : public Component {
public:
    static constexpr float kTwoPi = 6.28318531f;

    // Scene-set; afterwards change them through the setters.
    float radius = 0.5f;
    float thickness = 0.1f;
    float arcStart = 0.0f;
    float arcEnd = kTwoPi;
    Color color = Color::White();
    int segments = 96;  // over the full circle

    void SetRadius(float r);
    void SetThickness(float t);
    void SetArcStart(float radians);
    void SetArcEnd(float radians);
    void SetArc(float start, float end);
    void SetColor(const Color& c);

    // The mesh as drawn (rebuilt on change); its triangle count follows the arc's length.
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }

    void Awake() override;

private:
    void Rebuild();
    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Material> material_;
    bool built_ = false;
    float builtRadius_ = -1, builtThickness_ = -1, builtStart_ = 0, builtEnd_ = 0;
};

}  // namespace br
