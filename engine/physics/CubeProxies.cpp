/*
 * Lends cubes of the grid a static Bullet object while movers are near. A mover's box goes through
 * Materialise, which stamps the proxy of each cube it matches with the current epoch; Release then
 * retires those whose stamp has grown old. A grid entry's proxy number and cube_ point at each
 * other, so both are set and cleared together.
 */
#include "engine/physics/CubeProxies.h"

#include "engine/physics/Collider.h"
#include "engine/physics/CubeIndex.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"

namespace br {

CubeProxies::~CubeProxies() {
    // Pooled objects have already left the world; only live ones are still registered there.
    for (int32_t p : live_) world_.removeCollisionObject(objects_[p].get());
}

void CubeProxies::Materialise(const glm::vec3& lo, const glm::vec3& hi, int layer) {
    // A mover whose layer meets none of the grid's (a big ball among the cubes it takes) asks
    // nothing of the grid: its box may hold thousands of cubes.
    if (!(Layers::CollisionMask(layer) & cubes_.layersPresent())) return;
    // The query compares bounding spheres, so a cube slightly outside the box may get an object
    // too.
    cubes_.QueryAabb(lo, hi, [&](int32_t id) {
        CubeIndex::Entry& e = cubes_.entry(id);
        if (!Layers::Collide(layer, e.layer)) return;
        if (e.proxy < 0) {
            int32_t p;
            if (!free_.empty()) {
                p = free_.back();
                free_.pop_back();
            } else {
                p = static_cast<int32_t>(objects_.size());
                objects_.push_back(std::make_unique<btCollisionObject>());
                info_.push_back(std::make_unique<ObjInfo>());
                used_.push_back(0);
                cube_.push_back(-1);
            }
            while (shapes_.size() <= e.size) shapes_.emplace_back();
            if (!shapes_[e.size]) {
                const glm::vec3 h = cubes_.halfExtents(e);
                shapes_[e.size] = std::make_unique<btBoxShape>(ToBt(h));
                // A smallest half extent of 0.1 gives a margin of 0.02; from 0.2 up it stays 0.04.
                shapes_[e.size]->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
            }
            btCollisionObject* o = objects_[p].get();
            *info_[p] = ObjInfo{ObjKind::Proxy, false, e.owner->gameObject(), e.owner, -1, id};
            // Shape, materials and pose are set only here, so a cube that changes keeps its old
            // ones until Drop.
            o->setCollisionShape(shapes_[e.size].get());
            o->setUserPointer(info_[p].get());
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            o->setFriction(CombineMaterial(e.owner->material.dynamicFriction));
            o->setRestitution(CombineMaterial(e.owner->material.bounciness));
            o->setWorldTransform(btTransform(ToBt(cubes_.rotation(e)), ToBt(e.center)));
            o->setActivationState(ISLAND_SLEEPING);
            world_.addCollisionObject(o);
            e.proxy = p;
            cube_[p] = id;
            live_.push_back(p);
        }
        used_[e.proxy] = epoch_;
    });
}

void CubeProxies::Drop(int32_t cube) {
    CubeIndex::Entry& e = cubes_.entry(cube);
    if (e.proxy < 0) return;
    const int32_t p = e.proxy;
    world_.removeCollisionObject(objects_[p].get());
    std::erase(live_, p);
    free_.push_back(p);
    cube_[p] = -1;
    e.proxy = -1;
}

void CubeProxies::Release() {
    for (size_t i = 0; i < live_.size();) {
        const int32_t p = live_[i];
        // Last asked for in epoch 5, a proxy stays through 7 and goes at 8. Adding on the left
        // keeps the unsigned epoch from wrapping below zero early on.
        if (used_[p] + 2 < epoch_) {
            world_.removeCollisionObject(objects_[p].get());
            cubes_.entry(cube_[p]).proxy = -1;
            cube_[p] = -1;
            free_.push_back(p);
            // The last proxy fills the hole, so i stays put to examine it next.
            live_[i] = live_.back();
            live_.pop_back();
        } else {
            ++i;
        }
    }
}

}  // namespace br
