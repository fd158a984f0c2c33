#pragma once
// Which unit cubes one eye cannot see because other opaque unit cubes lie in front of them at
// every pixel they could touch. A grown ball's hull is shells of cubes many deep: from the eye
// most of its cubes lie behind others, and on a software rasteriser each one sent costs its
// corners and triangles whether a pixel of it shows or not.
//
// The screen is cut into blocks kBlock pixels square. A cube holds a block when every point
// within kReach of the block's centre (its pixel centres and kSlack around each: the rasteriser
// snaps corners to a small fraction of that) lies inside the cube's outline, the convex hull of
// its corners on the screen; its triangles share their corners and leave no crack inside it.
// Along a ray from the eye a plane is met at a distance w whose inverse is an affine function
// of the place on the screen, and the ray enters the cube through the front plane it meets
// last, so the cube's front over the block is no farther than its front planes give, each taken
// at its farthest within kReach. Cubes are taken nearest first: one is hidden when every block
// it may reach (its outline grown by kReach, its front planes at their nearest) already holds a
// front nearer than any point of it there, by more than the depth buffer's steps and rounding;
// the others that occlude add their fronts. A hidden cube adds no front, so every block's front
// comes from a cube that is drawn: leaving out all the hidden ones leaves the picture and the
// depth buffer as they were.
//
//   // given: glm::mat4 clipFromSpace, std::span<const br::InstanceRecord> cubes
//   br::CubeOcclusion occlusion;
//   if (occlusion.Look({clipFromSpace, {540, 960}, 0.3f, 1000.0f, 24})) {
//       for (const br::InstanceRecord& r : cubes) occlusion.Add(r, true);
//       occlusion.Find();
//       bool first = occlusion.hidden(0);
//   }
#include <cstdint>
#include <functional>
#include <memory>
#include <glm/glm.hpp>
#include <utility>
#include <vector>

#include "engine/render/RenderTypes.h"

namespace br {

class CubeOcclusion {
public:
    static constexpr float kSlack = 0.125f;  // pixels
    static constexpr int kBlock = 2;         // pixels a side of the squares fronts are kept for
    // A block's pixel centres lie within this of its own centre, and every point within kSlack
    // of them.
    static constexpr float kReach = kSlack + (kBlock - 1) * 0.70710678f;

    CubeOcclusion();
    ~CubeOcclusion();
    CubeOcclusion(const CubeOcclusion&) = delete;
    CubeOcclusion& operator=(const CubeOcclusion&) = delete;

    struct Eye {
        glm::mat4 clip{1.0f};   // from the cubes' space to clip space (a perspective projection, -1..1 depth)
        glm::ivec2 size{0, 0};  // of the viewport, in pixels (one sample a pixel, at its centre)
        float nearPlane = 0.3f, farPlane = 1000.0f;
        int depthBits = 24;     // of the depth buffer
    };

    // Starts over for `eye`, with no cubes. False when the eye cannot be used (no viewport, a
    // projection that is not a perspective one): then nothing is hidden.
    bool Look(const Eye& eye);
    // A centred unit cube under the record's matrix (its inverse beside it; the record is read
    // in Find, and must live until then). With `occludes`,
    // it is drawn opaque with depth writes and back faces culled under this eye, unless Find
    // says it is hidden: it hides what lies behind it. One reaching behind the near plane or
    // past the far one hides nothing and is never hidden.
    void Add(const InstanceRecord& cube, bool occludes);
    // Works out which of the cubes added would change no pixel and no depth if left out
    // (wholly off the screen counts too).
    void Find();
    // The `i`th cube added, after Find.
    bool hidden(size_t i) const { return i < hidden_.size() && hidden_[i]; }
    size_t size() const { return cubes_.size(); }
    // How many threads share Find's work (1: only the caller's; none in the browser build): a
    // third of the cores the process may run on, at most kMostBands. Made on first use.
    int threads() { return Bands(); }

private:
    // 1 / w along the ray through window point (x, y) is c + cx * x + cy * y, which changes by
    // at most `slope` a pixel.
    struct Plane {
        float c, cx, cy, slope;
    };
    // One edge of a cube's outline, as a bound on x along a row at height y (window pixels):
    // x >= a - g * grow - k * y for a left edge, <= for a right one, with the outline grown
    // by `grow` pixels (shrunk when less than 0).
    struct Edge {
        float a, g, k;
    };
    static constexpr int kChain = 6;  // edges a side at most (a cube's outline has six at most)
    struct Cube {
        Plane front[3];  // those past the faces toward the eye are padded to hold everything
        Edge left[kChain], right[kChain];  // of its outline, padded to bound nothing
        int x0, y0, x1, y1;  // the blocks whose pixel centres it may reach (inclusive), clipped
        float nearest;       // clip w of its nearest corner
        const InstanceRecord* record;
        bool occludes;
        bool usable;  // wholly between the near and far planes, with its planes found
    };
    // Along one row of blocks, the fronts at the block centres x0 .. x1 (1 / w = a + c * x),
    // where the cube holds them with room to spare (`held`) or may reach them.
    struct Row {
        float a[3], c[3];
        int x0, x1;
        float centre0;  // of block x0
    };
    struct RowFront;
    bool Prepare(const InstanceRecord& r, Cube& c) const;
    bool Span(const Cube& c, int by, bool held, Row& row) const;
    // Along the rows of blocks rowsFrom .. rowsTo - 1 only:
    void Hold(const Cube& c, int rowsFrom, int rowsTo);        // into front_
    bool Seen(const Cube& c, int rowsFrom, int rowsTo) const;  // some block it may reach holds no nearer front
    struct Workers;
    static constexpr int kMostBands = 4;
    int Bands();  // how many bands of rows Find works out at once (the threads made on first use)
    void Run(int bands, const std::function<void(int)>& f);

    Eye eye_;
    bool looking_ = false;
    std::vector<Cube> cubes_;
    std::vector<uint8_t> hidden_;
    std::unique_ptr<Workers> workers_;
    int bands_ = 1;
    std::vector<uint8_t> seenIn_;  // per band, per cube
    std::vector<std::pair<float, uint32_t>> order_;  // the cubes on the screen, nearest first
    std::vector<float> front_;  // per block of the region: 1 / w of the nearest held front, 0: none
    int regionX_ = 0, regionY_ = 0, regionW_ = 0, regionH_ = 0, stride_ = 0;
    glm::vec3 from_{0.0f};  // the eye, in the cubes' space
    // The ray through window point (x, y) is from_ + w * (rayX_ * x + rayY_ * y + ray0_) at
    // clip w (its distance along the view).
    glm::vec3 rayX_{0.0f}, rayY_{0.0f}, ray0_{0.0f};
    float blur_ = 0.0f;  // how much nearer (in 1 / w) a front must be than the depth buffer blurs
};

}  // namespace br
