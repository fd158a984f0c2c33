#pragma once
// Pulls the camera back as the ball grows: blends the mixing camera from its small-ball view
// (child 0) to its big-ball view (child 1) as the smoothed ball diameter goes from 0.75 to 2.5
// units, and on to a huge-ball view (child 2, when the mixer has one) up to `hugeDiameter`, so
// that the biggest balls stay mid-screen with room ahead; it switches the black-hole view on when
// the ball is swallowed.
//
// The ball's growth controller reports each new diameter to DimaterChange (subscribe it to the
// controller's OnChangeDiameter):
//   // given: CollectableController* controller, CameraManager* cm
//   #include "game/collection/CollectableController.h"
//   controller->OnChangeDiameter.Subscribe(cm, [cm](float d) { cm->DimaterChange(d); });
#include "engine/camera/MixingCamera.h"
#include "engine/core/Handle.h"
#include "game/core/Singleton.h"

class CameraManager : public Singleton<CameraManager> {
public:
    br::Ref<br::MixingCamera> mixingCamera;  // child 0 small-ball view, child 1 big-ball view
    float currentDiameter = 0.0f;
    float targetDiameter = 0.0f;
    br::Ref<br::GameObject> blackHoleCamera;
    float hugeDiameter = 4.0f;  // the huge-ball view takes over fully here

    static constexpr float kSmallDiameter = 0.75f;
    static constexpr float kBigDiameter = 2.5f;
    static constexpr float kSmoothTime = 0.05f;

    void Start() override;
    void Update() override;

    void DimaterChange(float diameter);
    void EnableBlackHoleCamera(bool enabled);

    // Sets the mixer's weights for a diameter.
    void Blend(float diameter);
};
