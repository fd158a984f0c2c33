#pragma once
// A gap in the level that the ball fills with its own cubes. The bridge lays a grid of slots over
// its rectangle (width along world x, length along world z, from -z to +z); while the ball stands
// in the blocker volume at the filled edge, the ball's contacts hand it cubes one at a time. Each
// slot takes two cubes: the first is laid in the slot, the second is put away. As the slots fill
// the blocker moves on over the gap; once the bridge is complete it is switched off and the way
// is open.
//
//   // given: Bridge* bridge, br::Transform* cube
//   if (bridge->AddCube(cube)) { /* complete: the blocker is gone */ }
//
// A bridge too small for a single slot would never open: it opens at once, with one log line.
#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Component.h"

class Bridge : public br::Component {
public:
    float bridgeRatio = 0.0f;
    glm::vec2 size{0.0f};  // x: width (world x), y: length (world z)
    std::vector<glm::vec3> cubePoses;
    int lastIndex = 0;
    br::Ref<br::GameObject> blocker;
    float cubeSize = 0.3f;
    int multiplier = 2;
    int tempLastIndexCount = 0;

    void Start() override;

    float BridgeRatio() const { return bridgeRatio; }
    // Stores the ratio and moves the blocker between the start and end edges (clamped to 0..1).
    void SetBridgeRatio(float r);

    // Places one cube from the ball; true when the bridge has become complete with it.
    bool AddCube(br::Transform* cube);

    // Builds the slots: row by row from the start edge, each row from -x to +x.
    void GenerateCubes();
    bool complete() const { return complete_; }

    static constexpr float kFlightTime = 0.1f;

private:
    void Complete();
    bool complete_ = false;
    bool started_ = false;
};
