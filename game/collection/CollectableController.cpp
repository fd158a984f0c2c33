// CollectableController: its fields, its start and the end of play, the per-frame order, the
// cube report and the geometry helpers. The concerns live beside it: Growth.cpp (the size level
// and the ball's size), HullAttachment.cpp (taking cubes onto the hull, its far side),
// KnockOff.cpp (bombs, black holes, bridges), HullSweep.cpp (thinning and capping the hull).
#include "game/collection/CollectableController.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/services/Analytics.h"
#include "game/audio/SoundManager.h"
#include "game/collection/BallCollectColorController.h"
#include "game/collection/BallMover.h"
#include "game/collection/CollectableParent.h"
#include "game/collection/LevelTally.h"
#include "game/collection/ReactionTexts.h"
#include "game/collection/SphereObjectGenerator.h"
#include "game/core/GameManager.h"

BR_REGISTER_COMPONENT(CollectableController) {
    t.Field("currentLevel", &CollectableController::currentLevel);
    t.Field("diameter", &CollectableController::diameter);
    t.Field("ballMeshTransform", &CollectableController::ballMeshTransform);
    t.Field("radiusOffset", &CollectableController::radiusOffset);
    t.Field("sphereCollider", &CollectableController::sphereCollider);
    t.Field("sphereColliderForTrigger", &CollectableController::sphereColliderForTrigger);
    t.Field("maxAngle", &CollectableController::maxAngle);
    t.Field("sizeUpParticle", &CollectableController::sizeUpParticle);
    t.Field("maxCubeCountSegment", &CollectableController::maxCubeCountSegment);
    t.Field("reactionTexts", &CollectableController::reactionTexts);
    t.Method("OnGameStart", &CollectableController::OnGameStart);
}

namespace {
bool AnyBoosterIsSize(const LevelTally* m) {
    if (!m) return false;
    for (const Booster& b : m->ArmedBoosters())
        if (b.boosterType == BoosterType::SIZE) return true;
    return false;
}
}  // namespace

CollectableController::CollectableController()
    : levels(std::make_shared<LevelRanges>()),
      levelRadius(std::make_shared<LevelDiameters>()),
      reactionTexts{"PERFECT!", "NICE!", "GOOD JOB!", "LEVEL UP!", "BREAK THEM"} {
    FillSizeTable();
}

BallMover* CollectableController::ballMover() const {
    return ballMover_ ? dynamic_cast<BallMover*>(ballMover_.Get()) : nullptr;
}

void CollectableController::Start() {
    FillSizeTable();
    currentLevel = 1.0f;
    ballMover_ = dynamic_cast<br::Component*>(GetComponent<BallMover>());
    characterController = GetComponent<br::CharacterController>();
    ballCollectColorController = GetComponent<BallCollectColorController>();
    sphereObjectGenerator = GetComponent<SphereObjectGenerator>();
    soundManager = SoundManager::Instance();
    collectableMask_ = br::LayerMask::Of(br::Layers::Add("Collectable"));

    SetInsideCubeCount(0);

    if (br::Camera* cam = br::Camera::main()) cameraTransform = cam->gameObject();
    calculatePhysicsLock = true;

    if (GameManager* gm = GameManager::Instance()) {
        gm->OnGameStart.Subscribe(this, [this] { OnGameStart(); });
        gm->OnGameFail.Subscribe(this, [this] { OnGameEnd(); });
        gm->OnGameSuccess.Subscribe(this, [this] { OnGameEnd(); });
    }
    reactionTextManager = Service<ReactionTexts>::Instance();
}

void CollectableController::OnGameEnd() {
    calculatePhysicsLock = true;
    SetEnabled(false);
}

bool CollectableController::SizeBoosterArmed() const {
    // Looked up, not made: a scene without a level manager has no boosters.
    return AnyBoosterIsSize(scene() ? scene()->FindObjectOfType<LevelTally>() : nullptr);
}

void CollectableController::OnGameStart() {
    calculatePhysicsLock = false;
    StartRoutine(ReportCubes());
    if (SizeBoosterArmed()) {
        StartSizeBooster();
        return;
    }
    StartRoutine(UpdateRenderScale());
    SetInsideCubeCount(0);
    LevelUp(1.0f, false);
    diameter = LevelDiameter(1);
    OnChangeDiameter(diameter);
    ApplyDiameterToColliders();
    if (BallMover* mover = ballMover()) mover->ReleaseMovement();
    magnetRadiusOffset = diameter * 0.25f;
}

br::Routine CollectableController::ReportCubes() {
    // Once more after the end of play (the final count), then quiet.
    do {
        co_await br::Seconds{1.0f};
        br::GameEvents::Emit({{"ballCubes", insideCubeCount}});
    } while (enabled());
}

void CollectableController::Update() {
    // Development shortcuts: S held hands out a cube a frame (dropped), Space starts a size-up.
    if (GameManager::debugControls) {
        if (br::Input::GetKey(br::Key::S)) GetCubeTransform();
        if (br::Input::GetKeyDown(br::Key::Space)) StartRoutine(SizeUpRoutine());
    }
    CalculatePhysics();
    if (!calculatePhysicsLock) SegmentDirectionCalulcate();
    MakeCubesAhead();
    // After the take: a cube that comes out now has started by the next one.
    OpenObjects();
}

void CollectableController::AddObjectOpening(CollectableParent* object) {
    if (object && object->opening()) opening_.emplace_back(object);
}

void CollectableController::OpenObjects() {
    if (opening_.empty()) return;
    const glm::vec3 ball = transform()->position();
    for (size_t i = 0; i < opening_.size();) {
        CollectableParent* p = opening_[i].Get();
        if (p) p->OpenSlice(ball);
        if (p && p->opening()) {
            ++i;
            continue;
        }
        opening_.erase(opening_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CollectableController::AddObjectToMake(CollectableParent* object) {
    if (object && object->waitingCubes() > 0) toMake_.emplace_back(object);
}

void CollectableController::MakeCubesAhead() {
    if (toMake_.empty()) return;
    const glm::vec3 ball = transform()->position();
    const float radius = diameter * 0.5f;
    auto near = [&](const CollectableParent& p) {
        return !p.isDestroyed && static_cast<float>(p.level) <= currentLevel + 1.0f &&
               p.WaitingCubesDistance(ball, radius) < kMakeCubesAhead;
    };
    if (CollectableParent* p = making_.Get(); !p || p->waitingCubes() == 0 || !near(*p)) {
        making_ = nullptr;
        // A few objects a frame: the list is looked through in turn, whatever its length.
        for (size_t n = 0; n < kObjectsLookedAtPerFrame && !toMake_.empty() && !making_; ++n) {
            if (toMakeNext_ >= toMake_.size()) toMakeNext_ = 0;
            CollectableParent* q = toMake_[toMakeNext_].Get();
            if (!q || q->waitingCubes() == 0) {
                toMake_[toMakeNext_] = toMake_.back();
                toMake_.pop_back();
                continue;
            }
            if (near(*q)) making_ = q;
            ++toMakeNext_;
        }
    }
    if (CollectableParent* p = making_.Get()) p->MakeCubes(kCubesMadePerFrame);
}
