// CollectableController: the size level and the ball's size. The inside count maps to a level
// through the size table; a level change tweens the diameter and the colliders follow it.
#include <algorithm>

#include "engine/core/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Analytics.h"
#include "engine/services/Haptics.h"
#include "engine/tween/Tween.h"
#include "game/audio/SoundManager.h"
#include "game/collection/BallMover.h"
#include "game/collection/CollectableController.h"
#include "game/collection/ReactionTexts.h"
#include "game/collection/SphereObjectGenerator.h"
#include "game/core/SizeTable.h"

namespace {
constexpr float kGrowWait = 0.2f;
constexpr float kGrowTime = 0.5f;
constexpr int kBoosterCount = 1001;  // one past 1000, so the booster lands inside level 4's range
constexpr float kBoosterTime = 0.5f;
}  // namespace

// Level k covers the counts from its own start up to, but not including, the start of level k + 1,
// and the last level ends at kSizeLevelEnd. The ranges therefore meet without overlap, and
// CalculateLevel can stop at the first one that holds the count.
void CollectableController::FillSizeTable() {
    // Refilled in place: the anchor shell holds these very maps.
    levels->clear();
    levelRadius->clear();
    for (int k = 1; k <= kSizeLevels; ++k) {
        (*levels)[k] = {SizeLevelStart(k), k < kSizeLevels ? SizeLevelStart(k + 1) : kSizeLevelEnd};
        (*levelRadius)[k] = SizeLevelDiameter(k);
    }
}

float CollectableController::LevelDiameter(int level) const {
    // A level missing from the table yields the current diameter, so a size change towards it
    // moves nothing.
    auto it = levelRadius->find(level);
    return it != levelRadius->end() ? it->second : diameter;
}

float CollectableController::CubeScale(float level) const {
    // Cubes grow with the ball only between two limits: a level diameter of 1.125 or less gives
    // 0.18, 2.25 gives 0.36, and 3.375 or more stays at 0.54.
    return 0.18f * std::clamp(LevelDiameter(static_cast<int>(level)) / 1.125f, 1.0f, 3.0f);
}

void CollectableController::SetInsideCubeCount(int value) {
    insideCubeCount = value;
    CalculateLevel();
    OnChangeDiameter(diameter);
}

// Finds the range holding the count and compares the level before and after, so the effects below
// run only on a change. A count outside the table leaves level and ratio as they were. In a range
// of 100 to 300, a count of 150 gives a ratio of 0.25.
void CollectableController::CalculateLevel() {
    const float old = currentLevel;
    for (const auto& [key, range] : *levels) {
        if (range.first <= insideCubeCount && insideCubeCount < range.second) {
            currentLevel = static_cast<float>(key);
            nextLevelRatio = static_cast<float>(insideCubeCount - range.first) / static_cast<float>(range.second - range.first);
            OnChangeNextLevelRatio(nextLevelRatio);
            break;
        }
    }
    if (currentLevel != old) br::GameEvents::Emit({{"sizeLevel", static_cast<int>(currentLevel)}});
    if (currentLevel > old) {
        br::Haptics::Play(br::HapticType::SoftImpact);
        LevelUp(currentLevel, true);
        // The routine waits before it touches the diameter, which is why the magnet offset below
        // can still be taken from the old size.
        StartRoutine(SizeUpRoutine());
        if (currentLevel >= 2 && soundManager) soundManager->PlaySound(SoundType::LevelUp);
        magnetRadiusOffset = diameter * 0.4f;  // the diameter before the growth tween
        CreateReactionText();
    } else if (currentLevel < old) {
        StartRoutine(SizeUpRoutine());
        magnetRadiusOffset = diameter * 0.4f;
    }
}

void CollectableController::CreateReactionText() {
    if (reactionTexts.empty()) return;
    const std::string& text = reactionTexts[static_cast<size_t>(br::Random::Range(0, static_cast<int>(reactionTexts.size())))];
    if (ReactionTexts* m = reactionTextManager.Get())
        m->CreateReactionText(text, br::Color{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f}, [] {});
}

void CollectableController::StartSizeBooster() {
    calculatePhysicsLock = false;
    if (sizeUpParticle) sizeUpParticle->Play();
    br::Tween::Value(0, kBoosterCount, kBoosterTime,
                     [this](int v) {
                         // Straight into the field: no level calculation, no events of the count.
                         insideCubeCount = v;
                         if (ballMeshTransform) ballMeshTransform->transform()->SetLocalScale(glm::vec3(LevelDiameter(3)));
                         diameter = LevelDiameter(2);
                         OnChangeDiameter(diameter);
                         ApplyDiameterToColliders();
                         if (BallMover* mover = ballMover()) mover->VerticalPositionHandler();
                     },
                     this)
        .SetEase(br::Ease::OutBack)
        .OnComplete([this] {
            if (BallMover* mover = ballMover()) mover->ReleaseMovement();
            // The tween wrote the count past CalculateLevel, so the level is set by hand. The next
            // cube to arrive goes through SetInsideCubeCount, which derives the level from the
            // count again.
            currentLevel = 2.0f;
            LevelUp(2.0f, false);
            magnetRadiusOffset = diameter * 0.15f;
        });
    StartRoutine(UpdateRenderScale());
}

void CollectableController::ApplyDiameterToColliders() {
    // For a diameter of 1.5 the sphere collider gets radius 1.0, the trigger 1.35 and the
    // character controller 0.75.
    const float r = diameter * 0.5f / 0.75f;
    if (sphereCollider) sphereCollider->SetRadius(r);
    if (sphereColliderForTrigger) sphereColliderForTrigger->SetRadius(r + 0.35f);
    if (characterController) characterController->SetRadius(diameter * 0.5f);
}

br::Routine CollectableController::SizeUpRoutine() {
    // Held through the wait and the whole tween, so that CalculatePhysics sends cubes to the
    // centre instead of to a surface that is still moving.
    calculatePhysicsLock = true;
    co_await br::Seconds{kGrowWait};
    ActivateAllDirections();
    // Read after the wait, so a further level change during it is already counted.
    const float target = LevelDiameter(static_cast<int>(currentLevel));
    // Must come before the tween: target - diameter is the full change only while the diameter is
    // still the old one. It is negative when the ball shrinks.
    if (sphereObjectGenerator) sphereObjectGenerator->Move(target - diameter, currentLevel);
    br::Tween::To([this] { return diameter; },
                  [this](float d) {
                      diameter = d;
                      ApplyDiameterToColliders();
                  },
                  target, kGrowTime, this)
        .OnComplete([this] { calculatePhysicsLock = false; });
    co_await br::NextFrame{};
}
