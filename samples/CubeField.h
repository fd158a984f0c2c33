#pragma once
// A field of coloured cubes on the stage, for the render tests and benchmarks.
//
//   // given: br::Scene& scene
//   auto field = br::samples::BuildCubeField(scene, {.columns = 30, .rows = 100});
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/render/Material.h"
#include "samples/Stage.h"

namespace br::samples {

struct CubeFieldOptions {
    int columns = 30;
    int rows = 100;
    float spacing = 0.4f;  // centre to centre
    float cubeSize = 0.3f;
    int layers = 1;        // cubes stacked per cell
    bool perCubeMaterials = false;  // each cube its own material: defeats instancing
};

struct CubeField {
    StageInfo stage;
    // The palette, one shared material each; cube (c, r) uses palette[ColorIndex(c, r)].
    std::vector<std::shared_ptr<Material>> palette;
    std::vector<GameObject*> cubes;  // row by row
    static int ColorIndex(int column, int row, int paletteSize) { return (column / 6 + row / 6) % paletteSize; }
    glm::vec3 CellPosition(int column, int row, int layer = 0) const;
    CubeFieldOptions options;
};

// The game's cube colours.
std::vector<Color> CubePalette();
CubeField BuildCubeField(Scene& scene, const CubeFieldOptions& options = {});

}  // namespace br::samples
