#include "engine/render/CubeOcclusion.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif
#include <limits>

namespace br {
namespace {

constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// Four blocks of a row at a time (the compilers' vector extension: SSE on the desktop, plain
// lanes where there is none).
using FrontLanes = float __attribute__((vector_size(16)));
using FrontMask = int32_t __attribute__((vector_size(16)));

}  // namespace

bool CubeOcclusion::Look(const Eye& eye) {
    eye_ = eye;
    looking_ = false;
    cubes_.clear();
    hidden_.clear();
    if (eye.size.x <= 0 || eye.size.y <= 0 || !(eye.nearPlane > 0.0f) || !(eye.farPlane > eye.nearPlane)) return false;
    const glm::mat4& c = eye.clip;
    // Rows x, y and w of the projection: a point's clip x, y and w are row . p + last.
    const auto row = [&](int r) { return glm::vec3(c[0][r], c[1][r], c[2][r]); };
    const glm::mat3 rows = glm::transpose(glm::mat3(row(0), row(1), row(3)));
    if (!(std::abs(glm::determinant(rows)) > 1e-30f)) return false;
    const glm::mat3 inverse = glm::inverse(rows);
    // The eye is where clip x, y and w are all 0; a ray from it through NDC (sx, sy) moves by
    // inverse * (sx, sy, 1) per unit of clip w.
    from_ = -(inverse * glm::vec3(c[3][0], c[3][1], c[3][3]));
    const glm::vec2 size(eye.size);
    rayX_ = inverse[0] * (2.0f / size.x);
    rayY_ = inverse[1] * (2.0f / size.y);
    ray0_ = inverse[2] - inverse[0] - inverse[1];
    // Depth along every ray must be clip z = a * w + b with the same a and b (a perspective
    // projection), b < 0 so that nearer is less.
    const glm::vec3 zRow = row(2);
    const float b = glm::dot(zRow, from_) + c[3][2];
    const float a = glm::dot(zRow, inverse[2]);
    for (const glm::vec3& d : {inverse[2] + inverse[0], inverse[2] - inverse[1], inverse[2] + inverse[0] + inverse[1]})
        if (!(std::abs(glm::dot(zRow, d) - a) <= 1e-4f * std::max(std::abs(a), 1.0f))) return false;
    if (!(b < 0.0f)) return false;
    // The depth buffer holds 0.5 * (a + b / w) + 0.5 in steps of 2^-bits, so a step is
    // 2^-bits * 2 / -b in 1 / w; the rasteriser's rounding stays well within 64 of them.
    blur_ = 64.0f * std::ldexp(2.0f, -std::clamp(eye.depthBits, 8, 32)) / -b;
    looking_ = std::isfinite(blur_ + from_.x + from_.y + from_.z);
    return looking_;
}

bool CubeOcclusion::Prepare(const InstanceRecord& r, Cube& cube) const {
    // The corners: in front of the near plane and before the far one, and where they fall on
    // the screen.
    const glm::mat4& c = eye_.clip;
    const glm::mat4& m = r.matrix;
    const glm::vec4 centre = c * m[3];
    const glm::vec4 a = c * glm::vec4(0.5f * glm::vec3(m[0]), 0.0f), b = c * glm::vec4(0.5f * glm::vec3(m[1]), 0.0f),
                    d = c * glm::vec4(0.5f * glm::vec3(m[2]), 0.0f);
    const float nearest = eye_.nearPlane * (1.0f + 1e-4f), farthest = eye_.farPlane * (1.0f - 1e-4f);
    const glm::vec2 half = 0.5f * glm::vec2(eye_.size);
    glm::vec2 points[8];
    glm::vec2 lo(kUnbounded), hi(-kUnbounded);
    cube.nearest = kUnbounded;
    for (int k = 0; k < 8; ++k) {
        const glm::vec4 p = centre + ((k & 1) ? -a : a) + ((k & 2) ? -b : b) + ((k & 4) ? -d : d);
        if (!(p.w > nearest && p.w < farthest)) return false;  // NaN too
        points[k] = (glm::vec2(p) / p.w + 1.0f) * half;
        lo = glm::min(lo, points[k]);
        hi = glm::max(hi, points[k]);
        cube.nearest = std::min(cube.nearest, p.w);
    }
    if (!std::isfinite(lo.x + lo.y + hi.x + hi.y)) return false;
    // The blocks of the pixels whose centres (x + 0.5) lie within reach of the box.
    const float x0 = std::ceil(lo.x - 0.5f - kReach), x1 = std::floor(hi.x - 0.5f + kReach);
    const float y0 = std::ceil(lo.y - 0.5f - kReach), y1 = std::floor(hi.y - 0.5f + kReach);
    cube.x0 = static_cast<int>(std::clamp(x0, 0.0f, static_cast<float>(eye_.size.x))) / kBlock;
    cube.y0 = static_cast<int>(std::clamp(y0, 0.0f, static_cast<float>(eye_.size.y))) / kBlock;
    cube.x1 = x1 < 0.0f ? -1 : static_cast<int>(std::min(x1, static_cast<float>(eye_.size.x - 1))) / kBlock;
    cube.y1 = y1 < 0.0f ? -1 : static_cast<int>(std::min(y1, static_cast<float>(eye_.size.y - 1))) / kBlock;

    // Its outline is the convex hull of the corners (monotone chain), kept as edges: a point q
    // is inside when n . q >= c for each, n of unit length (so c moves by pixels).
    std::sort(points, points + 8, [](const glm::vec2& p, const glm::vec2& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
    const auto turn = [](const glm::vec2& o, const glm::vec2& p, const glm::vec2& q) {
        return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
    };
    glm::vec2 hull[16];
    int n = 0;
    for (int k = 0; k < 8; ++k) {
        while (n >= 2 && turn(hull[n - 2], hull[n - 1], points[k]) <= 0.0f) --n;
        hull[n++] = points[k];
    }
    for (int k = 6, low = n + 1; k >= 0; --k) {
        while (n >= low && turn(hull[n - 2], hull[n - 1], points[k]) <= 0.0f) --n;
        hull[n++] = points[k];
    }
    --n;  // the first point came again last
    // Edge by edge, n . q >= c with n = (nx, ny) becomes x >= c / nx - (ny / nx) * y when nx
    // > 0 (a left edge), x <= ... when nx < 0. A level edge is taken as very slightly left:
    // its bound is then far off on one side or the other, as it should be; the rounding of
    // such bounds moves them by far less than kSlack from the edge.
    int lefts = 0, rights = 0;
    for (int k = 0; k < n; ++k) {
        const glm::vec2 p = hull[k], q = hull[(k + 1) % n];
        const glm::vec2 along = q - p;
        const float length = glm::length(along);
        if (!(length > 0.0f)) continue;
        const glm::vec2 normal = glm::vec2(-along.y, along.x) / length;  // inward: the hull runs counter-clockwise
        const float over = 1.0f / (normal.x != 0.0f ? normal.x : 1e-20f);
        const Edge edge{glm::dot(normal, p) * over, over, normal.y * over};
        if (over > 0.0f) {
            if (lefts == kChain) return false;
            cube.left[lefts++] = edge;
        } else {
            if (rights == kChain) return false;
            cube.right[rights++] = edge;
        }
    }
    if (lefts == 0 || rights == 0) return false;
    for (; lefts < kChain; ++lefts) cube.left[lefts] = {-kUnbounded, 0.0f, 0.0f};
    for (; rights < kChain; ++rights) cube.right[rights] = {kUnbounded, 0.0f, 0.0f};

    // In the cube's own space (-0.5 .. 0.5 on each axis) the ray through (x, y) is
    // e + w * (at0 + perX * x + perY * y); it meets the plane of axis k at side s where
    // 1 / w = ray[k] / (s - e[k]), and it enters the cube through the front plane it meets last.
    const glm::mat4& inv = r.matrixInverse;
    const glm::mat3 axes(inv);
    const glm::vec3 e = glm::vec3(inv * glm::vec4(from_, 1.0f));
    const glm::vec3 perX = axes * rayX_, perY = axes * rayY_, at0 = axes * ray0_;
    int fronts = 0;
    for (int k = 0; k < 3; ++k) {
        if (!(e[k] > 0.5f || e[k] < -0.5f)) continue;  // between its planes: no face toward the eye
        const float over = 1.0f / ((e[k] > 0.0f ? 0.5f : -0.5f) - e[k]);
        Plane& p = cube.front[fronts++];
        p = {at0[k] * over, perX[k] * over, perY[k] * over, 0.0f};
        p.slope = std::sqrt(p.cx * p.cx + p.cy * p.cy);
        if (!std::isfinite(p.c + p.cx + p.cy)) return false;
    }
    if (fronts == 0) return false;  // the eye inside (cannot be with every corner in front)
    for (; fronts < 3; ++fronts) cube.front[fronts] = {kUnbounded, 0.0f, 0.0f, 0.0f};
    return true;
}

void CubeOcclusion::Add(const InstanceRecord& cube, bool occludes) {
    if (!looking_) return;
    Cube& c = cubes_.emplace_back();
    c.record = &cube;
    c.occludes = occludes;
}

bool CubeOcclusion::Span(const Cube& c, int by, bool held, Row& row) const {
    const float yc = static_cast<float>(by * kBlock) + 0.5f * kBlock;
    // Held: each point within reach of a block centre inside the outline, the front planes at
    // their farthest there. Else any such point may be: the other way round.
    const float grow = held ? -kReach : kReach;
    for (int k = 0; k < 3; ++k) {
        const Plane& p = c.front[k];
        row.a[k] = p.c + p.cy * yc + grow * p.slope;
        row.c[k] = p.cx;
    }
    // The outline's left edges bound x from below, its right ones from above:
    // x >= a - g * grow - k * y (or <=).
    float lo = -kUnbounded, hi = kUnbounded;
    for (int k = 0; k < kChain; ++k) {
        const Edge& l = c.left[k];
        const Edge& r = c.right[k];
        lo = std::max(lo, l.a - l.g * grow - l.k * yc);
        hi = std::min(hi, r.a - r.g * grow - r.k * yc);
    }
    if (!(lo < hi)) return false;
    // Block centres (bx * kBlock + kBlock / 2) within it: strictly inside for one held, any
    // that might be for one asked about (a hundredth of a pixel for the rounding of the span).
    const float m = held ? 0.01f : -0.01f, half = 0.5f * kBlock;
    const float first = std::ceil((lo + m - half) / kBlock), last = std::floor((hi - m - half) / kBlock);
    row.x0 = static_cast<int>(std::max(first, static_cast<float>(c.x0)));
    row.x1 = static_cast<int>(std::min(last, static_cast<float>(c.x1)));
    row.centre0 = static_cast<float>(row.x0 * kBlock) + half;
    return row.x0 <= row.x1;
}
// A row's front over four blocks at a time: the nearest of its three planes, from the span's
// first centre, kBlock pixels a block.
struct CubeOcclusion::RowFront {
    static constexpr FrontLanes step = {0.0f, 1.0f, 2.0f, 3.0f};
    FrontLanes c[3], s[3];
    explicit RowFront(const Row& row) {
        for (int k = 0; k < 3; ++k) {
            c[k] = row.c[k] * static_cast<float>(kBlock) + FrontLanes{};
            s[k] = row.a[k] + row.c[k] * row.centre0 + c[k] * step;
        }
    }
    // Blocks i .. i + 3 of the span.
    FrontLanes At(int i) const {
        const FrontLanes t = static_cast<float>(i) + FrontLanes{};
        FrontLanes v = s[0] + c[0] * t, v1 = s[1] + c[1] * t, v2 = s[2] + c[2] * t;
        v = v1 < v ? v1 : v;
        return v2 < v ? v2 : v;
    }
};

void CubeOcclusion::Hold(const Cube& c, int rowsFrom, int rowsTo) {
    Row row;
    const FrontLanes step = RowFront::step;
    for (int by = std::max(c.y0, rowsFrom), last = std::min(c.y1, rowsTo - 1); by <= last; ++by) {
        if (!Span(c, by, true, row)) continue;
        const RowFront front(row);
        float* o = &front_[static_cast<size_t>(by - regionY_) * stride_ + static_cast<size_t>(row.x0 - regionX_)];
        const int n = row.x1 - row.x0 + 1;
        for (int i = 0; i < n; i += 4) {
            FrontLanes v = front.At(i);
            const FrontMask inside = (static_cast<float>(n - i) + FrontLanes{}) > step;  // lanes past the span hold nothing
            v = inside ? v : FrontLanes{};
            FrontLanes held;
            std::memcpy(&held, o + i, sizeof held);
            held = v > held ? v : held;
            std::memcpy(o + i, &held, sizeof held);
        }
    }
}

bool CubeOcclusion::Seen(const Cube& c, int rowsFrom, int rowsTo) const {
    Row row;
    const FrontLanes step = RowFront::step;
    for (int by = std::max(c.y0, rowsFrom), last = std::min(c.y1, rowsTo - 1); by <= last; ++by) {
        if (!Span(c, by, false, row)) continue;
        const RowFront front(row);
        const float* kept = &front_[static_cast<size_t>(by - regionY_) * stride_ + static_cast<size_t>(row.x0 - regionX_)];
        const int n = row.x1 - row.x0 + 1;
        FrontMask seen = {};
        for (int i = 0; i < n; i += 4) {
            const FrontLanes v = front.At(i);
            FrontLanes k;
            std::memcpy(&k, kept + i, sizeof k);
            // Seen where the kept front is not nearer than all of it (NaN: seen).
            const FrontMask inside = (static_cast<float>(n - i) + FrontLanes{}) > step;
            seen |= inside & ~(k > v * (1.0f + 1e-5f) + blur_);
        }
        if (seen[0] | seen[1] | seen[2] | seen[3]) return true;
    }
    return false;
}

// Threads that share the work of Find: each takes the rows of one band of the screen.
struct CubeOcclusion::Workers {
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable start, done;
    const std::function<void(int)>* job = nullptr;
    uint64_t generation = 0;
    size_t pending = 0;
    bool quit = false;

    explicit Workers(int extra) {
        for (int k = 1; k <= extra; ++k) threads.emplace_back([this, k] { Loop(k); });
    }
    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        start.notify_all();
        for (std::thread& t : threads) t.join();
    }
    void Loop(int k) {
        uint64_t ran = 0;
        for (;;) {
            const std::function<void(int)>* task;
            {
                std::unique_lock<std::mutex> lock(mutex);
                start.wait(lock, [&] { return quit || generation != ran; });
                if (quit) return;
                ran = generation;
                task = job;
            }
            (*task)(k);
            std::lock_guard<std::mutex> lock(mutex);
            if (--pending == 0) done.notify_one();
        }
    }
    // f(0) on this thread, f(1) .. f(extra) on the others; returns when all are done.
    void Run(const std::function<void(int)>& f) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            job = &f;
            pending = threads.size();
            ++generation;
        }
        start.notify_all();
        f(0);
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return pending == 0; });
    }
};

