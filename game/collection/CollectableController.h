#pragma once
// The ball's growth controller. It counts the cubes inside the ball, turns the count into a size
// level (1 to 10, fixed cube-count ranges) and grows or shrinks the ball to that level's diameter,
// raising LevelUp, OnChangeDiameter and OnChangeNextLevelRatio. It also attaches taken cubes to
// the ball's hull: every frame it takes up to 8 cubes in reach, flies each to the ball's surface
// in 0.2 s, parents it to the best-fitting segment node and counts it on arrival; it hides the
// hull's far side from the camera, and once the ball is big it thins and caps the hull's cubes.
// Bombs and black holes knock cubes off again (BreakCubes), and a bridge is handed cubes one at a
// time (GetCubeTransform). One file a concern: CollectableController.cpp (start, frame order),
// Growth.cpp, HullAttachment.cpp, KnockOff.cpp, HullSweep.cpp.
//
//   // given: br::Component* owner, int knockedOff
//   auto* cc = CollectableController::Instance();
//   cc->OnChangeDiameter.Subscribe(owner, [owner](float d) { owner->transform()->SetLocalScale(glm::vec3(d)); });
//   cc->SetInsideCubeCount(cc->InsideCubeCount() - knockedOff);   // level and diameter follow
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Routine.h"
#include "game/core/Maths.h"
#include "game/core/Services.h"
#include "game/core/Singleton.h"

class BallCollectColorController;
class BallMover;
class Collectable;
class CollectableParent;
class ReactionTexts;
class SoundManager;
class SphereObjectGenerator;

// One segment node of the hull and the cubes attached to it.
class SegmentAndCubes {
public:
    br::Ref<br::GameObject> segmentTransform;
    std::vector<br::Ref<br::GameObject>> cubes;  // rebuilt by the render sweep

    br::Transform* segment() const { return segmentTransform ? segmentTransform->transform() : nullptr; }
};

// The segments of one hull direction, innermost shell first. The first segment stands for the
// whole group in the visibility tests; its parent is the group's direction node.
class SegmentAndDirection {
public:
    glm::vec3 localDirection{0.0f};
    std::vector<SegmentAndCubes> segmentAndCubes;

    br::GameObject* directionNode() const;
};

// Size level -> [lower, upper) range of the inside count, and size level -> diameter. Shared by
// reference with the anchor shell.
using LevelRanges = std::map<int, std::pair<int, int>>;
using LevelDiameters = std::map<int, float>;

class CollectableController : public Singleton<CollectableController> {
public:
    CollectableController();

    float currentLevel = 1.0f;
    float nextLevelRatio = 0.0f;
    br::Event<float, bool> LevelUp;  // (level, isNatural)
    br::Event<float> OnChangeNextLevelRatio;
    br::Event<float> OnChangeDiameter;
    float diameter = 0.75f;
    br::Ref<br::GameObject> ballMeshTransform;
    float radiusOffset = 0.1f;
    float magnetRadiusOffset = 0.0f;
    br::Ref<br::SphereCollider> sphereCollider;
    br::Ref<br::SphereCollider> sphereColliderForTrigger;
    std::vector<SegmentAndDirection> segmentAndDirections;
    br::Ref<br::GameObject> cameraTransform;
    float maxAngle = 60.0f;
    br::Ref<BallCollectColorController> ballCollectColorController;
    bool calculatePhysicsLock = true;
    br::Ref<br::ParticleSystem> sizeUpParticle;
    int32_t insideCubeCount = 0;
    br::Ref<SphereObjectGenerator> sphereObjectGenerator;
    int32_t maxCubeCountSegment = 60;
    std::shared_ptr<LevelRanges> levels;
    std::shared_ptr<LevelDiameters> levelRadius;
    InterfaceRef<ReactionTexts> reactionTextManager;  // looked up at start
    std::vector<std::string> reactionTexts;
    br::Ref<SoundManager> soundManager;
    br::Ref<br::CharacterController> characterController;

    void Start() override;
    void Update() override;

    // The count of cubes inside the ball. Assigning runs the level calculation, then raises
    // OnChangeDiameter with the current diameter.
    int InsideCubeCount() const { return insideCubeCount; }
    void SetInsideCubeCount(int value);

    void OnGameStart();
    // The start with the size booster: a 0.5 s pump to 1001 cubes at level 2. OnGameStart runs it
    // when the booster is armed.
    void StartSizeBooster();

