#include "game/collection/CollectableController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/services/Analytics.h"
#include "engine/services/Haptics.h"
#include "engine/tween/Tween.h"
#include "game/audio/SoundManager.h"
#include "game/collection/BallCollectColorController.h"
#include "game/collection/Collectable.h"
#include "game/collection/InstantiateCopy.h"
#include "game/collection/SphereObjectGenerator.h"
#include "game/core/GameManager.h"
#include "game/hud/ReactionTextManager.h"
#include "game/levels/LevelManager.h"
#include "game/ball/BallMovement.h"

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
constexpr float kFlightTime = 0.2f;
constexpr float kGrowWait = 0.2f;
constexpr float kGrowTime = 0.5f;
constexpr int kBoosterCount = 1001;  // one past 1000, so the booster lands inside level 4's range
constexpr float kBoosterTime = 0.5f;
constexpr float kThinDistance = 0.07f;
constexpr int kThinBatch = 80;
constexpr float kThinAngle = 100.0f;
constexpr float kSameDirection = 9.9999994e-11f;

bool AnyBoosterIsSize(const LevelManager* m) {
    if (!m) return false;
    for (const Booster& b : m->currentBoosters)
        if (b.boosterType == BoosterType::SIZE) return true;
    return false;
}
}  // namespace

br::GameObject* SegmentAndDirection::directionNode() const {
    if (segmentAndCubes.empty()) return nullptr;
    br::Transform* first = segmentAndCubes.front().segment();
    return first && first->parent() ? first->parent()->gameObject() : nullptr;
}

CollectableController::CollectableController()
    : levels(std::make_shared<LevelRanges>()),
      levelRadius(std::make_shared<LevelDiameters>()),
      reactionTexts{"PERFECT!", "NICE!", "GOOD JOB!", "LEVEL UP!", "BREAK THEM"} {
    FillSizeTable();
}

void CollectableController::FillSizeTable() {
    static constexpr int kBounds[11] = {0, 50, 200, 500, 1750, 4000, 7000, 12500, 25000, 50000, 100000};
    static constexpr float kDiameters[10] = {0.75f, 0.95f, 1.15f, 1.35f, 1.65f, 2.0f, 2.25f, 3.0f, 3.5f, 4.0f};
    // Refilled in place: the anchor shell holds these very maps.
    levels->clear();
    levelRadius->clear();
    for (int k = 1; k <= 10; ++k) {
        (*levels)[k] = {kBounds[k - 1], kBounds[k]};
        (*levelRadius)[k] = kDiameters[k - 1];
    }
}

float CollectableController::LevelDiameter(int level) const {
    auto it = levelRadius->find(level);
    return it != levelRadius->end() ? it->second : diameter;
}

float CollectableController::CubeScale(float level) const {
    return 0.18f * std::clamp(LevelDiameter(static_cast<int>(level)) / 1.125f, 1.0f, 3.0f);
}

float CollectableController::Angle(const glm::vec3& a, const glm::vec3& b) {
    const float lengths = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (lengths < 1e-15f) return 0.0f;
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / lengths, -1.0f, 1.0f)));
}

glm::vec3 CollectableController::UnitFromTo(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 d = b - a;
    const float len = glm::length(d);
    return len > 1e-5f ? d / len : glm::vec3(0.0f);
}

void CollectableController::Start() {
    FillSizeTable();
    currentLevel = 1.0f;
    ballMovement = GetComponent<BallMovement>();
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
    reactionTextManager = ReactionTextManager::Instance();
}

void CollectableController::OnGameEnd() {
    calculatePhysicsLock = true;
    SetEnabled(false);
}

void CollectableController::SetInsideCubeCount(int value) {
    insideCubeCount = value;
    CalculateLevel();
    OnChangeDiameter(diameter);
}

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
    if (ReactionTextManager* m = reactionTextManager.Get())
        m->CreateReactionText(text, br::Color{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f}, [] {});
}

bool CollectableController::SizeBoosterArmed() const {
    // Looked up, not made: a scene without a level manager has no boosters.
    return AnyBoosterIsSize(scene() ? scene()->FindObjectOfType<LevelManager>() : nullptr);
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
    if (ballMovement) ballMovement->movementLock = false;
    magnetRadiusOffset = diameter * 0.25f;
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
                         if (ballMovement) ballMovement->VerticalPositionHandler();
                     },
                     this)
        .SetEase(br::Ease::OutBack)
        .OnComplete([this] {
            if (ballMovement) ballMovement->movementLock = false;
            currentLevel = 2.0f;
            LevelUp(2.0f, false);
            magnetRadiusOffset = diameter * 0.15f;
        });
    StartRoutine(UpdateRenderScale());
}

