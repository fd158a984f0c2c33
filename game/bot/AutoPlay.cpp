#include "game/bot/AutoPlay.h"

#include <array>
#include <cmath>
#include <limits>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/Script.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widgets.h"
#include "game/ball/BallMovement.h"
#include "game/ball/JoyStickControl.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableController.h"
#include "game/collection/CollectableParent.h"
#include "game/ball/BallRunController.h"
#include "game/core/Maths.h"
#include "game/level_objects/Bomb.h"
#include "game/level_objects/Bridge.h"
#include "game/level_objects/Obstacle.h"
#include "game/core/GameManager.h"
#include "game/level_objects/ButtonPlatform.h"
#include "game/level_objects/Elevator.h"
#include "game/level_objects/HorizontalElevator.h"
#include "game/level_objects/InteractiveButton.h"
#include "game/level_objects/JumpRamp.h"
#include "game/level_objects/Rails.h"
#include "game/levels/Level.h"
#include "game/levels/LevelManager.h"
#include "game/menus/LevelPanel.h"
#include "game/menus/PausePanel.h"

namespace {
glm::vec2 Flat(const glm::vec3& v) { return {v.x, v.z}; }
// The object's footprint centre. Its movable mesh starts on the root and carries the cubes when
// the object is pushed, and it stays where the push left it once the object opens and its cubes
// show instead (the root never moves).
glm::vec3 Where(const CollectableParent& p) {
    if (p.nonStaticTotalMeshTransform) return p.nonStaticTotalMeshTransform->transform()->position();
    return p.transform()->position();
}
// A size-1 ball's speed, for the bot's sums before the ball has one.
constexpr float kFirstSpeed = 3.2f;
// How far inside the ground's edge the ball's surface keeps.
constexpr float kEdgeRoom = 0.8f;
// The radius in which the ball takes cubes.
float TakeReach(float ballDiameter) {
    const CollectableController* cc = CollectableController::Instance();
    return cc ? cc->diameter * 0.5f + cc->radiusOffset + cc->magnetRadiusOffset : ballDiameter * 0.5f + 0.1f;
}
// A cube closer to the ground's edge than this is out of reach: the ball keeps kEdgeRoom inside
// the edge, and takes what lies within its reach of its surface.
float EdgeBand() {
    const CollectableController* cc = CollectableController::Instance();
    const float d = cc ? cc->diameter : 0.75f;
    return std::max(0.0f, kEdgeRoom - (TakeReach(d) - d * 0.5f));
}
}  // namespace

namespace {
// Found as FindObjectsOfType finds them: active, enabled and not on their way out.
template <class T>
bool Present(const br::Ref<T>& r) {
    const T* t = r.Get();
    return t && t->enabled() && t->gameObject()->activeInHierarchy() && !t->gameObject()->IsBeingDestroyed();
}
template <class T>
void Collect(br::Scene& scene, std::vector<br::Ref<T>>& out) {
    out.clear();
    for (T* t : scene.FindObjectsOfType<T>(true)) out.emplace_back(t);
}
}  // namespace

void AutoPlay::Scan(br::Scene& scene) {
    // Every object of the level is there once play begins: the scene is searched once, then
    // each look only asks the objects found whether they still count.
    scanned_ = true;
    Collect(scene, allObjects_);
    Collect(scene, allBridges_);
    Collect(scene, allWalls_);
    Collect(scene, allBombs_);
    ballMovement_ = scene.FindObjectOfType<BallMovement>();
}

