// Physics costs where the game is heavy: the overlap query around the ball among many cubes,
// a broken object's loose cubes settling, a level of resting cubes in the step, and the memory
// of a resting cube. The same query and settling run through plain Bullet beside ours.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"

namespace {

using namespace br;

constexpr float kCube = 0.15f;
constexpr float kSpacing = 0.5f;  // a sheet of cubes: about 28 of them within 1.5 of a point
constexpr float kRadius = 1.5f;

int Side(int n) { return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n)))); }

// Query points over the sheet, fixed by seed.
std::vector<glm::vec3> QueryPoints(int n) {
    Random::Seed(7);
    const float extent = Side(n) * kSpacing;
    std::vector<glm::vec3> pts(1024);
    for (auto& p : pts) p = {Random::Range(0.0f, extent), 0.3f, Random::Range(0.0f, extent)};
    return pts;
}

// ---- our engine ------------------------------------------------------------------------------

struct EngineLevel {
    int collectable = -1;
    explicit EngineLevel(int cubes, bool ground = true) {
        Engine::Reset();
        Layers::Reset();
        collectable = Layers::Add("Collectable");
        Time::fixedDeltaTime = 0.02f;
        Scene& scene = Engine::Get().NewEmptyScene("Bench");
        if (ground) {
            GameObject* g = scene.CreateGameObject("Ground");
            g->transform()->SetPosition({0, -0.5f, 0});
            g->AddComponent<BoxCollider>()->SetSize({2000, 1, 2000});
        }
        const int side = Side(cubes);
        for (int i = 0; i < cubes; ++i) {
            GameObject* c = scene.CreateGameObject("Cube");
            c->SetLayer(collectable);
            c->transform()->SetPosition({(i % side) * kSpacing, kCube / 2, (i / side) * kSpacing});
            c->AddComponent<BoxCollider>()->SetSize(glm::vec3(kCube));
        }
    }
    ~EngineLevel() {
        Engine::Reset();
        Layers::Reset();
    }
};

void BM_OverlapSphere_Engine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    EngineLevel level(n);
    PhysicsWorld& physics = PhysicsWorld::Get();
    const auto pts = QueryPoints(n);
    const uint32_t mask = LayerMask::Of(level.collectable);
    std::vector<Collider*> out;
    size_t i = 0, found = 0;
    for (auto _ : state) {
        found += physics.OverlapSphere(pts[i++ & 1023], kRadius, out, mask);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
}
BENCHMARK(BM_OverlapSphere_Engine)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A fixed step with a level of resting cubes and nothing moving.
void BM_RestingLevelStep_Engine(benchmark::State& state) {
    EngineLevel level(static_cast<int>(state.range(0)));
    PhysicsWorld& physics = PhysicsWorld::Get();
    physics.OnFixedStep(0.02f);
    for (auto _ : state) physics.OnFixedStep(0.02f);
    state.counters["bullet_objects"] = static_cast<double>(physics.BulletObjectCount());
}
BENCHMARK(BM_RestingLevelStep_Engine)->Arg(100000)->Unit(benchmark::kMicrosecond);

// What a resting cube costs the physics: its grid entry and its share of the grid.
void BM_BytesPerStaticCube_Engine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    EngineLevel level(n, false);
    PhysicsWorld& physics = PhysicsWorld::Get();
    for (auto _ : state) benchmark::DoNotOptimize(physics.CubeIndexBytes());
    state.counters["physics_bytes_per_cube"] = static_cast<double>(physics.CubeIndexBytes()) / physics.CubeCount();
    state.counters["component_bytes"] = static_cast<double>(sizeof(BoxCollider));
}
BENCHMARK(BM_BytesPerStaticCube_Engine)->Arg(100000)->Iterations(1);

// A broken object: a block of loose cubes side by side, a little above the ground, settling.
void Block(int n, const std::function<void(glm::vec3)>& add) {
    const int side = std::max(1, static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n)))));
    for (int i = 0; i < n; ++i) {
        const int x = i % side, y = (i / side) % side, z = i / (side * side);
        add({x * kCube, 0.3f + y * kCube, z * kCube});
    }
}

// A loose cube as a broken object lets it go: drag and angular drag 1, drawn interpolated.
Rigidbody* LooseCube(Scene& scene, const glm::vec3& p, int layer = -1) {
    GameObject* c = scene.CreateGameObject("Loose");
    if (layer >= 0) c->SetLayer(layer);
    c->transform()->SetPosition(p);
    c->AddComponent<BoxCollider>()->SetSize(glm::vec3(kCube));
    auto* rb = c->AddComponent<Rigidbody>();
    rb->drag = 1;
    rb->angularDrag = 1;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    return rb;
}

constexpr int kSettleSteps = 60;  // 1.2 s of settling at 50 Hz

