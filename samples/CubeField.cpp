/*
 * Lays out a grid of cubes centred on the stage's origin, all sharing one mesh and, unless asked
 * otherwise, one material per palette colour. BuildCubeField fills the options and palette first,
 * as the placing and colouring of the cubes read them.
 */
#include "samples/CubeField.h"

#include "engine/render/MeshRenderer.h"

namespace br::samples {

std::vector<Color> CubePalette() {
    return {
        {0.16f, 0.47f, 0.95f, 1.0f},  // blue
        {0.22f, 0.78f, 0.29f, 1.0f},  // green
        {1.0f, 0.55f, 0.1f, 1.0f},    // orange
        {0.62f, 0.27f, 0.9f, 1.0f},   // purple
        {0.93f, 0.18f, 0.2f, 1.0f},   // red
        {1.0f, 0.86f, 0.15f, 1.0f},   // yellow
    };
}

// Centres the grid on x and z: 30 columns 0.4 apart span 11.6, so they run from -5.8 to 5.8.
// Layers touch and the lowest rests on y = 0: cubes of 0.3 have centres at 0.15, 0.45 and so on.
glm::vec3 CubeField::CellPosition(int column, int row, int layer) const {
    const float w = (options.columns - 1) * options.spacing, d = (options.rows - 1) * options.spacing;
    return {column * options.spacing - w * 0.5f, options.cubeSize * (0.5f + layer), row * options.spacing - d * 0.5f};
}

CubeField BuildCubeField(Scene& scene, const CubeFieldOptions& options) {
    CubeField f;
    // Must come before the loop, because CellPosition reads the field's own copy.
    f.options = options;
    f.stage = BuildStage(scene);
    for (const Color& c : CubePalette()) {
        auto m = std::make_shared<Material>("Cube");
        m->SetColor(c);
        f.palette.push_back(m);
    }
    auto cube = Mesh::Cube();
    GameObject* parent = scene.CreateGameObject("Cubes");
    f.cubes.reserve(static_cast<size_t>(options.columns) * options.rows * options.layers);
    // This nesting puts cube (c, r, l) at index (r * columns + c) * layers + l.
    for (int r = 0; r < options.rows; ++r)
        for (int c = 0; c < options.columns; ++c)
            for (int l = 0; l < options.layers; ++l) {
                GameObject* go = scene.CreateGameObject("Cube", parent->transform());
                go->transform()->SetLocalPosition(f.CellPosition(c, r, l));
                go->transform()->SetLocalScale(glm::vec3(options.cubeSize));
                go->AddComponent<MeshFilter>()->mesh = cube;
                auto* mr = go->AddComponent<MeshRenderer>();
                // Colours come in blocks of 6 by 6 cells: column 13, row 7 gives 2 + 1 = 3,
                // purple. Layers of a cell share it.
                auto mat = f.palette[static_cast<size_t>(CubeField::ColorIndex(c, r, static_cast<int>(f.palette.size())))];
                mr->materials = {options.perCubeMaterials ? mat->Clone() : mat};
                f.cubes.push_back(go);
            }
    return f;
}

}  // namespace br::samples
