#pragma once
// Added at run time to the movable mesh of an object the ball pushes: when that mesh bumps into
// another collectable object, the other one is made movable too, so pushed objects shove their
// neighbours.
#include <vector>

#include "engine/scene/Component.h"

class TotalMeshCollisionControl : public br::Component {
public:
    // "TotalMesh" colliders this object touches and has already set moving.
    std::vector<br::Ref<br::GameObject>> collisions;

    void OnCollisionEnter(const br::Collision& collision) override;
    void OnCollisionExit(const br::Collision& collision) override;
};