void AutoPlay::Refresh(const glm::vec2& me) {
    if (refreshIn_-- > 0) return;
    refreshIn_ = 15;
    br::Scene* scene = br::SceneManager::ActiveScene();
    objects_.clear();
    useful_.clear();
    eat_.clear();
    aim_.clear();
    if (!scene) return;
    if (!scanned_) Scan(*scene);
    // Colours that still count: those of unmet targets, every colour while an any-colour one is;
    // and how many cubes of each the targets still ask for.
    std::array<bool, 8> counts{};
    std::array<int, 8> needs{};
    int needAny = 0, needAll = 0;
    LevelManager* lm = LevelManager::Instance();
    if (lm && lm->currentLevel)
        for (const TargetItem& t : lm->currentLevel->targetItems)
            if (t.count > 0) {
                if (t.colorType == ColorType::MULTI) counts.fill(true);
                counts[static_cast<size_t>(t.colorType)] = true;
                (t.colorType == ColorType::MULTI ? needAny : needs[static_cast<size_t>(t.colorType) & 7u]) += t.count;
                needAll += t.count;
            }
    // A bomb that went off threw cubes loose: the scene is searched for them once.
    int blasts = 0;
    for (const auto& ref : allBombs_)
        if (!ref.Get() || ref->exploded()) ++blasts;
    if (blasts > blasts_) {
        blasts_ = blasts;
        for (Collectable* c : scene->FindObjectsOfType<Collectable>())
            if (!c->onBall && !c->isTake && c->collectableParent && !c->transform()->parent()) thrown_.emplace_back(c);
    }
    std::erase_if(thrown_, [](const br::Ref<Collectable>& c) { return !c.Get() || c->onBall || c->isTake; });
    thrownLeft_.clear();
    const float edgeBand = EdgeBand();
    for (const auto& ref : allObjects_) {
        if (!Present(ref)) continue;
        CollectableParent* p = ref.Get();
        objects_.push_back(ref);
        int useful = 0;
        for (size_t k = 0; k < counts.size(); ++k) useful += counts[k] ? p->colorCounts()[k] : 0;
        // A broken object's cubes lie loose, and so do the ones a bomb threw: aim at the nearest
        // one still on the ground, one that counts when there is any.
        const bool loose = p->isDestroyed || p->cubesLeft() == 0;
        glm::vec2 aim = Flat(Where(*p));
        float nearest = std::numeric_limits<float>::max();
        bool nearestCounts = false;
        auto consider = [&](const Collectable* cube) {
            const bool helps = counts[static_cast<size_t>(cube->colorType) & 7u];
            if (nearestCounts && !helps) return;
            const glm::vec3 at = cube->transform()->position();
            if (at.y < -0.5f || OffGround(at, edgeBand)) return;
            const float d = glm::distance(Flat(at), me);
            if (d < nearest || (helps && !nearestCounts)) {
                nearest = d;
                nearestCounts = helps;
                aim = Flat(at);
            }
        };
        if (p->isDestroyed)
            for (const auto& c : p->collectables)
                if (const Collectable* cube = c.Get()) consider(cube);
        int thrownHere = 0;
        for (const auto& c : thrown_)
            if (c->collectableParent.Get() == p) {
                ++thrownHere;
                useful += counts[static_cast<size_t>(c->colorType) & 7u] ? 1 : 0;
                if (loose) consider(c.Get());
            }
        if (loose && nearest == std::numeric_limits<float>::max()) useful = -1;  // nothing left to reach
        useful_.push_back(useful);
        eat_.push_back(useful > 0 ? EatCost(*p, useful, thrownHere, needs, needAny, needAll) : 0.0f);
        aim_.push_back(aim);
        thrownLeft_.push_back(thrownHere);
    }
    crossings_.clear();
    for (const auto& ref : allBridges_) {
        if (!Present(ref)) continue;
        const Bridge* b = ref.Get();
        const glm::vec2 at = Flat(b->transform()->position());
        crossings_.push_back({at, b->size * 0.5f, b->complete()});
    }
    walls_.clear();
    BallMovement* ball = Present(ballMovement_) ? ballMovement_.Get() : nullptr;
    const CollectableController* growth = ball ? ball->GetComponent<CollectableController>() : nullptr;
    heldCubes_ = growth ? growth->InsideCubeCount() : 0;
    for (const auto& ref : allWalls_) {
        if (!Present(ref)) continue;
        Obstacle* o = ref.Get();
        if (o->isDead) continue;
        const bool breaks = ball && o->Breaks(ball->diameter, ball->currentMoveSpeed);
        walls_.push_back({o->transform()->position().z, breaks});
    }
    bombs_.clear();
    for (const auto& ref : allBombs_)
        if (Present(ref) && !ref->exploded()) bombs_.push_back(Flat(ref->transform()->position()));
    if (!holesFound_ && hasGround_) {
        holesFound_ = true;
        for (br::Collider* c : scene->FindObjectsOfType<br::Collider>())
            if (c->gameObject()->CompareTag("BlackHole")) holes_.push_back(c->transform()->position());
    }
    if (!hasGround_ && !groundSearched_) {
        groundSearched_ = true;  // a level without ground slabs is not searched again
        // The ground slabs' tops: the play area the ball must stay on.
        glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (br::BoxCollider* box : scene->FindObjectsOfType<br::BoxCollider>()) {
            const br::Transform* t = box->transform();
            if (box->gameObject()->name() != "Top" || !t->parent() ||
                t->parent()->gameObject()->name().rfind("Ground", 0) != 0)
                continue;
            const glm::mat4& m = t->localToWorldMatrix();
            for (int i = 0; i < 4; ++i) {
                const glm::vec3 corner = box->center + 0.5f * box->size * glm::vec3(i & 1 ? 1 : -1, 0, i & 2 ? 1 : -1);
                const glm::vec2 w = Flat(glm::vec3(m * glm::vec4(corner, 1.0f)));
                lo = glm::min(lo, w);
                hi = glm::max(hi, w);
            }
            hasGround_ = true;
        }
        ground_ = glm::vec4(lo, hi);
    }
    if (!courseScanned_ && hasGround_) {
        courseScanned_ = true;
        ScanCourse(*scene);
    }
}

