#pragma once
// Flying collect icons: a counted cube is not booked at once; an icon of its colour flies into
// its target counter and the booking callback runs when it lands.
//
// Requests queue first in first out, and while the game is playing one leaves the queue every
// 0.04 s. An icon starts below its counter (three quarters of the counter's height, its
// horizontal position scattered by 0.5 to 1.5), fades in along the alpha curve as it flies to
// the counter in 0.5 s, shrinks away in 0.05 s and then books its cube. Every other icon or so
// also lets a "+1" label rise from the ball. Icons come from one pool per colour made before the
// first frame; labels from a pool of 10 that grows when all are out.
//
// At most 11 requests wait or fly at once: beyond that a request books at once, inside
// SpawnText. A request whose colour has no free icon books when it comes up. When play ends the
// routine flies the first queued order once more and stops; the rest are dropped, unbooked.
//
//   // given: InGamePanel* panel
//   #include "game/hud/InGamePanel.h"
//   TextController::Instance()->SpawnText(panel->GetItemTransform(ColorType::RED), ColorType::RED,
//                                         [panel] { panel->DecreaseCube(ColorType::RED); });
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/scene/Routine.h"
#include "engine/ui/Canvas.h"
#include "game/core/Singleton.h"
#include "game/core/Types.h"

class GameManager;
namespace br {
class Camera;
}

// The pooled icons of one colour.
struct ImageContainer {
    ColorType colorType = ColorType::MULTI;
    std::vector<br::Ref<br::GameObject>> images;
};

// One accepted request: where to fly, which pool to draw from, what to run when done.
struct SpawnOrder {
    br::Ref<br::GameObject> target;  // the counter's object (the node is its transform)
    ColorType colorType = ColorType::MULTI;
    std::function<void()> action;  // may be empty
};

class TextController : public Singleton<TextController> {
public:
    static constexpr int32_t kMaxWaiting = 10;  // a request is accepted while at most this many are out
    static constexpr float kSpawnInterval = 0.04f;
    static constexpr float kFlightTime = 0.5f;
    static constexpr float kShrinkTime = 0.05f;
    static constexpr float kLabelTime = 0.5f;
    static constexpr int kLabelPool = 10;
    static constexpr float kStartHeight = 0.75f;      // of the counter's screen height
    static constexpr float kScatterMin = 0.5f, kScatterMax = 1.5f;
    static constexpr float kLabelRise = 0.15f;        // of the screen height
    static constexpr float kLabelDrift = 0.15f;       // of the screen width, either way

    // Scene-set.
    std::string imageTemplate;    // template resource: a screen-space node with an image
    std::string plusOneTemplate;  // template resource: a screen-space node with a text label
    int32_t poolCount = 10;       // icons per colour
    br::Ref<br::GameObject> imageParent;
    br::AnimationCurve alphaCurve;      // icon opacity over flight progress 0..1
    br::AnimationCurve textAlphaCurve;  // label opacity over rise progress 0..1
    br::Ref<br::GameObject> ballTransform;  // where the labels rise from (the ball's growth controller's node)

    // Made before the first frame.
    std::vector<br::Ref<br::GameObject>> plusOneContainer;
    std::vector<ImageContainer> imageContainer;
    br::Camera* cam = nullptr;
    GameManager* gameManager = nullptr;
    // The HUD canvas (a child's, else the one above): its size turns screen pixels into canvas units.
    br::Ref<br::Canvas> canvasRectTransform;

    int32_t currentCount = 0;  // accepted and not yet finished (queued or flying)
    std::deque<SpawnOrder> spawnOrders;

    void Start() override;

    // The only entry point for the rest of the game; see the header comment.
    void SpawnText(br::Transform* target, ColorType colorType, std::function<void()> action);
    // A free icon of that colour, activated; null when all are out (or the colour has no pool).
    br::Transform* GetTransform(ColorType colorType);
    // A free label, activated; a new one is made when all are out.
    br::Transform* GetPlusOneTransform();

    // Starts releasing queued requests (the game-start handler).
    void StartSpawning();
    bool spawning() const;

private:
    br::Routine SpawnRoutine();
    void Fly(SpawnOrder order);
    void RaiseLabel(float screenWidth, float screenHeight);
    br::GameObject* MakeFromTemplate(const std::string& name);
    // Finishes the order parked in a slot: count it off, run its action.
    void Finish(size_t slot);

    br::RoutineId routine_{};
    // Actions of the orders in flight; the tweens' callbacks name a slot, so they stay small.
    std::vector<std::function<void()>> flying_;
    std::vector<size_t> freeSlots_;
};
