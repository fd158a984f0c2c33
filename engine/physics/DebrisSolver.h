#pragma once
// The debris solver: loose cubes (a broken object's thousands of them) against the static world.
// Each cube is a rigid box whose eight corners meet the static shapes, the resting cubes of the
// grid and the other loose cubes; speculative contacts stop it at the surface without bouncing,
// and a cube that has been still for a few steps falls asleep and costs nothing until something
// moves it.
//
// A step runs in stages: wake (cubes whose support left), predict (how far each cube can move),
// pairs (loose cubes that may meet), then per awake cube integrate (forces and drag), contacts
// (found and solved, the cube moved) and sleep. A new cube held still over its whole foot starts
// asleep. The solver knows nothing of components: its bodies
// carry their owners as opaque pointers and their parameters as copies.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

class btBroadphaseInterface;
class btCollisionObject;

namespace br {

class CubeIndex;
class Collider;
class Rigidbody;

// What a loose cube meets that does not move: Bullet's static objects (found through its
// broadphase) and the cube grid. `version` changes whenever either changes.
struct DebrisStatics {
    btBroadphaseInterface* broadphase = nullptr;
    const CubeIndex* cubes = nullptr;
    uint32_t version = 0;
};

struct DebrisContact {
    glm::vec3 p, n;
    float s;  // separation: negative when the corner is inside
    // How fast what it meets moves there (zero for what stands still): a cube moves relative to it.
    glm::vec3 v{0.0f};
};

class DebrisSolver {
public:
    // A body's settings, copied from its component before each step.
    struct Params {
        float mass = 1.0f, drag = 0.0f, angularDrag = 0.05f;
        bool useGravity = true;
        int solverIterations = 6;
        uint32_t constraints = 0;
        uint8_t layer = 0;
    };
    struct Body {
        Rigidbody* rb = nullptr;  // the owners: never looked into here
        Collider* box = nullptr;
        Params params;
        glm::vec3 half{0.05f};
        glm::vec3 pos{0.0f}, vel{0.0f}, angVel{0.0f}, force{0.0f}, torque{0.0f};
        glm::quat rot{1, 0, 0, 0};
        glm::mat3 R{1.0f};  // rot as a matrix, kept for the neighbours' contact tests
        glm::vec3 prevPos{0.0f};
        glm::quat prevRot{1, 0, 0, 0};
        glm::vec3 anchorPos{0.0f};  // where it was when it began to stay put
        glm::quat anchorRot{1, 0, 0, 0};
        float invMass = 1.0f, invInertia = 1.0f;
        float friction = 0.6f;
        uint16_t still = 0;
        uint16_t held = 0;  // steps it has stayed near `anchor` (0: no anchor yet)
        bool asleep = false;
        bool touching = false;   // had contacts in its last step
        bool fresh = true;       // not stepped yet
        float spinReach = 0.0f;  // how fast a corner can move through spin
        // Static objects near the cube, kept while it stays inside candLo..candHi.
        uint32_t candVersion = 0;
        glm::vec3 candLo{0.0f}, candHi{-1.0f};
        std::vector<const btCollisionObject*> cand;
        // Grid cubes near it, kept while it stays inside gridLo..gridHi and nothing is added there.
        const CubeIndex* gridOf = nullptr;
        uint64_t gridSince = 0;
        glm::vec3 gridLo{0.0f}, gridHi{-1.0f};
        struct Near {
            glm::vec3 center;  // the entry's when listed
            float reach;
            int32_t id;
        };
        std::vector<Near> grid;
        // Set while its owner waits for it to wake: the first wake lists the owner there.
        std::vector<Rigidbody*>* wakeNotices = nullptr;

