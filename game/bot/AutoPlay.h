#pragma once
// The autoplay bot: plays a level through the same input a finger gives. Once the level has
// loaded it presses the start control; in play it holds a finger down in the joystick's band and
// drags it toward where the ball should go: the nearest object the ball may take (its level at
// most the ball's), those whose cubes still count toward an unmet target first, or else the
// smallest one. It steers around objects too big to take, away from black holes and off the
// ground's edges (a big ball can ride over the low border walls), and gives up on a target it
// makes no progress on for a while. It takes what lies on its side of a bridge before it feeds
// the bridge to cross, drives over bridges down their middle, leaves what lies behind a wall
// until it is big enough to push through, and keeps off bombs while it has cubes to lose and is
// small enough that 150 of them would hurt. Its randomness (a small wander when nothing is left)
// is its own, seeded from --seed: the bot is an input device, and the game's randomness must not
// depend on whether it plays (a replay of its run has no bot).
//
//   Engine::Get().GetModule<AutoPlay>();   // from the runner for --autoplay
#include <array>
#include <glm/glm.hpp>
#include <random>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"

#include "engine/runtime/Engine.h"

class AutoPlay : public br::Module {
public:
    // Where the finger goes down (viewport), and how far it drags (in joystick radii: past 1 is
    // full strength).
    glm::vec2 anchor{0.5f, 0.25f};
    float dragReach = 1.5f;
    // Frames without progress on a target before the bot drops it, and how long it stays dropped.
    int patienceFrames = 150;
    int banFrames = 600;
    // Frames without progress by an opened object before the bot aims at its nearest cube in
    // reach instead of its middle.
    int cubeAimFrames = 30;
    // How much better (in the score's units, about ground units) another object must be before
    // the bot leaves the one it is driving for.
    float switchMargin = 0.5f;
    // How the bot weighs an object by how much of it counts toward the targets. Eating it takes
    // time (the game takes a few cubes a frame, whatever their colour), counted as the distance
    // the ball rolls meanwhile: an object where fewer than poorShare of the cubes count is counted
    // farther by the cubes it eats to get what the targets ask of it beyond a poorShare source's;
    // one where more than richShare count, nearer by what its first richHaul counting cubes save
    // against a richShare source. So the ball leaves a heap that is mostly of other colours for
    // a richer object a little farther off, and takes a big one of the right colour before a
    // small one beside it. Between the two shares distance alone decides.
    float poorShare = 0.25f;
    float richShare = 0.5f;
    int richHaul = 200;

    void OnPhase(br::FramePhase phase) override;
    void OnSceneUnload(br::Scene&) override;

    // The ground direction the bot steers this frame (x, z), zero when it has nowhere to go.
    glm::vec2 direction() const { return direction_; }
    int framesSteered() const { return framesSteered_; }

