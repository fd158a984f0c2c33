// Which path a draw takes in each pass: welded corners carry no colour, normal or texture
// coordinate, so only what can do without them leaves the mesh's own vertices.
#include <gtest/gtest.h>

#include "engine/render/DrawPath.h"

namespace br {
namespace {

using P = DrawPath;

TEST(DrawPaths, FollowWhatTheDrawIs) {
    const DrawFacts cube{.welds = true, .plainFlat = true, .wholeCube = true, .groupable = true};
    struct Case {
        const char* what;
        DrawFacts facts;
        P shadow, camera;
    };
    DrawFacts textured = cube, unlit = cube, twoSided = cube, far = cube, notWelded = cube, flat = cube;
    textured.textured = true;
    unlit.unlit = true;
    twoSided.twoSidedShadow = true;
    far.groupable = false;
    notWelded.welds = false;
    notWelded.wholeCube = false;  // its arguments cannot cover the cube as the corners do
    flat.wholeCube = false;
    const Case cases[] = {
        {"a plain unit cube", cube, P::Grouped, P::Grouped},
        {"records out of the texture's reach", far, P::EyeFaces, P::EyeFaces},
        {"textured: its own vertices under the camera", textured, P::Grouped, P::Vertices},
        {"unlit", unlit, P::Grouped, P::Vertices},
        {"two-sided caster keeps all faces in the shadow map", twoSided, P::Welded, P::Grouped},
        {"plain flat mesh that is no whole cube", flat, P::Welded, P::Welded},
        {"arguments that do not address the welded corners", notWelded, P::Vertices, P::Vertices},
        {"any other mesh", DrawFacts{}, P::Welded, P::Vertices},
    };
    for (const Case& c : cases) {
        const DrawPaths p = ChooseDrawPaths(c.facts);
        EXPECT_EQ(p.shadow, c.shadow) << c.what;
        EXPECT_EQ(p.camera, c.camera) << c.what;
    }
}

}  // namespace
}  // namespace br
