#pragma once
// The finish of a level that ends in a lane run. While one is in the level, meeting the targets
// does not win at once: the countdown stops, the ball jumps onto the road at `runStart` and the
// lane runner takes over (BallMovement::LevelDone); the run to the road's "EOL" trigger, and the
// ball's coming to rest after it, win the level. Levels without one end as before.
//
//   // given: GameManager* gm
//   #include "game/core/GameManager.h"
//   if (LaneRunFinish* f = LaneRunFinish::InScene()) f->Begin(); else gm->Success();
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

class LaneRunFinish : public br::Component {
public:
    br::Ref<br::GameObject> runStart;  // where the ball lands, at the start of the road
    float jumpTime = 1.0f;
    float jumpPower = 3.0f;

    // The first live one in the active scene, or null.
    static LaneRunFinish* InScene();
    void Begin();
    bool begun() const { return begun_; }

private:
    bool begun_ = false;
};
