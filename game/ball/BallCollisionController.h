#pragma once
// The ball's sense of touch. It sits on an object of its own with the ball's trigger sphere and
// a kinematic body that it snaps to the ball after every frame, so level objects' volumes report
// the ball entering and leaving them. By the volume's tag it pushes (or opens) collectable
// objects, starts a fan's wind, sets off a bomb, swallows the ball into a black hole, or marks
// the surroundings of a hole, where the ball feels a gentle pull toward it.
//
//   "TotalMesh"    collectable object: pushed while the ball is too small, opened otherwise
//   "BlackHole"    the ball is swallowed (0.5 s) and the level fails
//   "BlackHoleEnv" the hole's surroundings: a small pull toward the hole while inside
//   "Fan"          wind along the fan's forward direction while inside
//   "Bomb"         the bomb goes off and up to 150 cubes are knocked off the ball
//   "Blocker"      a bridge's edge: the ball feeds it up to 8 cubes a frame until it is complete
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"

class BallMovement;
class Bridge;
class CollectableController;
class SoundManager;

class BallCollisionController : public br::Component {
public:
    br::Ref<BallMovement> ballMovement;
    br::Ref<CollectableController> collectableController;
    br::Ref<br::GameObject> ballTransform;
    std::string holeDeathParticle;  // template name of the effect shown where the ball vanished
    br::Ref<SoundManager> soundManager;
    br::Ref<br::GameObject> activeFan;
    std::vector<br::Ref<br::GameObject>> insideTotalMeshTransforms;
    br::Ref<br::Rigidbody> rigidbody;
    bool onBlocker = false;
    br::Ref<Bridge> currentBridge;
    bool swallowed = false;

    static constexpr int kBridgeCubesPerFrame = 8;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnTriggerEnter(br::Collider& c) override;
    void OnTriggerExit(br::Collider& c) override;

    // Walks the volumes the ball is inside: pushes each object, opens (and forgets) the ones
    // the ball may take.
    void PushInside();
    // Up to 8 attempts at handing a cube from the ball to the bridge being fed.
    void FeedBridge();

private:
    // Where the ball is now (the kinematic body follows it at the next step).
    glm::vec3 position() const;
    void Swallow(br::GameObject* hole);
    void SetOffBomb(br::GameObject* bomb);
};