    // Grows or shrinks the ball to the current level's diameter: 0.2 s, then a 0.5 s tween.
    br::Routine SizeUpRoutine();

    // The attachment step, every frame.
    void CalculatePhysics();
    // The segment a cube at this point attaches to: nearest direction, then nearest shell. Null
    // while the hull holds no segment.
    SegmentAndCubes* GetCubeSegments(const glm::vec3& cubePos);
    // Registers segment nodes into direction groups (the anchor shell calls it once).
    void SetSegments(const std::vector<br::Ref<br::GameObject>>& segments);
    // Hides the groups on the side of the ball facing away from the camera.
    void SegmentDirectionCalulcate();
    // From 350 cubes on, thins near-duplicate cubes and caps each group's visible cubes.
    br::Routine UpdateRenderScale();

    // Rebuilds a group's cube lists from its active cubes and hides the cubes over the group's
    // budget (one step of the render sweep).
    void RebuildAndCap(SegmentAndDirection& group);

    // Solid sphere, trigger sphere and mover follow the diameter.
    void ApplyDiameterToColliders();
    // The hull cube scale of a level.
    float CubeScale(float level) const;
    float LevelDiameter(int level) const;
    // Shows every direction node of the hull.
    void ActivateAllDirections();
    // The ball's mover on this object (BallMovement), looked up at start; null without one.
    BallMover* ballMover() const;

    // ---- knocking cubes off: bombs, black holes, bridges
    // A bomb blast: up to 150 of the active cubes on the ball, farthest from the centre first,
    // become loose cubes thrown outward and never downward at 3 to 6 units per second; they
    // settle for 0.45 s, leave the colour tallies, and the count drops by as many.
    void BreakCubes();
    // A black-hole death: the same at 10 to 14 units per second. applyScale has no effect.
    void BreakCubesBlackHole(bool applyScale);
    // One cube for a bridge: a copy of a random cube (the ball keeps its look) or the farthest
    // cube taken off the ball; the count drops by 1 and the tallies stay. Null for an empty ball.
    br::Transform* GetCubeTransform();
    // The active cubes on the ball (under its node), in hierarchy order.
    std::vector<Collectable*> CubesOnBall() const;

    static constexpr int kMaxBreakCubes = 150;

    // Angle in degrees between two vectors; 0 when either is (nearly) zero. Inline, as the
    // hull's per-group loops in the other files of this class call it.
    static float Angle(const glm::vec3& a, const glm::vec3& b) {
        const float lengths = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
        if (lengths < 1e-15f) return 0.0f;
        return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / lengths, -1.0f, 1.0f)));
    }
    // (b - a) normalised; zero when the points are within 1e-5.
    static glm::vec3 UnitFromTo(const glm::vec3& a, const glm::vec3& b) { return NormalisedOrZero(b - a); }

    // The sweep's wait threshold.
    static constexpr int kRenderSweepCount = 350;
    static constexpr int kMaxTakesPerFrame = 8;

    // ---- objects placed without their cubes (CollectableParent::TakeCubesToMake)
    // Their cubes are made ahead of the ball, a slice a frame, for an object the ball may open
    // (its level at most one above the ball's) once the ball is within kMakeCubesAhead of it;
    // an object opened before that makes the rest at once.
    void AddObjectToMake(CollectableParent* object);
    void MakeCubesAhead();
    // Objects whose cubes come out a slice a frame (CollectableParent::OpenSlice), after the take.
    void AddObjectOpening(CollectableParent* object);
    void OpenObjects();
    static constexpr float kMakeCubesAhead = 6.0f;
    static constexpr size_t kCubesMadePerFrame = 256;
    static constexpr size_t kObjectsLookedAtPerFrame = 32;

private:
    void FillSizeTable();
    void CalculateLevel();
    void OnGameEnd();
    void Arrive(Collectable& cube, float scale);
    void CreateReactionText();
    br::Routine ReportCubes();
    bool SizeBoosterArmed() const;
    void KnockOff(float minSpeed, float maxSpeed);

    std::vector<br::Ref<CollectableParent>> toMake_;
    size_t toMakeNext_ = 0;
    br::Ref<CollectableParent> making_;
    std::vector<br::Ref<CollectableParent>> opening_;
    br::Ref<br::Component> ballMover_;
    std::vector<br::Collider*> found_;  // reused by the attachment query
    uint32_t collectableMask_ = 0;
    bool sweepStarted_ = false;
};