        void Wake() {
            if (asleep && wakeNotices) {
                wakeNotices->push_back(rb);
                wakeNotices = nullptr;
            }
            asleep = false;
            still = 0;
            held = 0;
        }
    };

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    // Bodies are packed: adding returns the slot, removing moves the last body into the freed
    // slot and returns the slot it came from (-1 when it was the last). The sleepers around a
    // removed body wake unless told its place stays filled.
    int32_t Add(Body body);
    int32_t Remove(int32_t slot, bool wake = true);
    void Clear() {
        bodies_.clear();
        corners_.clear();
    }
    // A body's pose or size was set from outside: what its neighbours see of it follows.
    void Refit(int32_t slot);
    Body& body(int32_t slot) { return bodies_[slot]; }
    const Body& body(int32_t slot) const { return bodies_[slot]; }
    std::vector<Body>& bodies() { return bodies_; }
    const std::vector<Body>& bodies() const { return bodies_; }
    size_t size() const { return bodies_.size(); }
    size_t AwakeCount() const;

    // Sleepers within `radius` of `center` wake at the next step (what they rested on left), those
    // beside it and above: a cube lower than that did not rest on it.
    void WakeAround(const glm::vec3& center, float radius);
    // How far around a body that leaves the sleepers wake: the cubes it touches.
    static float WakeReach(const Body& b) { return 2.0f * glm::length(b.half) + 0.05f; }

    // Copies a body's settings from its owner: called for every cube about to move (the sleepers'
    // are not read at all, but for their layer, which the owner sets as it changes).
    void (*readParams)(Body&) = nullptr;

    void Step(float dt, const DebrisStatics& statics);
    // The bodies the last step moved (awake when it began), in the order it moved them.
    const std::vector<int32_t>& stepped() const { return stepped_; }

private:
    void Wake();
    void Predict(float dt);
    void FindPairs();
    void Integrate(Body& d, float dt);
    void Contacts(Body& d, float dt, const DebrisStatics& statics);
    void Sleep(Body& d);
    bool HeldAtRest(Body& d, float dt, const DebrisStatics& statics);

    void FindContacts(Body& d, float dt, const DebrisStatics& statics, DebrisContact* out, int& n);
    void BoxAgainstBox(const Body& d, const glm::vec3* corners, const glm::vec3& center, const glm::mat3& rot,
                       const glm::vec3& half, const glm::vec3* otherCorners, float spec, DebrisContact* out,
                       int& n) const;
    static bool Separated(const Body& a, const Body& b, float dt);
    static uint64_t CellKey(const glm::ivec3& cell);
    void UpdateCorners(size_t i);

    std::vector<Body> bodies_;
    std::vector<int32_t> stepped_;
    std::vector<glm::vec4> wakeAround_;  // centre and radius
    // Per loose cube, rebuilt each step (indexed like the bodies).
    std::vector<glm::vec4> spheres_;  // centre and reach (size and this step's motion) at the start of the step
    std::vector<glm::vec3> pred_;     // velocity before contacts: cubes falling together never meet
    std::vector<float> spin_;         // spin reach at the start of the step
    std::vector<uint8_t> mixed_;      // met something this step: no longer moves as predicted
    std::vector<std::array<glm::vec3, 8>> corners_;  // world corners, kept current through the step
    std::vector<int32_t> nbStart_, nb_;              // each awake cube's neighbours, found once per pair
    // Scratch for the pair search: cubes sorted by cell, cells in an open-addressing table.
    std::vector<int32_t> cellTable_, cellStart_, cellAwake_, cellOf_, order_;
    std::vector<int32_t> awakeStart_, awakeAt_;  // per cell, the sorted places of its awake cubes
    std::vector<glm::ivec3> cellCoord_;
    std::vector<uint64_t> cellKeys_;
    std::vector<glm::vec4> sorted_;
    std::vector<uint8_t> sortedAsleep_;
    std::vector<std::pair<int32_t, int32_t>> pairs_;
    std::vector<std::pair<uint32_t, int32_t>> cellPairs_;  // (cell * 14 + offset, the other cell)
    uint32_t layerMasks_[32] = {};
    bool probing_ = false;  // contacts asked for a new cube, neighbours moving with it included
};

}  // namespace br
