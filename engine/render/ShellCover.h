#pragma once
// Which spheres around a render group's origin its opaque cubes cover, and from where. A ball's
// hull is shells of cubes: once the outer ones cover a sphere wherever an eye can see it, every
// member inside that sphere is hidden, and it need not be sent. Built from the members' records
// (relative to the group) now and then, not every frame: the group moves them all rigidly, and
// between builds each frame only checks that the cubes it counted on are still there, unmoved
// (a cell whose cube is gone is open again).
//
// The test is sampled but exact in what it claims: a sphere of radius r is sampled at the centres
// of a cube map's cells (kFaceCells a face edge, each point of the sphere within r * kCellReach of
// its cell's centre), and a sample counts as covered only when a ball of that reach around it lies
// inside one cube, so the whole cell is covered. Covered samples say nothing of the rest of the
// sphere: an eye must see only covered cells.
//
//   // given: std::span<const br::InstanceRecord> cubes, std::span<const uint64_t> ids, glm::vec3 eye, float clear
//   br::ShellCover cover;
//   cover.Build(cubes, ids);                               // unit cubes in group space, now and then
//   cover.Drop([](uint64_t id) { return true; });          // each frame: false for a cube gone or moved
//   float r = cover.CoveredRadius(&eye, &clear, 1);        // 0: none; clear: the eye's room to the cubes
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <span>
#include <vector>

#include "engine/render/RenderTypes.h"

namespace br {

class ShellCover {
public:
    static constexpr int kFaceCells = 32;
    static constexpr int kSamples = 6 * kFaceCells * kFaceCells;
    // Every direction lies within this angle of its cell's centre (the cells' half diagonal: the
    // cube map's plane maps onto the sphere without stretching any distance).
    static constexpr float kCellReach = 1.41421356f / kFaceCells;
    static constexpr int kRadii = 4;

    // Starts over from the cubes of `parts`, each cube named by the id beside it in `ids`:
    // centred unit cubes (Mesh::Cube) under their records' matrices, opaque. A record that is not
    // a turned and evenly scaled cube covers nothing. Radii are tried from about the outer shell
    // inward, until one is covered all round.
    void Build(std::span<const std::span<const InstanceRecord>> parts, std::span<const std::span<const uint64_t>> ids);
    void Build(std::span<const InstanceRecord> cubes, std::span<const uint64_t> ids);
    void Clear();
    // The cubes for which there(id) is false (gone, moved, no longer drawn or opaque) cover
    // nothing from now on: each cell one of them covered is covered by another cube of the build
    // that is still there, or is open again. Returns how many cubes were dropped.
    size_t Drop(const std::function<bool(uint64_t)>& there);

    // The largest tried radius whose sphere is covered wherever each of the `count` eyes (points
    // in the group's space) sees it; 0 when none is, or when an eye is not at least clearance[i]
    // outside every cube (a near plane would cut them open).
    float CoveredRadius(const glm::vec3* eyes, const float* clearance, int count) const;

    // The radii tried, outermost first (0 past the last one), and how many cells of each are open.
    float radius(int k) const { return radii_[k]; }
    size_t openCells(int k) const { return open_[k].size(); }
    bool empty() const { return cubes_.empty(); }

private:
    struct Cube {
        glm::vec4 row[3];  // the inverse matrix's rows: group space to the cube's own (-0.5 .. 0.5)
        float inverseScale;
        uint32_t id;  // in ids_
    };
    // The cube of the build covering the sample at p with the margin, for which live(cube) is
    // true, trying `first` and `second` first, then (with `search`) the cubes of its grid cell;
    // UINT32_MAX when none.
    template <class Live>
    uint32_t FindCover(const glm::vec3& p, float margin, uint32_t first, const Live& live,
                       uint32_t second = UINT32_MAX, bool search = true) const;
    uint32_t UseCube(uint32_t cube);  // its place in used_

    std::vector<Cube> cubes_;
    std::vector<uint64_t> ids_;
    std::vector<float> distances_;  // Build's scratch, kept
    std::vector<uint32_t> cellStart_, cellCubes_;  // a grid of the cubes by the cells they touch
    glm::vec3 gridOrigin_{0.0f};
    float gridStep_ = 1.0f;
    int gridCells_ = 0;  // a side
    float reach_ = 0.0f;  // of the farthest cube corner from the origin
    float radii_[kRadii] = {};
    // Each covered cell's cube (in used_), UINT32_MAX: open; and the directions of the open ones.
    std::vector<uint32_t> coveredBy_[kRadii];
    std::vector<glm::vec3> open_[kRadii];
    std::vector<uint32_t> used_;      // the cubes that cover a cell, or were asked about since the build
    std::vector<uint8_t> usedLive_;
    std::vector<uint32_t> usedOf_;    // a cube's place in used_
};

}  // namespace br
