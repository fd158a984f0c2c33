/*
 * Plays the game by itself: in the input phase it picks a direction on the ground and turns it
 * into a drag of a simulated pointer, so the ball is steered through the joystick. A snapshot of
 * the scene is rebuilt every sixteenth decision; each decision scores the objects in it, leads the
 * way over bridges and bends it away from hazards. Outside play it starts the level from the menu
 * or lifts the pointer. What it learns of a level stays in members that the scene's unload must
 * clear.
 */
#include "game/ball/AutoPlay.h"

#include <array>
#include <cmath>
#include <limits>

#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/input/Script.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/ball/BallMovement.h"
#include "game/ball/JoyStickControl.h"
#include "game/collection/CollectableController.h"
#include "game/collection/CollectableParent.h"
#include "game/level_objects/Bomb.h"
#include "game/level_objects/Bridge.h"
#include "game/level_objects/Obstacle.h"
#include "game/core/GameManager.h"
#include "game/levels/Level.h"
#include "game/levels/LevelManager.h"

namespace {
// Planar vectors here hold world x in x and world z in y, so `.y` on them means depth along the
// ground, not height.
glm::vec2 Flat(const glm::vec3& v) { return {v.x, v.z}; }
glm::vec2 Unit(const glm::vec2& v) {
    const float l = glm::length(v);
    return l > 1e-5f ? v / l : glm::vec2(0.0f);
}
// The object's footprint centre: its movable mesh moves while pushed.
glm::vec3 Where(const CollectableParent& p) {
    if (p.nonStaticTotalMeshTransform && p.nonStaticTotalMeshTransform->GetComponent<br::MeshRenderer>() &&
        p.nonStaticTotalMeshTransform->GetComponent<br::MeshRenderer>()->enabled())
        return p.nonStaticTotalMeshTransform->transform()->position();
    return p.transform()->position();
}
}  // namespace

