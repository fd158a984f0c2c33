#include "engine/render/ShellCover.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace br {
namespace {

constexpr int kSamples = ShellCover::kSamples;
constexpr int kMaxGridCells = 48;  // a side
constexpr int kSearchesPerDrop = 128;

// The unit directions through the centres of the cube map's cells, face by face, row by row (so
// neighbours come one after another, and one cube often covers a run of them).
const std::array<glm::vec3, kSamples>& SampleDirections() {
    static const std::array<glm::vec3, kSamples> dirs = [] {
        std::array<glm::vec3, kSamples> d{};
        constexpr int n = ShellCover::kFaceCells;
        size_t i = 0;
        for (int face = 0; face < 6; ++face) {
            const int axis = face / 2;
            const float sign = face % 2 ? -1.0f : 1.0f;
            for (int v = 0; v < n; ++v)
                for (int u = 0; u < n; ++u) {
                    const float a = (static_cast<float>(u) + 0.5f) * 2.0f / n - 1.0f;
                    const float b = (static_cast<float>(v) + 0.5f) * 2.0f / n - 1.0f;
                    glm::vec3 p;
                    p[axis] = sign;
                    p[(axis + 1) % 3] = a;
                    p[(axis + 2) % 3] = b;
                    d[i++] = glm::normalize(p);
                }
        }
        return d;
    }();
    return dirs;
}

// A turned and evenly scaled cube (a ball around a point inside it is then inside by the point's
// depth times the scale), with a finite centre.
bool Covers(const InstanceRecord& r) {
    const glm::vec3 c0(r.matrix[0]), c1(r.matrix[1]), c2(r.matrix[2]), centre(r.matrix[3]);
    const float s2 = glm::dot(c0, c0), tolerance = 1e-3f * s2;
    return s2 > 0.0f && std::abs(glm::dot(c1, c1) - s2) <= tolerance && std::abs(glm::dot(c2, c2) - s2) <= tolerance &&
           std::abs(glm::dot(c0, c1)) <= tolerance && std::abs(glm::dot(c0, c2)) <= tolerance &&
           std::abs(glm::dot(c1, c2)) <= tolerance && std::isfinite(centre.x + centre.y + centre.z);
}

glm::vec3 HalfBox(const InstanceRecord& r) {
    return 0.5f * (glm::abs(glm::vec3(r.matrix[0])) + glm::abs(glm::vec3(r.matrix[1])) + glm::abs(glm::vec3(r.matrix[2])));
}

}  // namespace

void ShellCover::Clear() {
    cubes_.clear();
    ids_.clear();
    cellStart_.clear();
    cellCubes_.clear();
    used_.clear();
    usedLive_.clear();
    gridCells_ = 0;
    reach_ = 0.0f;
    for (int k = 0; k < kRadii; ++k) {
        radii_[k] = 0.0f;
        coveredBy_[k].clear();
        open_[k].clear();
    }
}

void ShellCover::Build(std::span<const InstanceRecord> cubes, std::span<const uint64_t> ids) {
    const std::span<const InstanceRecord> one[1] = {cubes};
    const std::span<const uint64_t> oneIds[1] = {ids};
    Build(std::span<const std::span<const InstanceRecord>>(one), std::span<const std::span<const uint64_t>>(oneIds));
}