void CollectableController::ApplyDiameterToColliders() {
    const float r = diameter * 0.5f / 0.75f;
    if (sphereCollider) sphereCollider->SetRadius(r);
    if (sphereColliderForTrigger) sphereColliderForTrigger->SetRadius(r + 0.35f);
    if (characterController) characterController->SetRadius(diameter * 0.5f);
}

void CollectableController::ActivateAllDirections() {
    for (const SegmentAndDirection& g : segmentAndDirections)
        if (br::GameObject* node = g.directionNode()) node->SetActive(true);
}

br::Routine CollectableController::SizeUpRoutine() {
    calculatePhysicsLock = true;
    co_await br::Seconds{kGrowWait};
    ActivateAllDirections();
    const float target = LevelDiameter(static_cast<int>(currentLevel));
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
}

// ---- hull attachment ---------------------------------------------------------------------

void CollectableController::CalculatePhysics() {
    // An empty hull has nowhere to put a cube: nothing is taken until the shell registers.
    if (segmentAndDirections.empty()) return;
    if (!collectableMask_) collectableMask_ = br::LayerMask::Of(br::Layers::Add("Collectable"));
    const glm::vec3 ballPos = transform()->position();
    found_.clear();
    br::PhysicsWorld::Get().OverlapSphere(ballPos, diameter * 0.5f + radiusOffset + magnetRadiusOffset, found_,
                                          collectableMask_);
    if (found_.size() > static_cast<size_t>(kMaxTakesPerFrame)) found_.resize(kMaxTakesPerFrame);
    const float s = CubeScale(currentLevel);
    // Copied: a take may change what the query's colliders point at.
    br::Collider* kept[kMaxTakesPerFrame];
    const size_t n = found_.size();
    std::copy(found_.begin(), found_.end(), kept);

    for (size_t i = 0; i < n; ++i) {
        Collectable* cube = kept[i]->gameObject()->GetComponent<Collectable>();
        if (!cube || !cube->Take(static_cast<int>(currentLevel))) continue;
        if (br::Rigidbody* rb = cube->GetComponent<br::Rigidbody>()) scene()->Destroy(rb);

        br::Transform* node = cube->transform();
        const glm::vec3 cubePos = node->position();
        const glm::vec3 d1 = UnitFromTo(cubePos, ballPos);
        SegmentAndCubes* seg = GetCubeSegments(cubePos + d1 * magnetRadiusOffset);
        if (!seg || !seg->segment()) continue;
        br::Transform* segNode = seg->segment();
        node->SetParent(segNode, true);
        seg->cubes.emplace_back(cube->gameObject());
        const glm::vec3 d2 = UnitFromTo(ballPos, cubePos);

        br::Ref<Collectable> ref(cube);
        br::Ref<br::GameObject> segRef = seg->segmentTransform;
        if (calculatePhysicsLock) {
            // The ball is changing size: the cube goes to the centre and stays there.
            node->SetParent(transform(), true);
            br::Tween::LocalMove(node, glm::vec3(0.0f), kFlightTime).SetLink(this).OnComplete([this, ref, segRef, s] {
                if (!ref) return;
                Arrive(*ref, s);
                if (segRef) ref->transform()->SetParent(segRef->transform(), true);
            });
        } else {
            const glm::vec3 target = segNode->InverseTransformPoint(ballPos + d2 * diameter * 0.5f);
            br::Tween::LocalMove(node, target, kFlightTime).SetLink(this).OnComplete([this, ref, s] {
                if (ref) Arrive(*ref, s);
            });
        }
    }
}

void CollectableController::Arrive(Collectable& cube, float scale) {
    cube.onBall = true;
    cube.transform()->SetLocalScale(glm::vec3(scale));
    if (ballCollectColorController) ballCollectColorController->AddCube(cube);
    SetInsideCubeCount(InsideCubeCount() + 1);
    if (soundManager) soundManager->PlaySound(SoundType::Collect);
}

