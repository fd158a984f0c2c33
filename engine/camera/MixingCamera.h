#pragma once
// A view made of the virtual cameras on its direct child nodes, blended by one weight per child
// (child order; a missing weight counts as 0, negative ones as 0). Position and field of view
// are weighted means, the rotation a running slerp (even angles for two views); the
// weights are normalised by their sum, so only their ratios matter. With every weight at 0 it
// shows its first child.
//
//   // given: br::MixingCamera* mixer, float t
//   mixer->SetWeight(0, 1 - t);   // small-ball view
//   mixer->SetWeight(1, t);       // big-ball view
#include <vector>

#include "engine/camera/VirtualCamera.h"

namespace br {

class MixingCamera : public CameraSource {
public:
    std::vector<float> weights;

    float weight(size_t child) const { return child < weights.size() ? weights[child] : 0.0f; }
    void SetWeight(size_t child, float w);
    // The virtual cameras on the direct child nodes, in child order: child i takes weight i.
    // Inactive ones keep their slot and add nothing to the blend.
    std::vector<VirtualCamera*> children() const;

    void UpdateState(float dt) override;

    static void Describe(TypeBuilder<MixingCamera>& t);
};

}  // namespace br
