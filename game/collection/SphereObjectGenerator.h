#pragma once
// The anchor shell of the ball's hull. Before the first frame it builds, for every direction of
// `vectors`, one direction node under `rotateParent` and ten segment nodes on concentric shells
// (one per size level, at half that level's diameter), and registers the segment nodes with the
// growth controller. At every size change it moves each attached cube that is not yet held one
// shell outward (three times in four) or holds it in place for good, then moves every cube to
// its new place and scale in 0.2 s. A grown ball's hull is handed out over a few frames, a
// slice of whole directions a frame, each slice on one tween.
//
//   // given: SphereObjectGenerator* generator, float newDiameter, float diameter, int newLevel
//   generator->Move(newDiameter - diameter, newLevel);   // from the growth routine
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/tween/Tween.h"
#include "game/collection/CollectableController.h"

// One size change's moves of the hull's cubes, run by one tween: a cube either goes to a new
// local place and scale or (held) to a new scale only. A tween per cube cost a size level-up of
// a grown ball one allocation and one pooled slot per cube, and a frame of tens of milliseconds.
struct ShellMoves {
    struct Entry {
        br::Transform* node = nullptr;
        br::Ref<br::GameObject> object;  // the move stops when the cube's object is gone
        glm::vec3 fromPosition{0.0f}, toPosition{0.0f};
        glm::vec3 fromScale{0.0f}, toScale{0.0f};
        bool moves = false;  // false: held, the scale alone changes
        bool live = true;
    };
    std::vector<Entry> entries;
    bool started = false;

    // Every live cube at eased progress e (0 to 1); the first step takes the start values, as a
    // tween takes its own when it starts.
    void Apply(float e);
    int Running() const;
};

class SphereObjectGenerator : public br::Component {
public:
    std::vector<br::Ref<br::GameObject>> objects;  // every segment node, direction by direction, innermost first
    std::vector<glm::vec3> vectors;                // the hull's directions; need not be unit length
    br::Ref<br::GameObject> rotateParent;
    std::shared_ptr<LevelRanges> levels;
    std::shared_ptr<LevelDiameters> levelRadius;

    void Start() override;

    void GenerateObjects();
    void Move(float deltaRadius, float level);
    // Stops the latest Move's tween of one cube, where it is (a thrown cube flies free).
    void KillSequence(br::Transform* cubeTransform);
    // Cubes the latest Move is still moving.
    int ShellMovesRunning() const;

    // The text form a direction node is named by: "(0.00, 1.00, 0.00)".
    static std::string VectorText(const glm::vec3& v);
    // n directions spread evenly over the sphere (a Fibonacci lattice; no direction lies on the
    // vertical axis, where a look rotation has no defined up).
    static std::vector<glm::vec3> FibonacciDirections(int n);

    static constexpr float kHoldChance = 0.25f;  // a cube stays on its shell for good
    static constexpr float kMoveTime = 0.2f;
    // A grown ball's cubes are handed their moves over several frames, whole directions at a
    // time, about this many a frame: at once, tens of thousands made one frame of 25 ms; at
    // 1 500 a frame the slices with the moves in flight still cost 2-3.5 ms a frame at 25 000.
    static constexpr int kMoveCubesPerFrame = 750;

private:
    void MoveSlice();
    br::Routine MoveRest();

    // The move being handed out: the size change, the new cube scale, the next segment node.
    float moveDelta_ = 0.0f, moveScale_ = 0.0f;
    size_t moveNext_ = SIZE_MAX;  // past the end: nothing being handed out
    // The latest Move's, a list a slice; an earlier Move's tweens keep their own.
    std::vector<std::shared_ptr<ShellMoves>> moves_;
    std::vector<std::pair<Collectable*, bool>> gathered_;  // Move's scratch: cube, free to move
};