SegmentAndCubes* CollectableController::GetCubeSegments(const glm::vec3& cubePos) {
    const glm::vec3 d = UnitFromTo(transform()->position(), cubePos);
    SegmentAndDirection* best = nullptr;
    float bestAngle = 0.0f;
    for (SegmentAndDirection& g : segmentAndDirections) {
        if (g.segmentAndCubes.empty()) continue;
        const float a = Angle(g.localDirection, d);
        if (!best || a < bestAngle) {
            best = &g;
            bestAngle = a;
        }
    }
    if (!best) return nullptr;
    SegmentAndCubes* nearest = nullptr;
    float bestDist = 0.0f;
    for (SegmentAndCubes& s : best->segmentAndCubes) {
        br::Transform* t = s.segment();
        if (!t) continue;
        const glm::vec3 diff = t->position() - cubePos;
        const float dist = glm::dot(diff, diff);
        if (!nearest || dist < bestDist) {
            nearest = &s;
            bestDist = dist;
        }
    }
    return nearest;
}

void CollectableController::SetSegments(const std::vector<br::Ref<br::GameObject>>& segments) {
    const glm::vec3 centre = transform()->position();
    for (const auto& node : segments) {
        if (!node) continue;
        const glm::vec3 d = UnitFromTo(centre, node->transform()->position());
        SegmentAndCubes entry;
        entry.segmentTransform = node;
        auto same = std::find_if(segmentAndDirections.begin(), segmentAndDirections.end(), [&](const SegmentAndDirection& g) {
            const glm::vec3 diff = g.localDirection - d;
            return glm::dot(diff, diff) < kSameDirection;
        });
        if (same != segmentAndDirections.end()) {
            same->segmentAndCubes.push_back(std::move(entry));
        } else {
            SegmentAndDirection g;
            g.localDirection = d;
            g.segmentAndCubes.push_back(std::move(entry));
            segmentAndDirections.push_back(std::move(g));
        }
    }
}

void CollectableController::SegmentDirectionCalulcate() {
    if (!cameraTransform) return;
    const glm::vec3 camForward = cameraTransform->transform()->forward();
    const glm::vec3 centre = transform()->position();
    for (SegmentAndDirection& g : segmentAndDirections) {
        if (g.segmentAndCubes.empty()) continue;
        br::Transform* first = g.segmentAndCubes.front().segment();
        if (!first || !first->parent()) continue;
        g.localDirection = UnitFromTo(centre, first->position());
        // Groups whose outward side points along the view are on the far side of the ball.
        first->parent()->gameObject()->SetActive(Angle(camForward, first->forward()) >= maxAngle);
    }
}

// ---- knocking cubes off -------------------------------------------------------------------

namespace {
constexpr float kKnockOffSettle = 0.45f;  // the settling window of a knocked-off cube
constexpr float kKnockOffFloor = 0.0f;    // its lowest resting height
}  // namespace

std::vector<Collectable*> CollectableController::CubesOnBall() const {
    // Cubes on hidden direction groups and cubes hidden by the sweep are not among them, nor
    // cubes still flying to the ball (they are counted when they land).
    std::vector<Collectable*> cubes = gameObject()->GetComponentsInChildren<Collectable>(false);
    std::erase_if(cubes, [](const Collectable* c) { return !c->onBall; });
    return cubes;
}

void CollectableController::BreakCubes() { KnockOff(3.0f, 6.0f); }

void CollectableController::BreakCubesBlackHole(bool /*applyScale*/) { KnockOff(10.0f, 14.0f); }