CubeOcclusion::CubeOcclusion() = default;
CubeOcclusion::~CubeOcclusion() = default;

int CubeOcclusion::Bands() {
#if defined(__EMSCRIPTEN__)
    return 1;  // no threads in the browser build
#else
    if (!workers_) {
        // The cores this process may run on (a pinned run has fewer than the machine), a third
        // of them: the software rasteriser's own threads want the rest.
        int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
#endif
        bands_ = std::clamp(cores / 3, 1, kMostBands);
        if (bands_ > 1) workers_ = std::make_unique<Workers>(bands_ - 1);
    }
    return bands_;
#endif
}

void CubeOcclusion::Run(int bands, const std::function<void(int)>& f) {
    if (bands <= 1 || !workers_) {
        for (int k = 0; k < bands; ++k) f(k);
        return;
    }
    workers_->Run(f);
}

void CubeOcclusion::Find() {
    hidden_.assign(cubes_.size(), 0);
    if (!looking_) return;
    const int bands = Bands();
    // Each cube's outline and planes, a share of them on each thread.
    const size_t n = cubes_.size();
    Run(bands, [&](int k) {
        const size_t from = n * static_cast<size_t>(k) / bands, to = n * static_cast<size_t>(k + 1) / bands;
        for (size_t i = from; i < to; ++i) cubes_[i].usable = Prepare(*cubes_[i].record, cubes_[i]);
    });
    // The region the cubes may reach, in blocks.
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    order_.clear();
    for (size_t i = 0; i < cubes_.size(); ++i) {
        const Cube& c = cubes_[i];
        if (!c.usable) continue;
        if (c.x0 > c.x1 || c.y0 > c.y1) {
            hidden_[i] = 1;  // off the screen
            continue;
        }
        x0 = std::min(x0, c.x0);
        y0 = std::min(y0, c.y0);
        x1 = std::max(x1, c.x1);
        y1 = std::max(y1, c.y1);
        order_.push_back({c.nearest, static_cast<uint32_t>(i)});
    }
    if (order_.empty()) return;
    regionX_ = x0;
    regionY_ = y0;
    regionW_ = x1 - x0 + 1;
    regionH_ = y1 - y0 + 1;
    stride_ = regionW_ + 4;  // a row's last four blocks are read and written together
    front_.assign(static_cast<size_t>(stride_) * regionH_, 0.0f);
    // Nearest first, each asked against the fronts of those before it: one hidden there holds
    // no nearer front anywhere, and is not drawn into them. (Asking the others again at the end
    // finds few more.) Each band of rows is worked out on its own, in the same order: a cube is
    // seen when some band sees it, and one a band does not see holds no nearer front in it, so
    // the bands give what the whole screen at once would.
    std::sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    seenIn_.assign(static_cast<size_t>(bands) * n, 0);
    Run(bands, [&](int k) {
        const int from = y0 + regionH_ * k / bands, to = y0 + regionH_ * (k + 1) / bands;
        uint8_t* seen = &seenIn_[static_cast<size_t>(k) * n];
        for (const auto& [w, i] : order_) {
            const Cube& c = cubes_[i];
            if (c.y1 < from || c.y0 >= to || !Seen(c, from, to)) continue;
            seen[i] = 1;
            if (c.occludes) Hold(c, from, to);
        }
    });
    for (const auto& [w, i] : order_) {
        bool seen = false;
        for (int k = 0; k < bands && !seen; ++k) seen = seenIn_[static_cast<size_t>(k) * n + i] != 0;
        hidden_[i] = !seen;
    }
}

}  // namespace br