// ---- courses --------------------------------------------------------------------------------

void AutoPlay::ScanCourse(br::Scene& scene) {
    floors_.clear();
    links_.clear();
    for (br::BoxCollider* box : scene.FindObjectsOfType<br::BoxCollider>()) {
        const br::Transform* t = box->transform();
        if (box->gameObject()->name() != "Top" || !t->parent() || t->parent()->gameObject()->name().rfind("Ground", 0) != 0)
            continue;
        const glm::mat4& m = t->localToWorldMatrix();
        Floor f{glm::vec2(std::numeric_limits<float>::max()), glm::vec2(-std::numeric_limits<float>::max()), -1e9f};
        for (int i = 0; i < 4; ++i) {
            const glm::vec3 corner = box->center + 0.5f * box->size * glm::vec3(i & 1 ? 1 : -1, 1, i & 2 ? 1 : -1);
            const glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.0f));
            f.lo = glm::min(f.lo, Flat(w));
            f.hi = glm::max(f.hi, Flat(w));
            f.top = std::max(f.top, w.y);
        }
        floors_.push_back(f);
    }
    if (floors_.size() < 2) return;
    auto floorOf = [this](glm::vec2 p, float y) { return FloorAt({p.x, y + 0.3f, p.y}); };
    for (ButtonPlatform* bp : scene.FindObjectsOfType<ButtonPlatform>()) {
        if (!bp->interactiveButton || !bp->elevatorActiveTransform) continue;
        const glm::vec3 button = bp->interactiveButton->transform()->position();
        const glm::vec3 top = bp->elevatorActiveTransform->transform()->position();
        Link l{LinkKind::Button};
        l.from = floorOf(Flat(button), button.y);
        l.entry = {top.x, top.z - 5.5f};
        l.through = {top.x, top.z + 5.0f};
        l.to = FloorAt({l.through.x, 50.0f, l.through.y});
        l.mover = bp->interactiveButton.Get();
        l.deck = bp->elevatorTransform;
        l.deckUp = top;
        l.needLevel = 5;
        links_.push_back(l);
    }
    for (Elevator* e : scene.FindObjectsOfType<Elevator>()) {
        const glm::vec3 at = e->transform()->position();
        Link l{LinkKind::Lift};
        l.from = floorOf(Flat(at), e->elevatorOffPosY);
        l.entry = {at.x, at.z - 3.2f};
        l.through = {at.x, at.z + 3.5f};
        l.to = floorOf(l.through, e->elevatorOnPosY);
        l.mover = e;
        links_.push_back(l);
    }
    for (JumpRamp* r : scene.FindObjectsOfType<JumpRamp>()) {
        if (!r->targetPoint) continue;
        const glm::vec3 at = r->transform()->position(), to = r->targetPoint->transform()->position();
        Link l{LinkKind::Ramp};
        l.from = floorOf(Flat(at), at.y);
        l.to = floorOf(Flat(to), to.y);
        l.entry = {at.x, at.z - 3.0f};
        l.through = {at.x, at.z + 0.5f};
        l.mover = r;
        links_.push_back(l);
    }
    for (Rails* r : scene.FindObjectsOfType<Rails>()) {
        const glm::vec3 at = r->transform()->position();
        const float half = r->groundTransform ? r->groundTransform->transform()->lossyScale().z * 0.5f : 2.5f;
        Link l{LinkKind::Rails};
        l.entry = {at.x, at.z - half - 2.5f};
        l.through = {at.x, at.z + half + 2.0f};
        l.from = FloorAt({l.entry.x, 50.0f, l.entry.y});
        l.to = FloorAt({l.through.x, 50.0f, l.through.y});
        l.mover = r;
        l.needLevel = r->level;
        links_.push_back(l);
    }
    std::erase_if(links_, [](const Link& l) { return l.from < 0 || l.to < 0 || l.from == l.to; });
    // Floors without movers between them (a ground cut by bridges) are one play area as before.
    if (links_.empty()) floors_.clear();
    for (HorizontalElevator* h : scene.FindObjectsOfType<HorizontalElevator>()) sliders_.emplace_back(h->gameObject());
    for (br::BoxCollider* box : scene.FindObjectsOfType<br::BoxCollider>())
        if (box->gameObject()->name().rfind("Hurdle", 0) == 0) hurdles_.emplace_back(box->gameObject());
}