void CollectableController::KnockOff(float minSpeed, float maxSpeed) {
    const glm::vec3 centre = transform()->position();
    std::vector<Collectable*> cubes = CubesOnBall();
    // Farthest first; equal distances keep their hierarchy order.
    std::vector<std::pair<float, Collectable*>> byDistance;
    byDistance.reserve(cubes.size());
    for (Collectable* c : cubes) byDistance.emplace_back(glm::distance(centre, c->transform()->position()), c);
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    const size_t n = std::min(byDistance.size(), static_cast<size_t>(kMaxBreakCubes));

    for (size_t i = 0; i < n; ++i) {
        Collectable* cube = byDistance[i].second;
        br::Transform* node = cube->transform();
        const glm::vec3 scale = node->localScale();
        const glm::vec3 d = UnitFromTo(centre, node->position());
        // A thrown cube flies free: the anchor shell's move of the latest size change (if it is
        // still running) would drag it by its old local target, now read in world space.
        if (sphereObjectGenerator) sphereObjectGenerator->KillSequence(node);
        cube->onBall = false;
        node->SetParent(nullptr, true);
        // The world scale of a shrunken ball (the black hole's) does not stay with the cube.
        node->SetLocalScale(scale);
        cube->gameObject()->SetActive(true);
        // The collider comes back before the body, so a small loose cube goes on the physics
        // debris path as any loose cube does (a body made without a collider stays on the general
        // solver). A cube on the ball has no body (its take removed it); one found is used.
        if (!cube->col) cube->col = cube->GetComponent<br::Collider>();
        if (cube->col) cube->col->SetEnabled(true);
        br::Rigidbody* rb = cube->body();
        if (!rb) rb = cube->gameObject()->AddComponent<br::Rigidbody>();
        const float f = br::Random::Range(minSpeed, maxSpeed);
        // Outward, never downward.
        rb->AddForce({d.x * f, std::abs(d.y) * f, d.z * f}, br::ForceMode::VelocityChange);
        rb->interpolation = br::RigidbodyInterpolation::Interpolate;
        cube->isTake = false;
        cube->Activate(kKnockOffSettle, kKnockOffFloor);
        if (ballCollectColorController) ballCollectColorController->RemoveCube(*cube);
    }
    // Through the property: the level may drop and the ball shrink.
    SetInsideCubeCount(InsideCubeCount() - static_cast<int>(n));
}

br::Transform* CollectableController::GetCubeTransform() {
    if (insideCubeCount == 0) return nullptr;
    ActivateAllDirections();
    std::vector<Collectable*> cubes = CubesOnBall();
    if (cubes.empty()) return nullptr;
    const float r = br::Random::Value();
    const int n = static_cast<int>(cubes.size());
    const int c = insideCubeCount;
    br::Transform* result = nullptr;
    if ((r >= 0.5f && n < c) || (n < 100 && c < n)) {
        // A copy: the picked cube stays on the ball, which keeps its look.
        Collectable* picked = cubes[static_cast<size_t>(br::Random::Range(0, n))];
        br::Transform* t = picked->transform();
        if (br::GameObject* copy = InstantiateCopy(*picked->gameObject(), t->position(), t->rotation()))
            result = copy->transform();
    } else {
        const glm::vec3 centre = transform()->position();
        Collectable* farthest = nullptr;
        float best = 0.0f;
        for (Collectable* cube : cubes) {
            const float dist = glm::distance(centre, cube->transform()->position());
            if (!farthest || dist > best) {
                farthest = cube;
                best = dist;
            }
        }
        result = farthest->transform();
        farthest->onBall = false;
        if (sphereObjectGenerator) sphereObjectGenerator->KillSequence(result);
        result->SetParent(nullptr, true);
    }
    // No tally changes: the level's targets keep counting cubes given to a bridge.
    SetInsideCubeCount(InsideCubeCount() - 1);
    return result;
}

// ---- render sweep ------------------------------------------------------------------------

namespace {
void CollectActive(br::Transform* t, std::vector<br::Ref<br::GameObject>>& out) {
    for (br::Transform* c : t->children()) {
        br::GameObject* go = c->gameObject();
        if (!go->activeInHierarchy()) continue;
        out.emplace_back(go);
        CollectActive(c, out);
    }
}

bool Locked(br::GameObject* go) {
    const Collectable* c = go->GetComponent<Collectable>();
    return c && c->lockMoveInsideOfBall;
}
}  // namespace