void AutoPlay::Refresh(const glm::vec2& me) {
    // A rebuild sets the counter to 15, the next fifteen calls only count it down, and the one
    // after rebuilds again.
    if (refreshIn_-- > 0) return;
    refreshIn_ = 15;
    br::Scene* scene = br::SceneManager::ActiveScene();
    objects_.clear();
    useful_.clear();
    aim_.clear();
    if (!scene) return;
    // Colours that still count: those of unmet targets, every colour while an any-colour one is.
    std::array<bool, 8> counts{};
    LevelManager* lm = LevelManager::Instance();
    if (lm && lm->currentLevel)
        for (const TargetItem& t : lm->currentLevel->targetItems)
            if (t.count > 0) {
                if (t.colorType == ColorType::MULTI) counts.fill(true);
                counts[static_cast<size_t>(t.colorType)] = true;
            }
    for (CollectableParent* p : scene->FindObjectsOfType<CollectableParent>()) {
        // objects_, useful_ and aim_ share one index, so each object must add exactly one entry to
        // all three; leaving the loop body early would shift the rest.
        objects_.emplace_back(p);
        int useful = 0;
        // A broken object's cubes lie loose: aim at the nearest one still on the ground, one
        // that counts when there is any.
        glm::vec2 aim = Flat(Where(*p));
        float nearest = std::numeric_limits<float>::max();
        bool nearestCounts = false;
        for (const auto& c : p->collectables) {
            const Collectable* cube = c.Get();
            if (!cube) continue;
            const bool helps = counts[static_cast<size_t>(cube->colorType) & 7u];
            useful += helps ? 1 : 0;
            if (!p->isDestroyed || (nearestCounts && !helps)) continue;
            const glm::vec3 at = cube->transform()->position();
            // A cube that fell below the ground or beyond its edges is out of reach. ground_ holds
            // the least x and z, then the greatest x and z; until it is known only the height is
            // tested.
            if (at.y < -0.5f || (hasGround_ && (at.x < ground_.x || at.x > ground_.z || at.z < ground_.y || at.z > ground_.w)))
                continue;
            const float d = glm::distance(Flat(at), me);
            // The first cube that counts replaces one that does not, even from further off: with a
            // useless cube at 2, then useful ones at 5 and 4, the nearest goes 2, 5, 4.
            if (d < nearest || (helps && !nearestCounts)) {
                nearest = d;
                nearestCounts = helps;
                aim = Flat(at);
            }
        }
        // -1 is a mark and not a count: ChooseDirection skips such an object altogether, while 0
        // leaves it eligible at a worse score.
        if (p->isDestroyed && nearest == std::numeric_limits<float>::max()) useful = -1;  // nothing left to reach
        useful_.push_back(useful);
        aim_.push_back(aim);
    }
    crossings_.clear();
    for (Bridge* b : scene->FindObjectsOfType<Bridge>()) {
        const glm::vec2 at = Flat(b->transform()->position());
        crossings_.push_back({at, b->size * 0.5f, b->complete()});
    }
    walls_.clear();
    BallMovement* ball = scene->FindObjectOfType<BallMovement>();
    const CollectableController* growth = ball ? ball->GetComponent<CollectableController>() : nullptr;
    heldCubes_ = growth ? growth->InsideCubeCount() : 0;
    for (Obstacle* o : scene->FindObjectsOfType<Obstacle>()) {
        if (o->isDead) continue;
        const bool breaks = ball && o->Breaks(ball->diameter, ball->currentMoveSpeed);
        walls_.push_back({o->transform()->position().z, breaks});
    }
    bombs_.clear();
    for (Bomb* b : scene->FindObjectsOfType<Bomb>())
        if (!b->exploded()) bombs_.push_back(Flat(b->transform()->position()));
    // Holes are gathered once per scene, and only after an earlier refresh has found the ground,
    // which is looked for further down.
    if (!holesFound_ && hasGround_) {
        holesFound_ = true;
        for (br::Collider* c : scene->FindObjectsOfType<br::Collider>())
            if (c->gameObject()->CompareTag("BlackHole")) holes_.push_back(c->transform()->position());
    }
    if (!hasGround_) {
        // The ground slabs' tops: the play area the ball must stay on.
        glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (br::BoxCollider* box : scene->FindObjectsOfType<br::BoxCollider>()) {
            const br::Transform* t = box->transform();
            if (box->gameObject()->name() != "Top" || !t->parent() ||
                t->parent()->gameObject()->name().rfind("Ground", 0) != 0)
                continue;
            const glm::mat4& m = t->localToWorldMatrix();
            for (int i = 0; i < 4; ++i) {
                // The two bits of i pick the corner: 0 is (-x, -z), 1 is (+x, -z), 2 is (-x, +z),
                // 3 is (+x, +z). All four go through the matrix so that a turned slab is still
                // enclosed.
                const glm::vec3 corner = box->center + 0.5f * box->size * glm::vec3(i & 1 ? 1 : -1, 0, i & 2 ? 1 : -1);
                const glm::vec2 w = Flat(glm::vec3(m * glm::vec4(corner, 1.0f)));
                lo = glm::min(lo, w);
                hi = glm::max(hi, w);
            }
            hasGround_ = true;
        }
        ground_ = glm::vec4(lo, hi);
    }
}

bool AutoPlay::Banned(const CollectableParent* p) const {
    for (const Ban& b : banned_)
        if (b.object.Get() == p && b.until > frame_) return true;
    return false;
}

// objects_[i] must be alive, which ChooseDirection tests first. An intact object is located afresh
// because pushing moves it; a broken one goes by the cube chosen at the last refresh.
glm::vec2 AutoPlay::Aim(size_t i) const {
    const CollectableParent* p = objects_[i].Get();
    return p->isDestroyed ? aim_[i] : Flat(Where(*p));
}

// The cost is in units of distance, to be added to one. Going from z 5 to z 20 over an open bridge
// that spans 10 to 14 costs 4 more, and a breakable wall in between another 6.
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

