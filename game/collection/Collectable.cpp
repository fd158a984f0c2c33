#include "game/collection/Collectable.h"

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "game/collection/CollectableParent.h"
#include "game/core/Maths.h"

BR_REGISTER_COMPONENT(Collectable) {
    t.Field("colorType", &Collectable::colorType);
    t.Field("color", &Collectable::color);
    t.Field("isTake", &Collectable::isTake);
    t.Field("lockMoveInsideOfBall", &Collectable::lockMoveInsideOfBall);
    t.Field("minY", &Collectable::minY);
}

namespace {
// Loose cubes settle where they lie once they are this slow and this close above their floor.
constexpr float kRestSpeed = 0.1f;
constexpr float kRestHeight = 0.75f;
// A cube that sank through its floor is put back this far above it.
constexpr float kLift = 0.15f;
// The black-hole push: per-frame velocity change, and the reach it pushes out of.
constexpr float kHolePush = 0.15f;
constexpr float kHoleReach = 2.5f;

float HorizontalDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}
}  // namespace

void Collectable::Start() {
    // A cube its object made when the ball came near was told its collider and its object then:
    // a big object's cubes all start in the frame after it opens, and the lookups were most of it.
    if (!col || col->gameObject() != gameObject()) col = GetComponent<br::Collider>();
    const bool inItsGroup = collectableParent && collectableParent->cubesParent &&
                            transform()->parent() == collectableParent->cubesParent->transform();
    // Its object may sit above an inactive group: look through inactive ancestors too.
    if (!inItsGroup) collectableParent = gameObject()->GetComponentInParent<CollectableParent>(true);
    isTake = false;
    renderer();
}

br::MeshRenderer* Collectable::renderer() {
    if (!meshRenderer) meshRenderer = GetComponent<br::MeshRenderer>();
    return meshRenderer.Get();
}

void Collectable::EnableMeshRenderer(bool enable) {
    if (br::MeshRenderer* r = renderer()) r->SetEnabled(enable);
}

br::Rigidbody* Collectable::body() const { return gameObject()->GetComponent<br::Rigidbody>(); }

bool Collectable::Take(int ballLevel) {
    if (isTake) return false;
    // A cube never started (its group was inactive until now) has not looked up its object yet.
    if (!collectableParent && !col) collectableParent = gameObject()->GetComponentInParent<CollectableParent>(true);
    if (collectableParent && !collectableParent->RemoveCollectable(this, ballLevel)) return false;
    isTake = true;
    if (!col) col = GetComponent<br::Collider>();
    if (col) col->SetEnabled(false);
    gameObject()->SetLayer(br::Layers::Add("TakenCollectable"));
    RigidbodyEnabled(false);
    return true;
}

void Collectable::Activate(float activateTime, float _minY) {
    if (isTake) return;
    minY = _minY;
    gameObject()->SetLayer(br::Layers::Add("Default"));
    RigidbodyEnabled(true);
    StartSettleWindow(activateTime);
}

void Collectable::Activate(float activateTime, const glm::vec3& blackHolePos, float _minY) {
    if (isTake) return;
    minY = _minY;
    gameObject()->SetLayer(br::Layers::Add("Default"));
    RigidbodyEnabled(true, blackHolePos);
    StartSettleWindow(activateTime);
}

void Collectable::StartSettleWindow(float activateTime) {
    // A settling routine waiting for its body to wake looks again: its floor may have moved.
    if (settleWait_) scene()->routines().Signal(settleWait_);
    br::Tween::Sequence()
        .AppendInterval(activateTime)
        .OnComplete([this] {
            gameObject()->SetLayer(br::Layers::Add("Collectable"));
            if (!isTake && gameObject()->activeSelf()) StartRoutine(DestroyRigidbody());
        })
        .SetLink(this);
}

br::Rigidbody* Collectable::AddBody() {
    if (!col) col = GetComponent<br::Collider>();
    if (col && !col->enabled()) col->SetEnabled(true);
    br::Rigidbody* rb = body();
    return rb ? rb : gameObject()->AddComponent<br::Rigidbody>();
}

void Collectable::RigidbodyEnabled(bool _enabled) {
    if (!_enabled) {
        if (br::Rigidbody* rb = body()) scene()->Destroy(rb);
        return;
    }
    br::Rigidbody* rb = AddBody();
    rb->useGravity = true;
    rb->angularDrag = 1.0f;
    rb->drag = 1.0f;
    rb->interpolation = br::RigidbodyInterpolation::Interpolate;
}

void Collectable::RigidbodyEnabled(bool _enabled, const glm::vec3& blackHolePosition) {
    if (!_enabled) {
        RigidbodyEnabled(false);
        return;
    }
    br::Rigidbody* rb = AddBody();
    rb->useGravity = true;
    rb->angularDrag = 0.0f;
    rb->drag = 0.0f;
    rb->interpolation = br::RigidbodyInterpolation::Interpolate;
    rb->solverIterations = 1;
    StartRoutine(BlackHoleForce(blackHolePosition));
}

br::Routine Collectable::DestroyRigidbody() {
    if (isTake) co_return;
    while (inBlackHole) co_await br::NextFrame{};
    br::Transform* t = transform();
    br::Ref<br::Rigidbody> rb = body();
    if (!rb) {
        const glm::vec3 p = t->position();
        if (p.y < minY) t->SetPosition({p.x, minY + kLift, p.z});
        co_return;
    }
    while (true) {
        const glm::vec3 p = rb->position();
        if (rb->speed() <= kRestSpeed && p.y <= minY + kRestHeight) {
            RigidbodyEnabled(false);
            co_return;
        }
        if (p.y < minY) {
            rb->SetPosition({p.x, minY + kLift, p.z});
            t->SetPosition({p.x, minY + kLift, p.z});
            if (!inBlackHole) {
                RigidbodyEnabled(false);
                co_return;
            }
        }
        // A sleeping body keeps its height and speed until it wakes, so nothing above can turn
        // out otherwise before then: a heap at rest waits to be told instead of being asked.
        br::RoutineScheduler& routines = scene()->routines();
        const br::RoutineId self = routines.Running();
        if (rb->NotifyWhenAwake([to = &routines, self] { to->Signal(self); })) {
            settleWait_ = self;
            co_await br::WaitForSignal{};
            settleWait_ = {};
        } else {
            co_await br::NextFrame{};
        }
        // Taken meanwhile (or removed by another path): the body is gone. (A cube never has two
        // bodies, so the handle alone tells; no search through the components each frame.)
        if (!rb) co_return;
    }
}

br::Routine Collectable::BlackHoleForce(glm::vec3 blackHolePos) {
    float distance = HorizontalDistance(transform()->position(), blackHolePos);
    br::Ref<br::Rigidbody> rb = body();
    inBlackHole = true;
    while (true) {
        if (distance >= kHoleReach) {
            if (rb) {
                rb->angularDrag = 1.0f;
                rb->drag = 1.0f;
            }
            inBlackHole = false;
            co_return;
        }
        if (!rb || !body()) {
            // The cube was taken while pushed: nothing is left to wait for.
            inBlackHole = false;
            co_return;
        }
        const glm::vec3 d = NormalisedOrZero(transform()->position() - blackHolePos);
        rb->AddForce({d.x * kHolePush, glm::clamp(d.y, 0.0f, 0.5f) * kHolePush, d.z * kHolePush},
                     br::ForceMode::VelocityChange);
        distance = HorizontalDistance(transform()->position(), blackHolePos);
        co_await br::NextFrame{};
    }
}