br::Routine CollectableController::UpdateRenderScale() {
    // Only one sweep runs, however often play is started.
    if (sweepStarted_) co_return;
    sweepStarted_ = true;
    while (insideCubeCount < kRenderSweepCount) co_await br::NextFrame{};

    size_t i = 0;
    std::vector<glm::vec3> batchPos;
    std::vector<char> batchGone;  // 1: hidden by this batch, 2: no longer alive
    while (true) {
        // The shell registers before the first frame; an empty hull waits for it.
        if (segmentAndDirections.empty()) {
            co_await br::NextFrame{};
            continue;
        }
        if (i >= segmentAndDirections.size()) i = 0;
        // Indexes, not references: the lists may grow while this routine waits.
        const size_t segCount = segmentAndDirections[i].segmentAndCubes.size();
        br::Transform* first = segCount ? segmentAndDirections[i].segmentAndCubes.front().segment() : nullptr;
        if (first && cameraTransform && Angle(cameraTransform->transform()->forward(), first->forward()) < kThinAngle) {
            for (size_t k = 0; k < segCount; ++k) {
                std::vector<br::Ref<br::GameObject>> list = segmentAndDirections[i].segmentAndCubes[k].cubes;
                size_t position = 0;
                while (position < list.size()) {
                    const size_t n = std::min<size_t>(kThinBatch, list.size() - position);
                    batchPos.resize(n);
                    batchGone.assign(n, 0);
                    for (size_t a = 0; a < n; ++a) {
                        br::GameObject* go = list[position + a].Get();
                        if (go) batchPos[a] = go->transform()->position();
                        else batchGone[a] = 2;  // destroyed since the last rebuild: never compared
                    }
                    bool anyGone = false;
                    for (size_t a = 0; a < n; ++a) {
                        if (batchGone[a] == 2) continue;
                        for (size_t b = a + 1; b < n; ++b) {
                            if (batchGone[b] == 2) continue;
                            const glm::vec3 diff = batchPos[a] - batchPos[b];
                            if (glm::dot(diff, diff) < kThinDistance * kThinDistance) {
                                // A hidden cube still takes part in the later tests of its batch.
                                list[position + b]->SetActive(false);
                                batchGone[b] = 1;
                                anyGone = true;
                            }
                        }
                    }
                    // Earlier batches are already clean: only this batch can hold removed cubes.
                    // The next batch starts at position + n of the shortened list, so it skips
                    // as many cubes as this one removed, as the sweep always has.
                    const size_t start = position;
                    position += n;
                    if (anyGone) {
                        size_t w = start;
                        for (size_t a = 0; a < n; ++a)
                            if (batchGone[a] != 1) list[w++] = list[start + a];
                        list.erase(list.begin() + static_cast<std::ptrdiff_t>(w),
                                   list.begin() + static_cast<std::ptrdiff_t>(start + n));
                    }
                    co_await br::NextFrame{};
                    if (i >= segmentAndDirections.size() || k >= segmentAndDirections[i].segmentAndCubes.size()) break;
                }
                if (i < segmentAndDirections.size() && k < segmentAndDirections[i].segmentAndCubes.size())
                    segmentAndDirections[i].segmentAndCubes[k].cubes = std::move(list);
            }
        }
        if (i < segmentAndDirections.size()) RebuildAndCap(segmentAndDirections[i]);
        co_await br::NextFrame{};
        ++i;
    }
}

void CollectableController::RebuildAndCap(SegmentAndDirection& g) {
    size_t sum = 0;
    for (SegmentAndCubes& s : g.segmentAndCubes) {
        s.cubes.clear();
        if (br::Transform* t = s.segment(); t && t->gameObject()->activeInHierarchy()) CollectActive(t, s.cubes);
        sum += s.cubes.size();
    }
    const size_t cap = static_cast<size_t>(std::max(0, maxCubeCountSegment));
    if (sum <= cap) return;
    size_t excess = sum - cap;
    for (size_t k = 0; k < g.segmentAndCubes.size(); ++k) {
        auto& cubes = g.segmentAndCubes[k].cubes;
        if (cubes.size() > excess) {
            for (size_t j = 0; j < excess; ++j)
                if (cubes[j]) cubes[j]->SetActive(false);
            cubes.erase(cubes.begin(), cubes.begin() + static_cast<std::ptrdiff_t>(excess));
            return;
        }
        // The inner shells keep a few cubes each, so the hull never looks hollow.
        const size_t keep = k < 3 ? k + 3 : 10;
        if (cubes.size() <= keep) continue;
        const size_t r = cubes.size() - keep;
        // Cubes that still move outward go first; held ones only when those run out.
        std::vector<br::Ref<br::GameObject>> take;
        for (int pass = 0; pass < 2 && take.size() < r; ++pass)
            for (auto& c : cubes) {
                if (take.size() >= r) break;
                if (!c) continue;
                if (Locked(c.Get()) == (pass == 1)) take.push_back(c);
            }
        for (auto& c : take) c->SetActive(false);
        std::erase_if(cubes, [&](const br::Ref<br::GameObject>& c) { return std::find(take.begin(), take.end(), c) != take.end(); });
        excess -= std::min(r, excess);
    }
}
