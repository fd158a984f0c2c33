#pragma once
// The anchor shell of the ball's hull. Before the first frame it builds, for every direction of
// `vectors`, one direction node under `rotateParent` and ten segment nodes on concentric shells
// (one per size level, at half that level's diameter), and registers the segment nodes with the
// growth controller. At every size change it moves each attached cube that is not yet held one
// shell outward (three times in four) or holds it in place for good, then tweens every cube to
// its new place and scale in 0.2 s.
//
//   generator->Move(newDiameter - diameter, newLevel);   // from the growth routine
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"
#include "game/collection/CollectableController.h"

class TransformAndTween {
public:
    TransformAndTween(br::Transform* _transform, br::TweenSequence _sequence) : transform(_transform), sequence(_sequence) {}
    br::Transform* transform = nullptr;
    br::TweenSequence sequence;
};

class SphereObjectGenerator : public br::Component {
public:
    std::vector<br::Ref<br::GameObject>> objects;  // every segment node, direction by direction, innermost first
    std::vector<glm::vec3> vectors;                // the hull's directions; need not be unit length
    br::Ref<br::GameObject> rotateParent;
    std::vector<TransformAndTween> transformAndTweens;  // the cube tweens of the latest Move
    std::shared_ptr<LevelRanges> levels;
    std::shared_ptr<LevelDiameters> levelRadius;

    void Start() override;

    void GenerateObjects();
    void Move(float deltaRadius, float level);
    void KillSequence(br::Transform* cubeTransform);

    // The text form a direction node is named by: "(0.00, 1.00, 0.00)".
    static std::string VectorText(const glm::vec3& v);
    // n directions spread evenly over the sphere (a Fibonacci lattice; no direction lies on the
    // vertical axis, where a look rotation has no defined up).
    static std::vector<glm::vec3> FibonacciDirections(int n);

    static constexpr float kHoldChance = 0.25f;  // a cube stays on its shell for good
    static constexpr float kMoveTime = 0.2f;
};