void BM_LooseCubesSettling_Engine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double awake = 0;
    for (auto _ : state) {
        EngineLevel level(0);
        Scene& scene = *Engine::Get().ActiveScene();
        Block(n, [&](glm::vec3 p) { LooseCube(scene, p); });
        PhysicsWorld& physics = PhysicsWorld::Get();
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < kSettleSteps; ++s) physics.OnFixedStep(0.02f);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() / kSettleSteps);
        awake = static_cast<double>(physics.AwakeDebrisCount());
    }
    state.counters["awake_after"] = awake;
}
BENCHMARK(BM_LooseCubesSettling_Engine)->Arg(300)->Arg(2000)->Arg(5000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The same block blown apart: every cube leaves with its own velocity and spin (seeded), so the
// cubes land tumbling, strike each other at angles and come to rest as a heap.
void BM_LooseCubesScattered_Engine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double awake = 0;
    for (auto _ : state) {
        EngineLevel level(0);
        Scene& scene = *Engine::Get().ActiveScene();
        Random::Seed(11);
        Block(n, [&](glm::vec3 p) {
            Rigidbody* rb = LooseCube(scene, p);
            rb->SetVelocity({Random::Range(-1.0f, 1.0f), Random::Range(0.0f, 2.0f), Random::Range(-1.0f, 1.0f)});
            rb->SetAngularVelocity({Random::Range(-6.0f, 6.0f), Random::Range(-6.0f, 6.0f), Random::Range(-6.0f, 6.0f)});
        });
        PhysicsWorld& physics = PhysicsWorld::Get();
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < kSettleSteps; ++s) physics.OnFixedStep(0.02f);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() / kSettleSteps);
        awake = static_cast<double>(physics.AwakeDebrisCount());
    }
    state.counters["awake_after"] = awake;
}
BENCHMARK(BM_LooseCubesScattered_Engine)->Arg(2000)->Arg(5000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A settled heap of loose cubes eaten from one side, 8 cubes a step (as the ball takes them): the
// cubes around each one taken wake, the rest of the heap sleeps. The step should cost what wakes,
// not the heap.
void BM_LooseHeapEatenFromOneSide_Engine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    constexpr int kEatSteps = 60, kPerStep = 8;
    double awake = 0;
    for (auto _ : state) {
        EngineLevel level(0);
        Scene& scene = *Engine::Get().ActiveScene();
        std::vector<GameObject*> heap;
        Block(n, [&](glm::vec3 p) {
            GameObject* c = scene.CreateGameObject("Loose");
            c->transform()->SetPosition(p);
            c->AddComponent<BoxCollider>()->SetSize(glm::vec3(kCube));
            c->AddComponent<Rigidbody>()->drag = 1;
            heap.push_back(c);
        });
        PhysicsWorld& physics = PhysicsWorld::Get();
        for (int s = 0; s < 300 && (s < 10 || physics.AwakeDebrisCount() > 0); ++s) physics.OnFixedStep(0.02f);
        // Nearest the side first.
        std::sort(heap.begin(), heap.end(), [](GameObject* a, GameObject* b) {
            return a->transform()->position().x < b->transform()->position().x;
        });
        size_t next = 0;
        double seconds = 0, awakeSum = 0;
        for (int s = 0; s < kEatSteps; ++s) {
            for (int k = 0; k < kPerStep && next < heap.size(); ++k) scene.DestroyImmediate(heap[next++]);
            const auto t0 = std::chrono::steady_clock::now();
            physics.OnFixedStep(0.02f);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            awakeSum += static_cast<double>(physics.AwakeDebrisCount());
        }
        state.SetIterationTime(seconds / kEatSteps);
        awake = awakeSum / kEatSteps;
    }
    state.counters["awake_per_step"] = awake;
}
BENCHMARK(BM_LooseHeapEatenFromOneSide_Engine)->Arg(5000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A house of loose cubes falling in on itself: walls two cubes thick with a door and windows, a
// roof over the hollow inside, all still as the object breaks (the cubes standing on something
// start asleep). The ball grazes a corner: a few cubes there are taken, 8 a step, and what they
// held falls. A real heap of that size lies still within a second or two; the figures are the
// steps until every cube sleeps and the awake cube-steps on the way (what the collapse costs).
void House(int side, int height, const std::function<void(glm::vec3)>& add) {
    const auto wall = [&](int x, int y, int z) {
        const bool ring = x < 2 || z < 2 || x >= side - 2 || z >= side - 2;
        if (!ring) return false;
        const int mid = side / 2;
        const bool door = z < 2 && std::abs(x - mid) <= 2 && y < height * 2 / 3;
        const bool window = (x < 2 || x >= side - 2) && std::abs(z - mid) <= 3 && y >= height / 3 && y < height * 2 / 3;
        return !door && !window;
    };
    const float origin = -0.5f * side * kCube;
    for (int y = 0; y < height + 2; ++y)
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x)
                if (y >= height || wall(x, y, z))
                    add({origin + (x + 0.5f) * kCube, (y + 0.5f) * kCube, origin + (z + 0.5f) * kCube});
}

