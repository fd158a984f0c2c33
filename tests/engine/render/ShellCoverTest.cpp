// A shell of turned cubes around the origin: the sphere it covers, seen from eyes around it, and
// what a hole in it (cubes never there, or gone since the build) takes away.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <random>

#include "engine/render/ShellCover.h"

namespace br {
namespace {

// Cubes of edge 0.6 on a sphere of radius 2, 1500 directions spread evenly, each turned at random
// (seeded); those whose centre passes `keep` only.
template <class Keep>
void Shell(std::vector<InstanceRecord>& cubes, std::vector<uint64_t>& ids, Keep keep) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), axis(-1.0f, 1.0f);
    const int n = 1500;
    for (int i = 0; i < n; ++i) {
        const float y = 1.0f - (i + 0.5f) * 2.0f / n, r = std::sqrt(1.0f - y * y), a = 2.3999632f * i;
        const glm::vec3 centre = 2.0f * glm::vec3(std::cos(a) * r, y, std::sin(a) * r);
        const glm::vec3 turn = glm::normalize(glm::vec3(axis(rng), axis(rng), axis(rng)) + glm::vec3(0.0f, 0.0f, 1e-3f));
        const glm::mat4 m = glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), centre), angle(rng), turn),
                                       glm::vec3(0.6f));
        if (!keep(centre)) continue;
        InstanceRecord& rec = cubes.emplace_back();
        rec.matrix = m;
        rec.matrixInverse = glm::inverse(m);
        ids.push_back(static_cast<uint64_t>(i));
    }
}

float Seen(const ShellCover& cover, glm::vec3 eye, float clearance = 0.5f) {
    return cover.CoveredRadius(&eye, &clearance, 1);
}

TEST(ShellCover, ASphereIsCoveredOnlyWhereTheEyeSeesNoHole) {
    const auto all = [](glm::vec3) { return true; };
    const auto openTop = [](glm::vec3 c) { return c.z < 1.4f; };  // no cube within about 45° of +z
    std::vector<InstanceRecord> cubes, holed;
    std::vector<uint64_t> ids, holedIds;
    Shell(cubes, ids, all);
    Shell(holed, holedIds, openTop);

    ShellCover whole;
    whole.Build(cubes, ids);
    const float r = Seen(whole, {0, 0, 20});
    // Inside the cubes' middles (2) but within half a cube of them: the cubes cover it there.
    EXPECT_GT(r, 1.6f);
    EXPECT_LE(r, 2.05f);
    EXPECT_EQ(Seen(whole, {0, -15, 3}), r);
    // An eye within the cubes, or whose near plane would reach them, sees nothing covered.
    EXPECT_EQ(Seen(whole, {0, 0, 2.2f}), 0.0f);
    EXPECT_EQ(Seen(whole, {0, 0, 4}, 2.0f), 0.0f);

    // A hole toward +z, built without those cubes or dropped since: an eye over it sees no
    // covered sphere, an eye on the far side still does; two eyes need both.
    ShellCover built;
    built.Build(holed, holedIds);
    ShellCover dropped;
    dropped.Build(cubes, ids);
    const size_t gone = dropped.Drop([&](uint64_t id) {
        return static_cast<size_t>(std::count(holedIds.begin(), holedIds.end(), id)) == 1;
    });
    EXPECT_GT(gone, 0u);
    EXPECT_EQ(dropped.Drop([](uint64_t) { return true; }), 0u);  // nothing more to drop
    for (const ShellCover* c : {&built, &dropped}) {
        EXPECT_EQ(Seen(*c, {0, 0, 20}), 0.0f);
        EXPECT_EQ(Seen(*c, {3, 0, 12}), 0.0f);
        EXPECT_GT(Seen(*c, {0, 0, -20}), 1.6f);
        const glm::vec3 eyes[2] = {{0, 0, -20}, {0, 0, 20}};
        const float clear[2] = {0.5f, 0.5f};
        EXPECT_EQ(c->CoveredRadius(eyes, clear, 2), 0.0f);
    }

    // Cubes that are not turned and evenly scaled cover nothing.
    for (InstanceRecord& rec : cubes) rec.matrix = glm::scale(rec.matrix, glm::vec3(1.0f, 1.0f, 1.3f));
    ShellCover stretched;
    stretched.Build(cubes, ids);
    EXPECT_TRUE(stretched.empty());
    EXPECT_EQ(Seen(stretched, {0, 0, 20}), 0.0f);
}

}  // namespace
}  // namespace br
