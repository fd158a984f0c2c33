#pragma once
// Virtual cameras: scene objects that describe a view (where the camera stands, where it looks,
// its field of view) without drawing anything. A CameraBrain on the real br::Camera shows the
// live one each frame; a MixingCamera blends its child virtual cameras by weight.
//
// A VirtualCamera stands at its `follow` target plus `followOffset` (world axes; with no target,
// at its own node), eased by `followDamping`, and looks along its node's rotation or at its
// `lookAt` target. It writes that placement back onto its node, so the node always shows where
// the view is. A NoiseChannel on the same object adds shake on top (not written to the node).
//
//   // given: br::GameObject* go, br::GameObject* ball
//   auto* v = go->AddComponent<br::VirtualCamera>();
//   v->follow = ball;  v->followOffset = {0, 7.5f, -5.5f};  v->fieldOfView = 50;
#include <cstdint>
#include <vector>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"

namespace br {

class NoiseChannel;

// What a view puts on the real camera.
struct CameraState {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    float fieldOfView = 60.0f;
};

// Anything the brain can show: a virtual camera or a mixing camera.
class CameraSource : public Component {
public:
    // The brain shows the highest priority among active sources (ties: the one enabled last).
    int priority = 10;

    const CameraState& state() const { return state_; }
    // Recomputes the view for this frame; the brain calls it on the sources it shows.
    virtual void UpdateState(float dt) = 0;
    // Order of the last enable, for the tie rule.
    uint64_t activationOrder() const { return activation_; }
    // Sources under a mixing camera are the mixer's to show, not the brain's.
    bool IsMixerChild() const;

    void OnEnable() override;
    void OnDisable() override;
    ~CameraSource() override;
    // The enabled sources of every scene, in the order they were enabled: the brain looks
    // here each frame instead of walking a scene of many thousand objects.
    static const std::vector<CameraSource*>& Enabled() { return enabled_; }

protected:
    CameraState state_;

private:
    void Unlist();
    uint64_t activation_ = 0;
    static inline uint64_t counter_ = 0;
    static inline std::vector<CameraSource*> enabled_;
};

class VirtualCamera : public CameraSource {
public:
    float fieldOfView = 60.0f;
    Ref<GameObject> follow;
    glm::vec3 followOffset{0.0f};
    float followDamping = 0.0f;  // seconds to close about two thirds of a gap; 0 sticks
    Ref<GameObject> lookAt;
    glm::vec3 lookAtOffset{0.0f};

    NoiseChannel* noise() const;
    void UpdateState(float dt) override;
    // Forgets the eased position, so the next update lands on the target at once.
    void SnapNextUpdate() { snapped_ = false; }

    static void Describe(TypeBuilder<VirtualCamera>& t);

private:
    glm::vec3 placed_{0.0f};
    bool snapped_ = false;
};

}  // namespace br