void BM_LooseHouseCollapsing_Engine(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    constexpr int kMaxSteps = 1500, kTaken = 48, kPerStep = 8;
    double steps = 0, cubeSteps = 0, cubes = 0, lowest = 0, highest = 0;
    for (auto _ : state) {
        EngineLevel level(0);
        Scene& scene = *Engine::Get().ActiveScene();
        std::vector<GameObject*> house;
        House(side, side * 2 / 3, [&](glm::vec3 p) {
            house.push_back(LooseCube(scene, p, level.collectable)->gameObject());
        });
        // The corner the ball grazes: nearest it first.
        const glm::vec3 corner(-0.5f * side * kCube, 0.4f * side * kCube, -0.5f * side * kCube);
        std::sort(house.begin(), house.end(), [&](GameObject* a, GameObject* b) {
            return glm::length(a->transform()->position() - corner) < glm::length(b->transform()->position() - corner);
        });
        PhysicsWorld& physics = PhysicsWorld::Get();
        size_t next = 0;
        double seconds = 0, awakeSum = 0;
        int s = 0;
        for (; s < kMaxSteps; ++s) {
            for (int k = 0; k < kPerStep && next < static_cast<size_t>(kTaken); ++k) scene.DestroyImmediate(house[next++]);
            const auto t0 = std::chrono::steady_clock::now();
            physics.OnFixedStep(0.02f);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const size_t awake = physics.AwakeDebrisCount();
            awakeSum += static_cast<double>(awake);
            if (awake == 0 && next >= static_cast<size_t>(kTaken)) break;
        }
        state.SetIterationTime(seconds / (s + 1));
        steps = s + 1;
        cubeSteps = awakeSum;
        cubes = static_cast<double>(house.size() - next);
        // No cube left in the air or sunk into the ground.
        float lo = 1e9f, hi = -1e9f;
        for (size_t k = next; k < house.size(); ++k) {
            const float y = house[k]->transform()->position().y;
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
        lowest = lo;
        highest = hi;
    }
    state.counters["cubes"] = cubes;
    state.counters["steps_to_sleep"] = steps;
    state.counters["awake_cube_steps"] = cubeSteps;
    state.counters["lowest_y"] = lowest;
    state.counters["highest_y"] = highest;
}
BENCHMARK(BM_LooseHouseCollapsing_Engine)->Arg(24)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- plain Bullet ------------------------------------------------------------------------------

struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape cube{btVector3(kCube / 2, kCube / 2, kCube / 2)};
    btBoxShape ground{btVector3(1000, 0.5f, 1000)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    BulletWorld() {
        world.setGravity(btVector3(0, -9.81f, 0));
        auto g = std::make_unique<btCollisionObject>();
        g->setCollisionShape(&ground);
        g->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addCollisionObject(g.get());
        objects.push_back(std::move(g));
    }
    ~BulletWorld() {
        for (auto& o : objects) {
            if (auto* rb = btRigidBody::upcast(o.get())) world.removeRigidBody(rb);
            else world.removeCollisionObject(o.get());
        }
    }
    void AddStatic(const btVector3& p) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&cube);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), p));
        world.addCollisionObject(o.get(), 2, -1);
        objects.push_back(std::move(o));
    }
    void AddDynamic(const btVector3& p) {
        btVector3 inertia;
        cube.calculateLocalInertia(1.0f, inertia);
        motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), p)));
        btRigidBody::btRigidBodyConstructionInfo ci(1.0f, motions.back().get(), &cube, inertia);
        ci.m_linearDamping = 0.02f;
        ci.m_angularDamping = 0.02f;
        auto rb = std::make_unique<btRigidBody>(ci);
        world.addRigidBody(rb.get());
        objects.push_back(std::move(rb));
    }
};

struct CountContacts : btCollisionWorld::ContactResultCallback {
    int hits = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*,
                             int, int) override {
        ++hits;
        return 0;
    }
};

void BM_OverlapSphere_Bullet(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BulletWorld w;
    const int side = Side(n);
    for (int i = 0; i < n; ++i) w.AddStatic(btVector3((i % side) * kSpacing, kCube / 2, (i / side) * kSpacing));
    w.world.updateAabbs();
    w.world.performDiscreteCollisionDetection();
    const auto pts = QueryPoints(n);
    btSphereShape sphere(kRadius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const glm::vec3 p = pts[i++ & 1023];
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        CountContacts cb;
        cb.m_collisionFilterMask = 2;
        w.world.contactTest(&probe, cb);
        found += cb.hits;
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
}
BENCHMARK(BM_OverlapSphere_Bullet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_LooseCubesSettling_Bullet(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double awake = 0;
    for (auto _ : state) {
        BulletWorld w;
        Block(n, [&](glm::vec3 p) { w.AddDynamic(btVector3(p.x, p.y, p.z)); });
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < kSettleSteps; ++s) w.world.stepSimulation(0.02f, 0, 0.02f);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() / kSettleSteps);
        int active = 0;
        for (auto& o : w.objects)
            if (btRigidBody::upcast(o.get()) && o->isActive()) ++active;
        awake = active;
    }
    state.counters["awake_after"] = awake;
}
BENCHMARK(BM_LooseCubesSettling_Bullet)->Arg(300)->Arg(2000)->Arg(5000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