void ShellCover::Build(std::span<const std::span<const InstanceRecord>> parts,
                       std::span<const std::span<const uint64_t>> ids) {
    Clear();
    distances_.clear();
    glm::vec3 lo(0.0f), hi(0.0f);
    float sizes = 0.0f;
    for (size_t p = 0; p < parts.size(); ++p)
        for (size_t i = 0; i < parts[p].size(); ++i) {
            const InstanceRecord& r = parts[p][i];
            if (!Covers(r)) continue;
            const float s = glm::length(glm::vec3(r.matrix[0]));
            const glm::vec3 centre(r.matrix[3]), half = HalfBox(r);
            Cube& cube = cubes_.emplace_back();
            for (int k = 0; k < 3; ++k)
                cube.row[k] = glm::vec4(r.matrixInverse[0][k], r.matrixInverse[1][k], r.matrixInverse[2][k],
                                        r.matrixInverse[3][k]);
            cube.inverseScale = 1.0f / s;
            cube.id = static_cast<uint32_t>(ids_.size());
            ids_.push_back(i < ids[p].size() ? ids[p][i] : 0);
            if (cubes_.size() == 1) lo = hi = centre;
            lo = glm::min(lo, centre - half);
            hi = glm::max(hi, centre + half);
            const float d = glm::length(centre);
            distances_.push_back(d);
            reach_ = std::max(reach_, d + 0.8660254f * s);
            sizes += s;
        }
    if (cubes_.empty()) return;
    const float size = sizes / static_cast<float>(cubes_.size());

    // The radii tried: about the outer shell (where the farthest cubes but a few lie), then
    // inward in steps of a quarter of a cube.
    const size_t at = distances_.size() * 19 / 20;
    std::nth_element(distances_.begin(), distances_.begin() + static_cast<std::ptrdiff_t>(at), distances_.end());
    const float outer = distances_[at];
    for (int k = 0; k < kRadii; ++k) radii_[k] = std::max(outer - 0.25f * size * static_cast<float>(k), 0.0f);

    // The grid, cells a cube across: each cube listed in every cell its box touches.
    const glm::vec3 extent = hi - lo;
    const float longest = std::max({extent.x, extent.y, extent.z});
    gridStep_ = std::max({size, longest / kMaxGridCells, 1e-6f});
    gridCells_ = std::clamp(static_cast<int>(longest / gridStep_) + 1, 1, kMaxGridCells);
    gridOrigin_ = lo;
    const int n = gridCells_;
    const auto cellOf = [&](float v, int axis) {
        return std::clamp(static_cast<int>((v - gridOrigin_[axis]) / gridStep_), 0, n - 1);
    };
    const size_t cells = static_cast<size_t>(n) * n * n;
    cellStart_.assign(cells + 1, 0);
    // Counted into the slot after each cell's, summed into each cell's end, then filled from the
    // end down: each end comes down to the cell's start, one slot later than wanted.
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t ci = 0;
        for (const auto& part : parts)
            for (const InstanceRecord& r : part) {
                if (!Covers(r)) continue;  // the same records as above, in the same order
                const glm::vec3 centre(r.matrix[3]), half = HalfBox(r);
                const glm::ivec3 a(cellOf(centre.x - half.x, 0), cellOf(centre.y - half.y, 1),
                                   cellOf(centre.z - half.z, 2));
                const glm::ivec3 b(cellOf(centre.x + half.x, 0), cellOf(centre.y + half.y, 1),
                                   cellOf(centre.z + half.z, 2));
                for (int z = a.z; z <= b.z; ++z)
                    for (int y = a.y; y <= b.y; ++y)
                        for (int x = a.x; x <= b.x; ++x) {
                            const size_t cell = (static_cast<size_t>(z) * n + y) * n + x;
                            if (pass == 0) ++cellStart_[cell + 1];
                            else cellCubes_[--cellStart_[cell + 1]] = ci;
                        }
                ++ci;
            }
        if (pass == 0) {
            for (size_t c = 1; c <= cells; ++c) cellStart_[c] += cellStart_[c - 1];
            cellCubes_.resize(cellStart_[cells]);
        }
    }
    for (size_t c = 0; c < cells; ++c) cellStart_[c] = cellStart_[c + 1];
    cellStart_[cells] = static_cast<uint32_t>(cellCubes_.size());

    // Each sample of each radius: covered when a ball of the cell's reach around it lies inside
    // one cube. The cube that covered the last sample is tried first. A radius covered all round
    // ends the search: an eye outside sees only covered cells of it.
    usedOf_.assign(cubes_.size(), UINT32_MAX);
    const auto& dirs = SampleDirections();
    const auto any = [](uint32_t) { return true; };
    for (int k = 0; k < kRadii; ++k) {
        const float r = radii_[k];
        if (r <= 0.0f || (k > 1 && open_[k - 1].empty())) {
            radii_[k] = 0.0f;
            continue;
        }
        coveredBy_[k].assign(kSamples, UINT32_MAX);
        uint32_t last = UINT32_MAX;
        for (int j = 0; j < kSamples; ++j) {
            // The cube of the cell one row up on the same face comes next after the last one.
            const uint32_t above = j % (kFaceCells * kFaceCells) >= kFaceCells && coveredBy_[k][j - kFaceCells] != UINT32_MAX
                                       ? used_[coveredBy_[k][j - kFaceCells]]
                                       : UINT32_MAX;
            uint32_t by = FindCover(r * dirs[j], r * kCellReach, last, any, above);
            if (by == UINT32_MAX) {
                open_[k].push_back(dirs[j]);
                continue;
            }
            last = by;
            coveredBy_[k][j] = UseCube(by);
        }
    }
}

template <class Live>
uint32_t ShellCover::FindCover(const glm::vec3& p, float margin, uint32_t first, const Live& live,
                               uint32_t second, bool search) const {
    const auto covers = [&](uint32_t i) {
        const Cube& c = cubes_[i];
        const float limit = 0.5f - margin * c.inverseScale;
        const glm::vec4 q(p, 1.0f);
        return std::abs(glm::dot(c.row[0], q)) <= limit && std::abs(glm::dot(c.row[1], q)) <= limit &&
               std::abs(glm::dot(c.row[2], q)) <= limit && live(i);
    };
    if (first != UINT32_MAX && covers(first)) return first;
    if (second != UINT32_MAX && second != first && covers(second)) return second;
    if (!search) return UINT32_MAX;
    const int n = gridCells_;
    const glm::vec3 g = (p - gridOrigin_) / gridStep_;
    if (!(g.x >= 0.0f && g.y >= 0.0f && g.z >= 0.0f && g.x < n && g.y < n && g.z < n)) return UINT32_MAX;
    const size_t cell = (static_cast<size_t>(g.z) * n + static_cast<size_t>(g.y)) * n + static_cast<size_t>(g.x);
    for (uint32_t e = cellStart_[cell]; e < cellStart_[cell + 1]; ++e)
        if (covers(cellCubes_[e])) return cellCubes_[e];
    return UINT32_MAX;
}

