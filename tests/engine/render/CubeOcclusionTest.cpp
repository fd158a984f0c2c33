// Cubes hidden from one eye behind others: only where the others hold every pixel in front, not
// through the seam between two of them, not at the same depth, not across the near plane.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/render/CubeOcclusion.h"

namespace br {
namespace {

struct Box {
    glm::vec3 centre;
    float size;
    bool occludes = true;
};

InstanceRecord Record(const Box& b, float turn = 0.0f) {
    InstanceRecord r;
    r.matrix = glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), b.centre), turn, glm::vec3(0.3f, 1.0f, 0.2f)),
                          glm::vec3(b.size));
    r.matrixInverse = glm::inverse(r.matrix);
    return r;
}

// The eye at the origin looking down -z, 540 x 960 pixels; returns which boxes are hidden.
std::vector<bool> Hidden(const std::vector<Box>& boxes, float turn = 0.0f) {
    CubeOcclusion occlusion;
    const CubeOcclusion::Eye eye{glm::perspectiveRH_NO(glm::radians(60.0f), 540.0f / 960.0f, 0.3f, 100.0f), {540, 960},
                                 0.3f, 100.0f, 24};
    EXPECT_TRUE(occlusion.Look(eye));
    std::vector<InstanceRecord> records;
    for (const Box& b : boxes) records.push_back(Record(b, turn));
    for (size_t i = 0; i < boxes.size(); ++i) occlusion.Add(records[i], boxes[i].occludes);
    occlusion.Find();
    std::vector<bool> hidden;
    for (size_t i = 0; i < boxes.size(); ++i) hidden.push_back(occlusion.hidden(i));
    return hidden;
}

TEST(CubeOcclusion, ACubeIsHiddenOnlyWhereOthersHoldEveryPixelInFrontOfIt) {
    // A wall of edge 2 at depth 4 .. 6, and one small cube in each case.
    const Box wall{{0, 0, -5}, 2.0f};
    struct Case {
        const char* what;
        Box box;
        bool hidden;
    } cases[] = {
        {"behind the wall's middle", {{0, 0, -8}, 0.5f}, true},
        {"behind it, near its outline", {{1.2f, 0, -8}, 0.5f}, true},
        {"behind it, peeking out past its edge", {{2.2f, 0, -8}, 0.5f}, false},
        {"in front of it", {{0, 0, -3}, 0.5f}, false},
        {"sunk into its front face", {{0, 0, -4.3f}, 0.5f}, true},
        {"its front face on the wall's: the same depth", {{0, 0, -4.25f}, 0.5f}, false},
        {"across the near plane", {{0, 0, -0.3f}, 0.5f}, false},
        {"off the screen, to the side", {{30, 0, -8}, 0.5f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<bool> hidden = Hidden({wall, c.box});
        EXPECT_EQ(hidden[1], c.hidden);
        EXPECT_FALSE(hidden[0]) << "the wall shows";
    }
    // A small cube in front of the wall shows, and the wall still shows round it; behind a cube
    // that does not occlude (drawn otherwise, or left to the vertex stage), nothing is hidden.
    EXPECT_EQ(Hidden({{{0, 0, -3}, 0.5f}, wall}), (std::vector<bool>{false, false}));
    EXPECT_EQ(Hidden({{wall.centre, wall.size, false}, {{0, 0, -8}, 0.5f}}), (std::vector<bool>{false, false}));
    // A wall across the near plane is clipped there: it hides nothing.
    EXPECT_EQ(Hidden({{{0, 0, -1.0f}, 2.0f}, {{0, 0, -8}, 0.5f}}), (std::vector<bool>{false, false}));
    // Turned, the same: the outline is the hull of its corners.
    EXPECT_EQ(Hidden({wall, {{0.3f, 0.2f, -8}, 0.5f}}, 0.6f), (std::vector<bool>{false, true}));
}

TEST(CubeOcclusion, TwoCubesSideBySideHideNothingThroughTheirSeam) {
    // Their front faces meet along a line through the pixel centres of column 270 (x = s at
    // depth 4.5, the projection's x scale 1 / (tan 30 * 540 / 960)): a sample there may fall
    // between their triangles, so only what lies behind one of them alone is hidden.
    const float s = 0.5f * 4.5f / (270.0f / (0.57735027f * 0.5625f));
    const Box left{{s - 0.5f, 0, -5}, 1.0f}, right{{s + 0.5f, 0, -5}, 1.0f};
    EXPECT_EQ(Hidden({left, right, {{s * 8.0f / 4.5f, 0, -8}, 0.2f}, {{-0.8f, 0, -8}, 0.2f}}),
              (std::vector<bool>{false, false, false, true}));
}

TEST(CubeOcclusion, NothingIsHiddenWithoutAPerspectiveEye) {
    CubeOcclusion occlusion;
    EXPECT_FALSE(occlusion.Look({glm::orthoRH_NO(-1.0f, 1.0f, -1.0f, 1.0f, 0.3f, 100.0f), {540, 960}, 0.3f, 100.0f, 24}));
    const InstanceRecord wall = Record({{0, 0, -5}, 2.0f}), behind = Record({{0, 0, -8}, 0.5f});
    occlusion.Add(wall, true);
    occlusion.Add(behind, true);
    occlusion.Find();
    EXPECT_FALSE(occlusion.hidden(1));
    EXPECT_FALSE(occlusion.Look({glm::perspectiveRH_NO(1.0f, 1.0f, 0.3f, 100.0f), {0, 960}, 0.3f, 100.0f, 24}));
}

}  // namespace
}  // namespace br
