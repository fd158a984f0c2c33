/*
 * Fills a CubeIndex with 600 random boxes and compares its box, sphere and ray queries with a
 * plain scan of the same boxes. boxes[k] and ids[k] describe one box, so an insert, move or
 * removal has to be made on both sides before check runs again. The sphere and ray scans call the
 * index's own per-entry tests, so they prove which entries the grid visits, while the box scan
 * works out its bounds here. One seeded random stream feeds boxes and queries alike, so adding or
 * dropping a draw changes the cases after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "engine/physics/CubeIndex.h"

// The cube grid against a brute-force look at every box: small cubes with a few big boxes among
// them (the big ones live in cells of their own), through inserts, moves that change a box's size
// class and removals.
namespace br::test {
namespace {

struct Box {
    glm::vec3 center, half;
    glm::quat rot;
    // Cleared on removal in place of erasing the box, which would shift boxes against ids.
    bool live = true;
};

TEST(CubeIndex, QueriesFindWhatABruteForceLookFindsWithBigBoxesAmongSmallOnes) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(-3.0f, 3.0f), unit(0.0f, 1.0f);
    CubeIndex index(1.0f);
    std::vector<Box> boxes;
    std::vector<int32_t> ids;
    const auto randomBox = [&] {
        const bool big = unit(rng) < 0.1f;
        const glm::quat q = unit(rng) < 0.3f ? glm::angleAxis(unit(rng) * 3.0f, glm::vec3(0, 1, 0)) : glm::quat(1, 0, 0, 0);
        return Box{{at(rng), at(rng), at(rng)}, glm::vec3(big ? 0.45f : 0.075f), q};
    };
    for (int i = 0; i < 600; ++i) {
        boxes.push_back(randomBox());
        ids.push_back(index.Insert(nullptr, boxes.back().center, boxes.back().rot, boxes.back().half, 0));
    }
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int q = 0; q < 60; ++q) {
            const glm::vec3 c(at(rng), at(rng), at(rng));
            const glm::vec3 lo = c - glm::vec3(0.2f), hi = c + glm::vec3(0.3f);
            std::set<int32_t> got, want;
            index.QueryAabb(lo, hi, [&](int32_t id) { got.insert(id); });
            const float r = 0.1f + unit(rng);
            std::set<int32_t> gotSphere, wantSphere;
            index.OverlapSphere(c, r, ~0u, [&](int32_t id) { gotSphere.insert(id); });
            for (size_t k = 0; k < boxes.size(); ++k) {
                if (!boxes[k].live) continue;
                // The half diagonal bounds the box at any rotation: about 0.13 for half 0.075.
                // QueryAabb has to report by this same loose bound, or the sets differ.
                const float reach = glm::length(boxes[k].half);
                if (glm::all(glm::greaterThanEqual(boxes[k].center + reach, lo)) &&
                    glm::all(glm::lessThanEqual(boxes[k].center - reach, hi)))
                    want.insert(ids[k]);
                if (index.SphereTouches(index.entry(ids[k]), c, r)) wantSphere.insert(ids[k]);
            }
            EXPECT_EQ(got, want) << "box query " << q;
            EXPECT_EQ(gotSphere, wantSphere) << "sphere query " << q;
            // The nearest box along a ray.
            const glm::vec3 dir = glm::normalize(glm::vec3(at(rng), at(rng), at(rng)) + glm::vec3(1e-3f));
            // Starts at the ray's length and shrinks with each closer hit.
            float best = 20.0f;
            int32_t nearest = -1;
            for (size_t k = 0; k < boxes.size(); ++k) {
                float t;
                glm::vec3 n;
                if (boxes[k].live && index.RayHits(index.entry(ids[k]), c, dir, best, t, n) && t < best) {
                    best = t;
                    nearest = ids[k];
                }
            }
            int32_t hit = -1;
            float distance = 0;
            glm::vec3 normal;
            const bool any = index.Raycast(c, dir, 20.0f, ~0u, hit, distance, normal);
            EXPECT_EQ(any, nearest >= 0) << "ray " << q;
            if (any && nearest >= 0) {
                // Only distances are compared, so two boxes hit equally far away cannot fail the
                // test by their ids.
                EXPECT_NEAR(distance, best, 1e-4f) << "ray " << q;
            }
        }
    };
    check("inserted");
    // Moves: some small boxes grow big and some big ones shrink, all to new places.
    for (size_t k = 0; k < boxes.size(); k += 7) {
        Box b = randomBox();
        // Flips the size class, so the old half must be read before boxes[k] is overwritten.
        b.half = glm::vec3(boxes[k].half.x > 0.1f ? 0.075f : 0.45f);
        boxes[k] = b;
        index.Move(ids[k], b.center, b.rot, b.half);
    }
    check("moved");
    for (size_t k = 0; k < boxes.size(); k += 3) {
        // The ids that stay must remain valid, since the last check still looks them up.
        index.Remove(ids[k]);
        boxes[k].live = false;
    }
    check("removed");
}

}  // namespace
}  // namespace br::test
