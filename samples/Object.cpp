/*
 * Builds the object's tree under one root: two merged boxes and a group of small cubes, each cube
 * with its own collider and Collectable. The CollectableParent goes on the root last and is then
 * pointed at those children.
 */
#include "samples/Object.h"

#include "engine/physics/Collider.h"
#include "game/collection/Collectable.h"
#include "game/collection/CollectableParent.h"

namespace br::samples {

CollectableParent* BuildObject(Scene& scene, const ObjectOptions& options) {
    GameObject* root = scene.CreateGameObject("Object");
    root->transform()->SetPosition(options.at);
    // Both boxes get the same tag whatever their name. The box is centred at half its size: 0.8
    // gives a centre at 0.4 and a span from 0 to 0.8.
    auto merged = [&](const char* name) {
        GameObject* m = scene.CreateGameObject(name, root->transform());
        m->SetTag("TotalMesh");
        auto* box = m->AddComponent<BoxCollider>();
        box->SetCenter({0, options.size * 0.5f, 0});
        box->SetSize(glm::vec3(options.size));
        return m;
    };
    GameObject* total = merged("TotalMesh");
    GameObject* moving = merged("NonStaticTotalMesh");
    GameObject* cubes = scene.CreateGameObject("Cubes", root->transform());
    constexpr float kCube = 0.15f;
    const int n = options.columns;
    const auto start = static_cast<float>(-0.15 * 0.5 * (n - 1));  // in double: -0.45f for 7, -0.3f for 5
    for (int i = 0; i < options.cubes; ++i) {
        GameObject* c = scene.CreateGameObject("Cube", cubes->transform());
        // Fills x first, then z, then a new layer, by integer division. With 5 columns, cube 37 is
        // column 2, row 2 (37 / 5 = 7, 7 % 5), layer 1, at height 0.225. Columns must be above 0
        // if there are cubes.
        c->transform()->SetLocalPosition({start + kCube * static_cast<float>(i % n),
                                          0.5f * kCube + kCube * static_cast<float>(i / (n * n)),
                                          start + kCube * static_cast<float>((i / n) % n)});
        c->transform()->SetLocalScale(glm::vec3(kCube));
        c->AddComponent<BoxCollider>();
        c->AddComponent<Collectable>();
    }
    auto* p = root->AddComponent<CollectableParent>();
    p->level = options.level;
    p->totalMeshTransform = total;
    p->nonStaticTotalMeshTransform = moving;
    p->cubesParent = cubes;
    return p;
}

}  // namespace br::samples