// Gives the point to steer at now, not a whole path, and is asked again at every decision. The
// first bridge that lies in the way or under the ball decides.
glm::vec2 AutoPlay::Waypoint(const glm::vec2& me, const glm::vec2& target, float ballDiameter) const {
    for (const Crossing& x : crossings_) {
        const float z0 = x.centre.y - x.half.y, z1 = x.centre.y + x.half.y;
        const bool onIt = me.y >= z0 - 0.3f && me.y <= z1 + 0.3f && std::abs(me.x - x.centre.x) < x.half.x;
        const bool across = (me.y < z0 && target.y > z0) || (me.y > z1 && target.y < z1);
        if (!onIt && !across) continue;
        const float side = target.y > x.centre.y ? 1.0f : -1.0f;
        // The sideways play left when the whole ball must fit: a bridge 3 wide and a ball of 1
        // leave 1.5 - 0.5 - 0.15 = 0.85 either side of the middle. The floor of 0.05 lets a ball
        // too wide for that still line up.
        const float room = std::max(0.05f, x.half.x - ballDiameter * 0.5f - 0.15f);
        if (onIt || std::abs(me.x - x.centre.x) < room) {
            // Down the middle, straight across.
            if (onIt && ((side > 0 && me.y > z1) || (side < 0 && me.y < z0))) continue;
            // The sideways part is twice the offset, so half a unit off the middle gives a course
            // of 45 degrees, which straightens as the ball gets centred.
            return me + glm::vec2((x.centre.x - me.x) * 2.0f, side * 1.0f);
        }
        // To the near end first.
        const float nearEnd = me.y < z0 ? z0 - ballDiameter * 0.5f - 0.4f : z1 + ballDiameter * 0.5f + 0.4f;
        // A ball of diameter 1 before a bridge that starts at z 10 lines up at z 9.1, its rim 0.4
        // short of the bridge.
        return {x.centre.x, nearEnd};
    }
    return target;
}

