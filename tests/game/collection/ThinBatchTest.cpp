// The render sweep's thinning rule on plain positions: which cubes of a batch it hides, in what
// order, and the cubes it never compares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/collection/HullSweep.h"

namespace {

// "K" kept, "H" hidden, "G" gone, one letter a cube.
std::string Marks(const std::vector<BatchCube>& cubes) {
    std::string s;
    for (BatchCube c : cubes) s += c == BatchCube::Kept ? 'K' : c == BatchCube::Hidden ? 'H' : 'G';
    return s;
}

TEST(ThinBatchTest, HidesLaterNearDuplicatesInTheOrderFound) {
    struct Case {
        const char* name;
        std::vector<float> x;   // cubes along the x axis
        std::string in;         // K or G
        std::string out;
        std::vector<uint32_t> hidden;
    };
    const Case cases[] = {
        {"apart", {0.0f, 0.1f, 0.2f}, "KKK", "KKK", {}},
        {"the later of a close pair", {0.0f, 0.05f, 0.5f}, "KKK", "KHK", {1}},
        {"exactly the distance apart is kept", {0.0f, 0.07f}, "KK", "KK", {}},
        {"a hidden cube still hides the next", {0.0f, 0.05f, 0.1f}, "KKK", "KHH", {1, 2}},
        {"a gone cube is never compared", {0.0f, 0.05f, 0.1f}, "KGK", "KGK", {}},
        {"a gone cube is not hidden", {0.0f, 0.0f}, "KG", "KG", {}},
        {"found by the earlier cube first", {0.0f, 1.0f, 1.03f, 0.03f}, "KKKK", "KKHH", {3, 2}},
        {"each cube listed once", {0.0f, 0.02f, 0.04f}, "KKK", "KHH", {1, 2}},
        {"empty batch", {}, "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<glm::vec3> positions;
        for (float x : c.x) positions.emplace_back(x, 0.0f, 0.0f);
        std::vector<BatchCube> cubes;
        for (char m : c.in) cubes.push_back(m == 'G' ? BatchCube::Gone : BatchCube::Kept);
        std::vector<uint32_t> hidden = {99};  // appended to, never cleared
        const bool any = ThinBatch(positions, cubes, 0.07f, hidden);
        EXPECT_EQ(Marks(cubes), c.out);
        std::vector<uint32_t> expected = {99};
        expected.insert(expected.end(), c.hidden.begin(), c.hidden.end());
        EXPECT_EQ(hidden, expected);
        EXPECT_EQ(any, !c.hidden.empty());
    }
}

}  // namespace
