#pragma once
// Two rails spaced for a ball of size `level`: the clear gap between them is 0.1 narrower than
// that ball, so a smaller ball drops between them and one of that size or bigger rides on
// their edges. It rides on a thin hidden floor (`groundTransform`, layer "RailGround") that is
// switched on once the ball reaches `level` and put, at every level-up, where the bottom of a
// ball of the new size rests on both rails.
#include <map>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class Rails : public br::Component {
public:
    int level = 3;
    std::vector<br::Ref<br::GameObject>> railTransforms;  // the two rails
    float betweenDistance = 0.0f;                         // between the rails' centres
    br::Ref<br::GameObject> groundTransform;
    float absdistance = 0.0f;                             // the clear gap
    std::shared_ptr<std::map<int, float>> levelRadius;    // diameter per size level, shared
    std::vector<br::Ref<br::GameObject>> helperTransforms;

    void Start() override;
    void LevelUp(float ballLevel, bool isNatural);
    // Twice the height of the centre of a ball of diameter d above the line where it touches
    // both rail edges; -1 when it falls through.
    float GetCircleValue(float d) const;

private:
    float Diameter(int k) const;
};