glm::vec2 AutoPlay::ChooseDirection(const glm::vec3& ball, float ballLevel, float ballDiameter) {
    const glm::vec2 me = Flat(ball);
    Refresh(me);
    // frame_ counts decisions, not drawn frames, so bans and patience stand still while the game
    // is not in play.
    ++frame_;
    const CollectableParent* best = nullptr;
    size_t bestIndex = 0;
    float bestScore = std::numeric_limits<float>::max();
    std::vector<const CollectableParent*> tooBig;
    for (size_t i = 0; i < objects_.size(); ++i) {
        const CollectableParent* p = objects_[i].Get();
        if (!p || p->collectables.empty() || useful_[i] < 0) continue;
        const bool takeable = static_cast<float>(p->level) <= ballLevel;
        // Listed before the ban is tested, because a banned object that is too big must still be
        // steered round.
        if (!takeable) tooBig.push_back(p);
        if (Banned(p)) continue;
        // Takeable ones by distance, those that help a target first; otherwise the smallest
        // level, then the nearest.
        const float d = glm::distance(Aim(i), me) + DetourCost(me, Aim(i));
        const bool helps = useful_[i] > 0;
        // A helpful object at 10 scores 10. An unhelpful one at 2 scores 9 and goes first, but at
        // 3 it scores 12 and waits. What is too big starts at 10000 per level.
        const float score = takeable ? (helps ? d : 3.0f * d + 3.0f) : 1e4f * static_cast<float>(p->level) + d;
        if (score < bestScore) {
            bestScore = score;
            best = p;
            bestIndex = i;
        }
    }
    // No progress on the target for a while (stuck on a wall, circling it, pushing it along):
    // drop it for some time and take another.
    if (best != target_) {
        target_ = best;
        targetCubes_ = best ? best->collectables.size() : 0;
        targetBest_ = std::numeric_limits<float>::max();
        targetIdle_ = 0;
    } else if (best) {
        const float d = glm::distance(Aim(bestIndex), me);
        // Progress is a lost cube or more than a quarter unit gained on the best distance. From a
        // best of 4.0, 3.8 still counts as idle and 3.7 clears the count; the best stays put
        // meanwhile, so a slow approach adds up.
        if (best->collectables.size() < targetCubes_ || d < targetBest_ - 0.25f) {
            targetCubes_ = best->collectables.size();
            targetBest_ = std::min(targetBest_, d);
            targetIdle_ = 0;
        } else if (++targetIdle_ > patienceFrames) {
            // The ban works from the next decision on; for the rest of this one the old target is
            // still followed.
            banned_.push_back({br::Ref<CollectableParent>(const_cast<CollectableParent*>(best)), frame_ + banFrames});
            target_ = nullptr;
        }
    }
    glm::vec2 dir(0.0f);
    const float margin = ballDiameter * 0.5f + 0.8f;
    glm::vec2 target = best ? Aim(bestIndex) : me;
    if (hasGround_) {
        // Aim at the object's inner side when it stands by the edge.
        const glm::vec2 lo = glm::vec2(ground_.x, ground_.y) + margin, hi = glm::vec2(ground_.z, ground_.w) - margin;
        if (lo.x < hi.x && lo.y < hi.y) target = glm::clamp(target, lo, hi);
    }
    if (best) dir = Unit(Waypoint(me, target, ballDiameter) - me);
    // Go round what cannot be taken (unless it is the target), and keep off black holes.
    const float reach = ballDiameter * 0.5f + 1.2f;
    glm::vec2 away(0.0f);
    for (const CollectableParent* p : tooBig) {
        if (p == best) continue;
        const glm::vec2 off = me - Flat(Where(*p));
        const float d = glm::length(off);
        // The push grows from 0 at the rim of the reach to 1 near the centre, 0.5 half way in. The
        // lower limit on d avoids a division by zero when both centres coincide.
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
    for (const glm::vec3& hole : holes_) {
        const glm::vec2 off = me - Flat(hole);
        const float d = glm::length(off);
        // At distance 1 this is 4, and 6 after the final weight, against a pull of at most 1
        // toward the target.
        if (d < 3.0f && d > 1e-4f) away += off / d * (3.0f - d) * 2.0f;
    }
    if (hasGround_) {
        // Off the edges: the nearer, the harder.
        const float edge[4] = {me.x - ground_.x, me.y - ground_.y, ground_.z - me.x, ground_.w - me.y};
        const glm::vec2 inward[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        for (int i = 0; i < 4; ++i)
            if (edge[i] < margin) away += inward[i] * (margin - std::max(edge[i], 0.0f)) / margin * 2.0f;
    }
    if (best == nullptr && away == glm::vec2(0.0f)) return glm::vec2(0.0f);
    // Made unit length only after the sum, so hazards change the course and not how far the stick
    // is pushed.
    return Unit(dir + away * 1.5f);
}

void AutoPlay::Steer(const glm::vec2& dir) {
    const glm::vec2 screen = br::Input::screenSize();
    const glm::vec2 press = anchor * screen;
    JoyStickControl* joy = JoyStickControl::Instance();
    const float radius = joy ? std::max(joy->maxDistancePixels(), 1.0f) : 0.1f * screen.x;
    // The press takes a call of its own; dragging starts with the next one.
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
    BallMovement* ball = BallMovement::Instance();
    if (!ball || !ball->onGame) return;
    glm::vec2 dir = ChooseDirection(ball->transform()->position(), static_cast<float>(std::max(ball->level, 1)), ball->diameter);
    if (dir == glm::vec2(0.0f)) {
        // Nothing left: wander, turning a little now and then.
        if (std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_) < 0.02f) {
            // Up to one radian, about 57 degrees, either way. At a chance of 0.02 per call the
            // course turns about once in fifty calls.
            const float a = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng_);
            wander_ = Unit(glm::vec2(wander_.x * std::cos(a) - wander_.y * std::sin(a), wander_.x * std::sin(a) + wander_.y * std::cos(a)));
        }
        dir = wander_;
    }
    Steer(dir);
}

// Objects and positions found in the old scene mean nothing in the next. With refreshIn_ at 0 the
// first decision there rebuilds the snapshot instead of steering by an empty one.
void AutoPlay::OnSceneUnload(br::Scene&) {
    down_ = false;
    started_ = false;
    objects_.clear();
    useful_.clear();
    aim_.clear();
    holes_.clear();
    holesFound_ = false;
    crossings_.clear();
    walls_.clear();
    bombs_.clear();
    hasGround_ = false;
    target_ = nullptr;
    banned_.clear();
    refreshIn_ = 0;
}