    // The steering rule alone, for tests: from the ball's position and level, the direction to
    // drive in the ground plane.
    glm::vec2 ChooseDirection(const glm::vec3& ball, float ballLevel, float ballDiameter);

private:
    void Steer(const glm::vec2& dir);
    bool down_ = false;
    bool started_ = false;
    glm::vec2 direction_{0.0f};
    glm::vec2 wander_{0.0f, 1.0f};
    std::mt19937_64 rng_{br::Random::CurrentSeed() ^ 0xB07B07B07ull};
    int framesSteered_ = 0;
    // The level's objects and black holes, looked up again every half second (there are many
    // cubes in the scene, few objects).
    void Refresh(const glm::vec2& ball);
    // The level's objects, bridges, walls and bombs, found once when play begins (inactive
    // ones too: each look takes those that are active then).
    void Scan(br::Scene& scene);
    bool scanned_ = false, groundSearched_ = false;
    std::vector<br::Ref<class CollectableParent>> allObjects_;
    std::vector<br::Ref<class Bridge>> allBridges_;
    std::vector<br::Ref<class Obstacle>> allWalls_;
    std::vector<br::Ref<class Bomb>> allBombs_;
    br::Ref<class BallMovement> ballMovement_;
    std::vector<const class CollectableParent*> tooBig_;  // this frame's, kept for its storage
    glm::vec2 Aim(size_t object) const;  // where to drive for it
    int refreshIn_ = 0;
    std::vector<br::Ref<class CollectableParent>> objects_;
    // Per object: its cubes that count toward an unmet target (-1: none left within reach), and
    // for a broken one the loose cube to aim at.
    std::vector<int> useful_;
    // Per object: what eating it costs beyond (or saves against) the usual, in cubes' time.
    std::vector<float> eat_;
    float EatCost(const class CollectableParent& p, int useful, int thrown, const std::array<int, 8>& needs, int needAny,
                  int needAll) const;
    std::vector<glm::vec2> aim_;
    // Cubes a bomb threw off the ball: loose again, and in no object's list. They are found once
    // after each blast and aimed at as their objects' loose cubes are, until taken.
    std::vector<br::Ref<class Collectable>> thrown_;
    int blasts_ = 0;
    std::vector<int> thrownLeft_;  // per object: its thrown cubes still loose
    std::vector<glm::vec3> holes_;
    // Gaps a bridge spans and walls across the level, found with the objects.
    struct Crossing {
        glm::vec2 centre;   // the bridge's middle
        glm::vec2 half;     // half its width and length
        bool open = false;  // complete
    };
    std::vector<Crossing> crossings_;
    struct Barrier {
        float z = 0;
        bool breakable = false;  // by the ball as it is now
    };
    std::vector<Barrier> walls_;
    std::vector<glm::vec2> bombs_;
    int heldCubes_ = 0;  // the ball's count at the last look
    // Whether `to` lies past a crossing or wall from `from`, and the extra the bot counts for it.
    float DetourCost(const glm::vec2& from, const glm::vec2& to) const;
    // Where to drive for `target` when a bridge lies between: its near end, then down its middle.
    glm::vec2 Waypoint(const glm::vec2& me, const glm::vec2& target, float ballDiameter) const;
    bool holesFound_ = false;  // looked for once per level: most levels have none
    // The ground's extent (x min, z min, x max, z max); empty when no ground was found.
    bool hasGround_ = false;
    glm::vec4 ground_{0.0f};
    // Progress on the current target: its cube count and the nearest the ball came.
    const class CollectableParent* target_ = nullptr;
    size_t targetCubes_ = 0;
    float targetBest_ = 0.0f;
    int targetIdle_ = 0;
    // The target's cube aimed at once the ball stalled by it (null: its middle).
    br::Ref<class Collectable> cubeAim_;
    bool AimAtNearestCube(const glm::vec3& ball, float ballDiameter);
    // Off the ground found, or within `band` of its edge (false while no ground is known).
    bool OffGround(const glm::vec3& at, float band) const;
    int frame_ = 0;
    struct Ban {
        br::Ref<class CollectableParent> object;
        int until = 0;
    };
    std::vector<Ban> banned_;
    bool Banned(const class CollectableParent* p) const;

    // ---- courses: floors joined by movers ------------------------------------------------
    // The floors (ground tops) and the movers that join them, found once per level. The bot
    // takes what it can on the floor it is on; when nothing there helps any more it goes on by
    // the mover that leaves that floor: presses the button once it is big enough and rolls up
    // the ramp, waits for the lift at the bottom and rides it to the top, takes the jump ramp,
    // or rides the rails once the ball is their size. On the lane run it keeps off the hurdles.
    struct Floor {
        glm::vec2 lo, hi;
        float top;
    };
    enum class LinkKind { Button, Lift, Ramp, Rails };
    struct Link {
        LinkKind kind;
        int from = -1, to = -1;
        glm::vec2 entry{0.0f}, through{0.0f};
        br::Ref<br::Object> mover;  // the button, lift, ramp or rails
        int needLevel = 0;
        br::Ref<br::GameObject> deck;  // a button's ramp, and where it stands when up
        glm::vec3 deckUp{0.0f};
    };
    void ScanCourse(br::Scene& scene);
    int FloorAt(const glm::vec3& p) const;
    // The link out of this floor the bot should take now, or null.
    const Link* NextLink(int floor, float ballLevel) const;
    // Steers along a link; false when the ball should simply wait where it is.
    bool FollowLink(const Link& link, const glm::vec3& ball, float ballLevel, glm::vec2& dir);
    bool LaneRunSteer();
    std::vector<Floor> floors_;
    std::vector<Link> links_;
    std::vector<br::Ref<br::GameObject>> sliders_, hurdles_;
    bool courseScanned_ = false;
    bool hold_ = false;      // this frame: keep still (waiting for a lift)
    int linkStage_ = 0;      // progress along the current link
    const Link* link_ = nullptr;
    float laneFinger_ = -1.0f;  // the finger's x on the lane run, in viewport units
};