uint32_t ShellCover::UseCube(uint32_t cube) {
    uint32_t& u = usedOf_[cube];
    if (u == UINT32_MAX) {
        u = static_cast<uint32_t>(used_.size());
        used_.push_back(cube);
        usedLive_.push_back(1);
    }
    return u;
}

size_t ShellCover::Drop(const std::function<bool(uint64_t)>& there) {
    size_t dropped = 0;
    for (size_t u = 0; u < used_.size(); ++u)
        if (usedLive_[u] && !there(ids_[cubes_[used_[u]].id])) {
            usedLive_[u] = 0;
            ++dropped;
        }
    if (!dropped) return 0;
    // A cube of the build not yet asked about is asked once (and remembered when it is gone).
    const auto live = [&](uint32_t cube) {
        const uint32_t u = usedOf_[cube];
        if (u != UINT32_MAX) return usedLive_[u] != 0;
        const bool is = there(ids_[cubes_[cube].id]);
        const uint32_t v = UseCube(cube);
        usedLive_[v] = is;
        return is;
    };
    const auto& dirs = SampleDirections();
    int searches = 0;
    for (int k = 0; k < kRadii; ++k) {
        const float r = radii_[k];
        for (size_t j = 0; j < coveredBy_[k].size(); ++j) {
            uint32_t& u = coveredBy_[k][j];
            if (u == UINT32_MAX || usedLive_[u]) continue;
            // The cubes of the cells beside it on the same face, still there, come first: one of
            // them mostly covers it too, and the search of the grid is dear.
            const glm::vec3 p = r * dirs[j];
            const float margin = r * kCellReach;
            const int face = static_cast<int>(j) / (kFaceCells * kFaceCells), at = static_cast<int>(j) % (kFaceCells * kFaceCells);
            const int row = at / kFaceCells, column = at % kFaceCells;
            uint32_t by = UINT32_MAX;
            const int beside[4][2] = {{row, column - 1}, {row, column + 1}, {row - 1, column}, {row + 1, column}};
            for (const auto& [nr, nc] : beside) {
                if (nr < 0 || nc < 0 || nr >= kFaceCells || nc >= kFaceCells) continue;
                const uint32_t v = coveredBy_[k][static_cast<size_t>(face * kFaceCells * kFaceCells + nr * kFaceCells + nc)];
                if (v == UINT32_MAX || !usedLive_[v]) continue;
                if (FindCover(p, margin, used_[v], live, UINT32_MAX, false) != UINT32_MAX) {
                    by = used_[v];
                    break;
                }
            }
            // The search of the grid only so often a frame: cells whose cubes left together (a
            // side of the hull turned away) are mostly not covered by any other.
            if (by == UINT32_MAX && searches < kSearchesPerDrop) {
                ++searches;
                by = FindCover(p, margin, UINT32_MAX, live);
            }
            if (by != UINT32_MAX) {
                u = UseCube(by);
            } else {
                u = UINT32_MAX;
                open_[k].push_back(dirs[j]);
            }
        }
    }
    return dropped;
}

float ShellCover::CoveredRadius(const glm::vec3* eyes, const float* clearance, int count) const {
    if (cubes_.empty()) return 0.0f;
    for (int i = 0; i < count; ++i)
        if (!(glm::length(eyes[i]) >= reach_ + clearance[i])) return 0.0f;
    for (int k = 0; k < kRadii; ++k) {
        const float r = radii_[k];
        if (r <= 0.0f) break;
        bool seen = true;
        for (int i = 0; i < count && seen; ++i) {
            // The eye sees the cap of the sphere within angle acos(r / D) of its own direction;
            // a cell whose centre lies within its reach of that cap must be covered.
            const float D = glm::length(eyes[i]);
            const float angle = std::acos(std::min(r / D, 1.0f)) + kCellReach;
            if (angle >= 3.14159265f) {
                seen = open_[k].empty();
                break;
            }
            const glm::vec3 toEye = eyes[i] / D;
            const float least = std::cos(angle);
            for (const glm::vec3& d : open_[k])
                if (glm::dot(d, toEye) >= least) {
                    seen = false;
                    break;
                }
        }
        if (seen) return r;
    }
    return 0.0f;
}

}  // namespace br
