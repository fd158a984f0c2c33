#pragma once
// Puts the live view on the real camera. Sits next to a br::Camera; each LateUpdate (after the
// game has moved things) it picks the highest-priority active CameraSource that is not a child of
// a mixing camera (ties: the one enabled last), updates it and writes its position, rotation
// and field of view onto the camera's node. When the live source changes it eases from the old
// view to the new one over `blendTime` seconds (smoothstep); 0 cuts.
//
//   Main Camera: [Camera, CameraBrain {"blendTime": 0.6}]
//   CameraRig/MixingCamera/{SmallView, BigView}, CameraRig/BlackHoleView (priority 20, inactive)
#include "engine/camera/VirtualCamera.h"
#include "engine/render/Camera.h"

namespace br {

class CameraBrain : public Component {
public:
    float blendTime = 1.0f;

    void LateUpdate() override;

    CameraSource* liveSource() const { return live_.Get(); }
    bool isBlending() const { return blending_; }
    // The view written in the last LateUpdate.
    const CameraState& output() const { return output_; }

    static CameraSource* PickLive(const Scene& scene);
    static void Describe(TypeBuilder<CameraBrain>& t);

private:
    Ref<CameraSource> live_;
    Ref<CameraSource> from_;
    CameraState fromState_;  // the outgoing view, frozen if its source goes away
    float blendElapsed_ = 0.0f;
    bool blending_ = false;
    CameraState output_;
};

}  // namespace br
