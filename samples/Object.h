#pragma once
// A collectable object as the voxel loader builds one: a merged mesh and a movable mesh (boxes
// tagged "TotalMesh"), and a group of cubes resting on the ground in a square of `columns`,
// 0.15 apart, in layers upward once a square is full.
//
//   // given: br::Scene& scene
//   CollectableParent* small = br::samples::BuildObject(scene, {.at = {0, 0, 0.9f}, .level = 1});
#include <glm/vec3.hpp>

#include "engine/scene/Scene.h"

class CollectableParent;

namespace br::samples {

struct ObjectOptions {
    glm::vec3 at{0, 0, 0};
    int level = 1;
    int cubes = 20;
    int columns = 5;
    float size = 0.8f;  // the merged meshes' box: size on a side, its bottom on the object's origin
};

// Builds the object in `scene`; no frame is run.
CollectableParent* BuildObject(Scene& scene, const ObjectOptions& options = {});

}  // namespace br::samples