int AutoPlay::FloorAt(const glm::vec3& p) const {
    // The highest floor under the point (a little tolerance: a ball sinks into nothing).
    int best = -1;
    for (size_t i = 0; i < floors_.size(); ++i) {
        const Floor& f = floors_[i];
        if (p.x < f.lo.x || p.x > f.hi.x || p.z < f.lo.y || p.z > f.hi.y || f.top > p.y + 0.05f) continue;
        if (best < 0 || f.top > floors_[static_cast<size_t>(best)].top) best = static_cast<int>(i);
    }
    return best;
}

const AutoPlay::Link* AutoPlay::NextLink(int floor, float ballLevel) const {
    for (const Link& l : links_)
        if (l.from == floor && l.mover && ballLevel >= static_cast<float>(l.needLevel)) return &l;
    return nullptr;
}

bool AutoPlay::FollowLink(const Link& link, const glm::vec3& ball, float, glm::vec2& dir) {
    const glm::vec2 me = Flat(ball);
    auto toward = [&](glm::vec2 p) { return NormalisedOrZero(p - me); };
    auto near = [&](glm::vec2 p, float r) { return glm::distance(p, me) < r; };
    switch (link.kind) {
    case LinkKind::Button: {
        auto* button = static_cast<InteractiveButton*>(link.mover.Get());
        if (!button) return false;
        if (!button->isPressed) {
            dir = toward(Flat(button->transform()->position()));
            return true;
        }
        // Wait for the ramp to stand.
        if (link.deck && link.deck->transform()->position().y < link.deckUp.y - 0.05f) return false;
        if (linkStage_ == 0 && !near(link.entry, 0.8f)) {
            dir = toward(link.entry);
            return true;
        }
        linkStage_ = 1;
        dir = toward(link.through);
        return true;
    }
    case LinkKind::Lift: {
        auto* lift = static_cast<Elevator*>(link.mover.Get());
        if (!lift) return false;
        const glm::vec3 at = lift->transform()->position();
        const float bottom = lift->elevatorOffPosY, top = lift->elevatorOnPosY;
        const BallMovement* bm = BallMovement::Instance();
        const float r = bm ? bm->diameter * 0.5f : 0.5f;
        const bool onLift = std::fabs(ball.x - at.x) < 1.5f && std::fabs(ball.z - at.z) < 1.5f && ball.y - r > at.y - 0.15f;
        if (!onLift) {
            // Wait touching its edge; roll on as it comes down to the bottom stop, and give up
            // (back to waiting, never under it) once it has risen again.
            const glm::vec2 wait = Flat(at) + NormalisedOrZero(link.entry - Flat(at)) * (1.5f + r + 0.15f);
            const float above = at.y - bottom;
            if (linkStage_ == 2 && above > 0.4f) linkStage_ = 1;
            if (linkStage_ < 2) {
                if (!near(wait, 0.25f)) {
                    dir = toward(wait) * std::min(1.0f, glm::distance(wait, me) + 0.3f);
                    return true;
                }
                if (!(above < 0.15f && lift->velocity.y < 0.0f)) return false;
                linkStage_ = 2;
            }
            dir = toward(Flat(at));
            return true;
        }
        linkStage_ = 3;
        // Ride up, and over the last stretch press on toward the upper floor so as to roll off
        // the moment the lift is level with it.
        if (at.y < top - 0.8f) return false;
        dir = toward(link.through);
        return true;
    }
    case LinkKind::Ramp:
    case LinkKind::Rails:
        if (linkStage_ == 0 && !near(link.entry, 0.7f)) {
            dir = toward(link.entry);
            return true;
        }
        linkStage_ = 1;
        // Straight along the mover's axis: small corrections back onto it.
        dir = NormalisedOrZero(glm::vec2((link.through.x - me.x) * 2.0f, 1.0f));
        if (link.through.y < me.y) dir = toward(link.through);
        return true;
    }
    return false;
}

