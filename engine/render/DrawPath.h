#pragma once
// How the renderer draws one batch (or one indirect draw) in each pass, chosen once a frame from
// what the draw is (ChooseDrawPaths) and kept with it; the passes only follow it.
#include <cstdint>

namespace br {

enum class DrawPath : uint8_t {
    Vertices,  // the mesh's own vertices; the records as instanced attributes
    Welded,    // the mesh's welded corners (positions only); the lit pass finds normals per pixel
    EyeFaces,  // welded corners of a whole unit cube, only its three faces toward the eye (or sun)
    Grouped,   // as EyeFaces, Renderer::kCubesPerInstance cubes per instance, records from a texture
};

struct DrawPaths {
    DrawPath shadow = DrawPath::Welded;   // into the sun's shadow map
    DrawPath camera = DrawPath::Vertices; // under each camera
};

// What the choice depends on.
struct DrawFacts {
    bool welds = true;           // the draw may address the welded corners as it does the mesh's own
    bool plainFlat = false;      // the mesh is white and flat-faced (Mesh::plainFlat)
    bool wholeCube = false;      // ... and a unit cube with eye faces (Mesh::EyeFacesStart), drawn whole
    bool textured = false;       // the material has a base map
    bool unlit = false;          // drawn without light (particle quads)
    bool twoSidedShadow = false; // casts from both sides: keeps all its faces in the shadow pass
    bool groupable = false;      // the records are within the records texture's reach (and instancing is on)
};

constexpr DrawPaths ChooseDrawPaths(const DrawFacts& f) {
    DrawPaths p;
    const auto cube = [&](bool eyeFaces) {
        return !eyeFaces ? DrawPath::Welded : f.groupable ? DrawPath::Grouped : DrawPath::EyeFaces;
    };
    p.shadow = !f.welds ? DrawPath::Vertices : cube(f.wholeCube && !f.twoSidedShadow);
    // Welded corners carry no colour, normal or texture coordinate.
    const bool welded = f.welds && f.plainFlat && !f.textured && !f.unlit;
    p.camera = !welded ? DrawPath::Vertices : cube(f.wholeCube);
    return p;
}

}  // namespace br
