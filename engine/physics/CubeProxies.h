#pragma once
// Cubes of the grid near moving things, made into Bullet objects for as long as something is
// near: one pooled static object per cube in use, one shared box shape per cube size. A proxy
// not asked for over two steps goes back to the pool.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/physics/Bullet.h"

namespace br {

class CubeIndex;

class CubeProxies {
public:
    CubeProxies(btCollisionWorld& world, CubeIndex& cubes) : world_(world), cubes_(cubes) {}
    ~CubeProxies();
    CubeProxies(const CubeProxies&) = delete;
    CubeProxies& operator=(const CubeProxies&) = delete;

    // The cubes in lo..hi that meet `layer` have a Bullet object this step.
    void Materialise(const glm::vec3& lo, const glm::vec3& hi, int layer);
    // The cube changed or left: its object goes now.
    void Drop(int32_t cube);
    // A new step: proxies not asked for lately go back to the pool.
    void BeginStep() { ++epoch_; }
    void Release();
    size_t live() const { return live_.size(); }

private:
    btCollisionWorld& world_;
    CubeIndex& cubes_;
    std::vector<std::unique_ptr<btBoxShape>> shapes_;  // one per cube size
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
    std::vector<std::unique_ptr<ObjInfo>> info_;
    std::vector<uint32_t> used_;  // the epoch that last asked for it
    std::vector<int32_t> cube_;
    std::vector<int32_t> free_;
    std::vector<int32_t> live_;
    uint32_t epoch_ = 1;
};

}  // namespace br