bool AutoPlay::LaneRunSteer() {
    BallMovement* ball = BallMovement::Instance();
    BallRunController* run = ball ? ball->GetComponent<BallRunController>() : nullptr;
    if (!run || !run->running()) return false;
    const glm::vec3 p = ball->transform()->position();
    // Keep off the next hurdle ahead: to the side of the road away from it.
    float want = 0.0f;
    float nearest = 14.0f;
    for (const auto& h : hurdles_) {
        if (!h) continue;
        const glm::vec3 at = h->transform()->position();
        const float ahead = at.z - p.z;
        if (ahead < -0.5f || ahead > nearest) continue;
        nearest = ahead;
        want = at.x - run->originXPos <= 0.0f ? 0.4f : -0.4f;
    }
    const float ratio = std::clamp(0.5f + want, 0.0f, 1.0f);
    const glm::vec2 screen = br::Input::screenSize();
    if (laneFinger_ < 0.0f || !down_) {
        laneFinger_ = run->xRatio;
        if (!down_) {
            br::Input::PointerDown({laneFinger_ * screen.x, 0.25f * screen.y});
            down_ = true;
            return true;
        }
    }
    laneFinger_ = std::clamp(laneFinger_ + (ratio - run->xRatio), 0.0f, 1.0f);
    br::Input::PointerMove({laneFinger_ * screen.x, 0.25f * screen.y});
    return true;
}

float AutoPlay::EatCost(const CollectableParent& p, int useful, int thrown, const std::array<int, 8>& needs, int needAny,
                        int needAll) const {
    // What the targets still ask for of this object's cubes, and how many cubes the ball eats
    // for each of those (it takes what it touches, those that count or not).
    int wanted = 0;
    for (size_t k = 0; k < needs.size(); ++k) wanted += std::min(p.colorCounts()[k], needs[k] + needAny);
    const float asked = static_cast<float>(std::clamp(wanted, 1, std::max(needAll, 1)));
    const float left = static_cast<float>(p.cubesLeft() + static_cast<size_t>(thrown));
    const float perCounting = std::max(left / static_cast<float>(useful), 1.0f);
    // A poor object: the cubes eaten beyond a poorShare source's. A rich one: the cubes its
    // first richHaul counting ones save against a richShare source.
    const float poor = std::max(0.0f, asked * perCounting - asked / poorShare);
    const float rich = std::min(asked, static_cast<float>(richHaul)) * std::max(0.0f, 1.0f / richShare - perCounting);
    return poor - rich;
}

bool AutoPlay::Banned(const CollectableParent* p) const {
    for (const Ban& b : banned_)
        if (b.object.Get() == p && b.until > frame_) return true;
    return false;
}

glm::vec2 AutoPlay::Aim(size_t i) const {
    const CollectableParent* p = objects_[i].Get();
    if (p == target_ && cubeAim_) return Flat(cubeAim_->transform()->position());
    return p->isDestroyed || p->cubesLeft() == 0 ? aim_[i] : Flat(Where(*p));
}

float AutoPlay::DetourCost(const glm::vec2& from, const glm::vec2& to) const {
    float cost = 0.0f;
    for (const Crossing& x : crossings_) {
        const float z0 = x.centre.y - x.half.y, z1 = x.centre.y + x.half.y;
        const bool across = (from.y < z0 && to.y > z0) || (from.y > z1 && to.y < z1);
        // Feeding a bridge costs cubes: what lies on this side comes first.
        if (across) cost += x.open ? 4.0f : 40.0f;
    }
    for (const Barrier& w : walls_) {
        const bool across = (from.y < w.z) != (to.y < w.z);
        if (across) cost += w.breakable ? 6.0f : 5000.0f;
    }
    return cost;
}

glm::vec2 AutoPlay::Waypoint(const glm::vec2& me, const glm::vec2& target, float ballDiameter) const {
    for (const Crossing& x : crossings_) {
        const float z0 = x.centre.y - x.half.y, z1 = x.centre.y + x.half.y;
        const bool onIt = me.y >= z0 - 0.3f && me.y <= z1 + 0.3f && std::abs(me.x - x.centre.x) < x.half.x;
        const bool across = (me.y < z0 && target.y > z0) || (me.y > z1 && target.y < z1);
        if (!onIt && !across) continue;
        const float side = target.y > x.centre.y ? 1.0f : -1.0f;
        const float room = std::max(0.05f, x.half.x - ballDiameter * 0.5f - 0.15f);
        if (onIt || std::abs(me.x - x.centre.x) < room) {
            // Down the middle, straight across.
            if (onIt && ((side > 0 && me.y > z1) || (side < 0 && me.y < z0))) continue;
            return me + glm::vec2((x.centre.x - me.x) * 2.0f, side * 1.0f);
        }
        // To the near end first.
        const float nearEnd = me.y < z0 ? z0 - ballDiameter * 0.5f - 0.4f : z1 + ballDiameter * 0.5f + 0.4f;
        return {x.centre.x, nearEnd};
    }
    return target;
}

