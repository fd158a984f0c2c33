#pragma once
// The ball's mover as the growth controller on the same object sees it: the two calls it makes,
// so that game/collection needs nothing from game/ball (BallMovement implements it).
//
//   // given: br::Component* controller
//   if (BallMover* mover = controller->GetComponent<BallMover>()) mover->ReleaseMovement();

class BallMover {
public:
    // Lets the ball move; it is held still until play starts.
    virtual void ReleaseMovement() = 0;
    // The ground pass, run while the size booster pumps the ball up.
    virtual void VerticalPositionHandler() = 0;

protected:
    ~BallMover() = default;
};