glm::vec2 AutoPlay::ChooseDirection(const glm::vec3& ball, float ballLevel, float ballDiameter) {
    const glm::vec2 me = Flat(ball);
    Refresh(me);
    ++frame_;
    const CollectableParent* best = nullptr;
    size_t bestIndex = 0;
    float bestScore = std::numeric_limits<float>::max();
    float keptScore = std::numeric_limits<float>::max();
    size_t keptIndex = 0;
    std::vector<const CollectableParent*>& tooBig = tooBig_;
    tooBig.clear();
    hold_ = false;
    // On a course only the floor the ball is on counts; the rest is reached by its movers.
    const int floor = floors_.size() > 1 ? FloorAt(ball) : -1;
    // The cube aimed at was taken: on to the next one in reach, or to the loose cubes as any
    // broken object's once the target broke.
    if (cubeAim_ && (!target_ || target_->isDestroyed)) cubeAim_ = nullptr;
    if (cubeAim_ && (cubeAim_->isTake || cubeAim_->onBall)) AimAtNearestCube(ball, ballDiameter);
    // What is banned is left while there is anything else to drive for. When only banned objects
    // are left (on ground without movers, which would lead on to another floor), they are
    // tried again rather than wandered away from.
    bool skippedBanned = false;
    // How far the ball rolls in the time it takes one cube (the game takes a few a frame): what
    // eating through an object costs, as distance.
    const BallMovement* rolling = BallMovement::Instance();
    const float speed = rolling && rolling->currentMoveSpeed > 0.0f ? rolling->currentMoveSpeed : kFirstSpeed;
    const float dt = br::Time::deltaTime > 0.0f ? br::Time::deltaTime : 1.0f / 60.0f;
    const float rollPerCube = speed * dt / static_cast<float>(CollectableController::kMaxTakesPerFrame);
    for (const bool ignoreBans : {false, true}) {
        tooBig.clear();
        for (size_t i = 0; i < objects_.size(); ++i) {
            const CollectableParent* p = objects_[i].Get();
            if (!p || (p->cubesLeft() == 0 && thrownLeft_[i] == 0) || useful_[i] < 0) continue;
            if (floors_.size() > 1 && FloorAt(p->transform()->position() + glm::vec3(0, 0.3f, 0)) != floor) continue;
            const bool takeable = static_cast<float>(p->level) <= ballLevel;
            if (!takeable) tooBig.push_back(p);
            if (!ignoreBans && Banned(p)) {
                skippedBanned = true;
                continue;
            }
            // Takeable ones by distance, those that help a target first (a poor one counted
            // farther, a rich one nearer, by the time spent eating it); otherwise the smallest
            // level, then the nearest.
            const float d = glm::distance(Aim(i), me) + DetourCost(me, Aim(i));
            const bool helps = useful_[i] > 0;
            const float score = takeable ? (helps ? d + eat_[i] * rollPerCube : 3.0f * d + 3.0f) : 1e4f * static_cast<float>(p->level) + d;
            if (score < bestScore) {
                bestScore = score;
                best = p;
                bestIndex = i;
            }
            if (p == target_) {
                keptScore = score;
                keptIndex = i;
            }
        }
        if (best || !skippedBanned || !links_.empty()) break;
    }
    // The target in hand stays until another is clearly better. The ball follows the stick a
    // frame late: between two near-equal choices, swapping every frame would always steer where
    // the last frame's move had just made the other one the nearer, and hold the ball there.
    if (best && best != target_ && keptScore < bestScore + switchMargin) {
        best = target_;
        bestIndex = keptIndex;
        bestScore = keptScore;
    }
    // No progress on the target for a while (stuck on a wall, circling it, pushing it along):
    // drop it for some time and take another.
    if (best != target_) {
        target_ = best;
        cubeAim_ = nullptr;
        targetCubes_ = best ? best->cubesLeft() : 0;
        targetBest_ = std::numeric_limits<float>::max();
        targetIdle_ = 0;
    } else if (best) {
        const float d = glm::distance(Aim(bestIndex), me);
        if (best->cubesLeft() < targetCubes_ || d < targetBest_ - 0.25f) {
            targetCubes_ = best->cubesLeft();
            targetBest_ = std::min(targetBest_, d);
            targetIdle_ = 0;
        } else if (++targetIdle_ > patienceFrames) {
            banned_.push_back({br::Ref<CollectableParent>(const_cast<CollectableParent*>(best)), frame_ + banFrames});
            target_ = nullptr;
            cubeAim_ = nullptr;
        } else if (targetIdle_ == cubeAimFrames && !cubeAim_ && !best->isDestroyed &&
                   static_cast<float>(best->level) <= ballLevel && AimAtNearestCube(ball, ballDiameter)) {
            // Stuck by an opened object with nothing in reach (its middle eaten out, the rest
            // above the ball or round the side): drive for its nearest cube the ball can take,
            // then the next, until it breaks.
            targetBest_ = std::numeric_limits<float>::max();
            targetIdle_ = 0;
        }
    }
    glm::vec2 dir(0.0f);
    const float margin = ballDiameter * 0.5f + kEdgeRoom;
    glm::vec2 target = best ? Aim(bestIndex) : me;
    const bool bestHelps = best && static_cast<float>(best->level) <= ballLevel && useful_[bestIndex] > 0;
    if ((floor >= 0 && !bestHelps) || link_) {
        if (const Link* link = link_ ? link_ : floor >= 0 ? NextLink(floor, ballLevel) : nullptr) {
            if (link != link_) linkStage_ = 0;
            link_ = link;
            glm::vec2 along(0.0f);
            if (!FollowLink(*link, ball, ballLevel, along)) {
                hold_ = true;
                return glm::vec2(0.0f);
            }
            if (link_ && floor == link->to) {
                link_ = nullptr;  // arrived
            } else {
                return along;
            }
        }
    }
    glm::vec4 area = ground_;
    if (floor >= 0) area = glm::vec4(floors_[static_cast<size_t>(floor)].lo, floors_[static_cast<size_t>(floor)].hi);
    if (hasGround_) {
        // Aim at the object's inner side when it stands by the edge.
        const glm::vec2 lo = glm::vec2(area.x, area.y) + margin, hi = glm::vec2(area.z, area.w) - margin;
        if (lo.x < hi.x && lo.y < hi.y) target = glm::clamp(target, lo, hi);
    }
    if (best) dir = NormalisedOrZero(Waypoint(me, target, ballDiameter) - me);
    // Go round what cannot be taken (unless it is the target), and keep off black holes.
    const float reach = ballDiameter * 0.5f + 1.2f;
    glm::vec2 away(0.0f);
    for (const CollectableParent* p : tooBig) {
        if (p == best) continue;
        const glm::vec2 off = me - Flat(Where(*p));
        const float d = glm::length(off);
        if (d < reach && d > 1e-4f) away += off / d * (reach - d) / reach;
    }
    // A bomb throws up to 150 cubes: worth going round while that is much of what the ball holds
    // (and there is something to lose at all); a big ball shrugs it off and gathers them again.
    if (heldCubes_ >= 10 && heldCubes_ < 1000) {
        const float bombReach = ballDiameter * 0.5f + 1.3f;
        for (const glm::vec2& bomb : bombs_) {
            const glm::vec2 off = me - bomb;
            const float d = glm::length(off);
            if (d < bombReach && d > 1e-4f) away += off / d * (bombReach - d) / bombReach * 2.0f;
        }
    }
    for (const auto& slider : sliders_) {
        if (!slider) continue;
        const glm::vec2 off = me - Flat(slider->transform()->position());
        const float d = glm::length(off), r = reach + 0.6f;
        if (d < r && d > 1e-4f) away += off / d * (r - d) / r;
    }
    for (const glm::vec3& hole : holes_) {
        const glm::vec2 off = me - Flat(hole);
        const float d = glm::length(off);
        if (d < 3.0f && d > 1e-4f) away += off / d * (3.0f - d) * 2.0f;
    }
    if (hasGround_) {
        // Off the edges: the nearer, the harder.
        const float edge[4] = {me.x - area.x, me.y - area.y, area.z - me.x, area.w - me.y};
        const glm::vec2 inward[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        for (int i = 0; i < 4; ++i)
            if (edge[i] < margin) away += inward[i] * (margin - std::max(edge[i], 0.0f)) / margin * 2.0f;
    }
    if (best == nullptr && away == glm::vec2(0.0f)) return glm::vec2(0.0f);
    return NormalisedOrZero(dir + away * 1.5f);
}

bool AutoPlay::OffGround(const glm::vec3& at, float band) const {
    return hasGround_ && (at.x < ground_.x + band || at.x > ground_.z - band || at.z < ground_.y + band || at.z > ground_.w - band);
}

bool AutoPlay::AimAtNearestCube(const glm::vec3& ball, float ballDiameter) {
    cubeAim_ = nullptr;
    if (!target_) return false;
    const float reach = TakeReach(ballDiameter);
    const float band = EdgeBand();
    float nearest = std::numeric_limits<float>::max();
    for (const auto& c : target_->collectables) {
        const Collectable* cube = c.Get();
        if (!cube || cube->isTake || cube->onBall || !cube->gameObject()->activeInHierarchy()) continue;
        const glm::vec3 at = cube->transform()->position();
        // Above the ball's reach, or in the edge's strip the ball keeps out of: not to be had.
        if (at.y > ball.y + reach) continue;
        if (OffGround(at, band)) continue;
        const float d = glm::distance(Flat(at), Flat(ball));
        if (d < nearest) {
            nearest = d;
            cubeAim_ = c;
        }
    }
    return cubeAim_.Get() != nullptr;
}

void AutoPlay::Steer(const glm::vec2& dir) {
    const glm::vec2 screen = br::Input::screenSize();
    const glm::vec2 press = anchor * screen;
    JoyStickControl* joy = JoyStickControl::Instance();
    const float radius = joy ? std::max(joy->maxDistancePixels(), 1.0f) : 0.1f * screen.x;
    if (!down_) {
        br::Input::PointerDown(press);
        down_ = true;
        return;
    }
    // Screen right is ground +x and screen up is ground +z, as the joystick reads them.
    br::Input::PointerMove(press + dir * radius * dragReach);
    direction_ = dir;
    ++framesSteered_;
}

void AutoPlay::OnPhase(br::FramePhase phase) {
    if (phase != br::FramePhase::Input) return;
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (gm->gameStatus == GameManager::GameStatus::MENU) {
        br::Scene* scene = br::SceneManager::ActiveScene();
        Level* level = scene ? scene->FindObjectOfType<Level>() : nullptr;
        // PLAY, then the level pop-up's START, in one go (the "start" action presses both), once
        // the level has loaded.
        if (!started_ && level && level->isLoaded()) {
            started_ = true;
            br::ScriptActions::Run("start");
        }
        return;
    }
    if (gm->gameStatus != GameManager::GameStatus::PLAY) {
        if (down_) br::Input::PointerUp(anchor * br::Input::screenSize());
        down_ = false;
        return;
    }
    // Paused (the pop-up up, or time still slowed while it closes): the finger comes off, and
    // goes down afresh once play runs again.
    if (br::Time::timeScale < 1.0f || (PausePanel::Instance() && PausePanel::Instance()->isOpen())) {
        if (down_) br::Input::PointerUp(anchor * br::Input::screenSize());
        down_ = false;
        return;
    }
    BallMovement* ball = BallMovement::Instance();
    if (!ball || !ball->onGame) return;
    if (ball->laneRun()) {
        LaneRunSteer();
        return;
    }
    if (ball->movementLock) return;  // in the air: the stick does nothing
    glm::vec2 dir = ChooseDirection(ball->transform()->position(), static_cast<float>(std::max(ball->level, 1)), ball->diameter);
    if (hold_) {
        // Waiting for a mover: the finger stays down where it went down, the ball stops.
        if (down_) br::Input::PointerMove(anchor * br::Input::screenSize());
        return;
    }
    if (dir == glm::vec2(0.0f)) {
        // Nothing left: wander, turning a little now and then.
        if (std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_) < 0.02f) {
            const float a = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng_);
            wander_ = NormalisedOrZero(glm::vec2(wander_.x * std::cos(a) - wander_.y * std::sin(a), wander_.x * std::sin(a) + wander_.y * std::cos(a)));
        }
        dir = wander_;
    }
    Steer(dir);
}

void AutoPlay::OnSceneUnload(br::Scene&) {
    down_ = false;
    started_ = false;
    scanned_ = false;
    groundSearched_ = false;
    allObjects_.clear();
    allBridges_.clear();
    allWalls_.clear();
    allBombs_.clear();
    ballMovement_ = nullptr;
    objects_.clear();
    useful_.clear();
    eat_.clear();
    aim_.clear();
    holes_.clear();
    holesFound_ = false;
    crossings_.clear();
    walls_.clear();
    bombs_.clear();
    hasGround_ = false;
    target_ = nullptr;
    cubeAim_ = nullptr;
    banned_.clear();
    thrown_.clear();
    thrownLeft_.clear();
    blasts_ = 0;
    refreshIn_ = 0;
    floors_.clear();
    links_.clear();
    sliders_.clear();
    hurdles_.clear();
    courseScanned_ = false;
    hold_ = false;
    link_ = nullptr;
    linkStage_ = 0;
    laneFinger_ = -1.0f;
}
