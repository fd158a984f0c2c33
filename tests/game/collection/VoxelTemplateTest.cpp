// The voxel object format: expansion into the object hierarchy, the colouring rules the level
// loader relies on, and refusal of bad files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "game/collection/CollectableController.h"
#include "game/collection/CollectableParent.h"
#include "game/collection/VoxelTemplate.h"
#include "support/GameFixture.h"
#include "support/LogCapture.h"

namespace br::test {
namespace {

namespace fs = std::filesystem;

// Registers the material under its name and returns the same pointer, so a test can check by
// identity that a file's "Red_A" led to this very object and not to a copy.
std::shared_ptr<Material> MakeMaterial(const std::string& name, Color c) {
    auto m = std::make_shared<Material>(name);
    m->SetColor(c);
    Material::Register(name, m);
    return m;
}

class VoxelTemplateTest : public GameFixture {
protected:
    // The base fixture goes first because the scene is its own. The folder name carries the
    // process id, so test processes running side by side don't share files, and remove_all clears
    // what a crashed run with the same id left. The registry is emptied before the five materials
    // go in, so these are the materials that names in the files resolve to.
    void SetUp() override {
        GameFixture::SetUp();
        root_ = fs::temp_directory_path() / ("voxel-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Items/Test");
        Resources::SetRoot(root_);
        Material::ClearRegistry();
        red = MakeMaterial("Red_A", Color(1, 0, 0, 1));
        blue = MakeMaterial("Blue_A", Color(0, 0, 1, 1));
        green = MakeMaterial("Green_A", Color(0, 1, 0, 1));
        yellow = MakeMaterial("Yellow_A", Color(1, 1, 0, 1));
        grey = MakeMaterial("Grey", Color(0.5f, 0.5f, 0.5f, 1));
        VoxelTemplate::RegisterLoader();
    }
    // Undoes SetUp in reverse: the resource root stops pointing at the folder before the folder is
    // deleted, and the base fixture goes last.
    void TearDown() override {
        Material::ClearRegistry();
        Resources::SetRoot({});
        fs::remove_all(root_);
        GameFixture::TearDown();
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and a
    // load straight after sees the whole text. It creates no folders; Items/Test has to exist
    // already, which SetUp sees to.
    void WriteItem(const std::string& name, const std::string& text) {
        std::ofstream(root_ / ("Items/Test/" + name + VoxelTemplate::kExtension)) << text;
    }
    // Places the object with all its cubes at once. Returns null when the file is refused, so a
    // caller must check before it dereferences.
    GameObject* Place(const std::string& name) {
        auto tpl = Resources::LoadTemplate("Items/Test/" + name);
        if (!tpl) return nullptr;
        return Instantiate(*tpl, scene());
    }
    // Placed as a level places it: the object's own parts now, its cubes left to it to make.
    GameObject* PlaceLeavingCubes(const std::string& name) {
        return PlaceLeavingCubes(Resources::LoadTemplate("Items/Test/" + name));
    }
    // Runs the build step by step, as a level does. The hook must be set before the first Step,
    // since it is there that CollectableParent takes over the cubes still to be made; without it
    // the build would make them like any other part. A null template, as from a failed load
    // through the overload above, gives null.
    GameObject* PlaceLeavingCubes(std::shared_ptr<const Template> tpl, glm::vec3 at = glm::vec3(0.0f)) {
        if (!tpl) return nullptr;
        InstantiateOptions options;
        options.position = at;
        TemplateBuild build(tpl, scene(), options, /*deferOver=*/0);
        build.OnFirstPart([](TemplateBuild& b) { CollectableParent::TakeCubesToMake(b); });
        while (!build.Step(2)) {
        }
        return build.root();
    }
    // Passes true to include inactive objects: the start step switches cubesParent off, and tests
    // still walk the cubes after that.
    static std::vector<Collectable*> Cubes(GameObject* go) {
        return go->GetComponentsInChildren<Collectable>(true);
    }

    // Three red cubes in a row, one blue on top of the middle one: "T" seen from the front.
    static constexpr const char* kSmall =
        R"({"voxels": 1, "name": "Tee", "level": 3, "cubeSize": 0.2, "materials": ["Red_A", "Blue_A"],
            "runs": [0,0,0,3,0,  1,1,0,1,1]})";

    // Both the folder WriteItem writes to and the root that Resources loads from, so
    // "Items/Test/Tee" names the same file on either side.
    fs::path root_;
    std::shared_ptr<Material> red, blue, green, yellow, grey;
};

// Each run in kSmall is five numbers: x, y, z, length along x, material index. So 0,0,0,3,0 gives
// red cubes at x = 0, 1 and 2, and 1,1,0,1,1 gives one blue cube at (1, 1, 0). Every size and
// count expected below follows from these four cubes of edge 0.2.
TEST_F(VoxelTemplateTest, ExpandsIntoTheObjectHierarchy) {
    WriteItem("Tee", kSmall);
    GameObject* go = Place("Tee");
    ASSERT_TRUE(go);
    EXPECT_EQ(go->name(), "Tee");
    auto* parent = go->GetComponent<CollectableParent>();
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->level, 3);
    ASSERT_TRUE(parent->totalMeshTransform && parent->nonStaticTotalMeshTransform && parent->cubesParent);

    GameObject* total = parent->totalMeshTransform.Get();
    GameObject* moving = parent->nonStaticTotalMeshTransform.Get();
    EXPECT_EQ(total->tag(), "TotalMesh");
    EXPECT_EQ(moving->tag(), "TotalMesh");
    // The two merged objects carry the same mesh, materials and box; they differ only in which
    // renderer starts enabled, checked after the loop.
    for (GameObject* merged : {total, moving}) {
        auto* r = merged->GetComponent<MeshRenderer>();
        ASSERT_TRUE(r && r->mesh());
        ASSERT_EQ(r->materials.size(), 2u);  // one per submesh, in the file's order
        EXPECT_EQ(r->materials[0], red);
        EXPECT_EQ(r->materials[1], blue);
        auto* box = merged->GetComponent<BoxCollider>();
        ASSERT_TRUE(box);
        // Three cubes wide and two high: 3 * 0.2 = 0.6 and 2 * 0.2 = 0.4. With its bottom at y =
        // 0, the box has its centre at half the height, 0.2.
        EXPECT_NEAR(box->size.x, 0.6f, 1e-5f);
        EXPECT_NEAR(box->size.y, 0.4f, 1e-5f);
        EXPECT_NEAR(box->center.y, 0.2f, 1e-5f);  // standing on the origin
    }
    EXPECT_TRUE(total->GetComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(moving->GetComponent<MeshRenderer>()->enabled());

    // 4 cubes, 5 faces each hidden between neighbours (2 + 2 on the row, 1 + 1 above): 24 - 6 = 18 faces.
    Mesh* mesh = total->GetComponent<MeshRenderer>()->mesh();
    // Three pairs of cubes touch, two in the row and one under the blue cube, and each pair hides
    // two faces: 4 * 6 - 3 * 2 = 18. A face is two triangles, hence the factor 2 here and 6
    // indices a face below.
    EXPECT_EQ(mesh->TriangleCount(), 18u * 2u);
    ASSERT_EQ(mesh->SubMeshCount(), 2u);
    // Three red cubes have 18 faces; four are lost inside the row and one under the blue cube,
    // leaving 13. The blue cube loses only its underside.
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 13u * 6u);  // the red row shows 13 faces
    EXPECT_EQ(mesh->GetSubMesh(1).indexCount, 5u * 6u);   // the blue cube 5

    auto cubes = Cubes(go);
    ASSERT_EQ(cubes.size(), 4u);
    const int layer = Layers::NameToLayer("Collectable");
    // Stops here if the layer name is unknown, since comparing the cubes against a negative index
    // would say nothing about them.
    ASSERT_GE(layer, 0);
    int reds = 0, blues = 0;
    for (Collectable* c : cubes) {
        EXPECT_EQ(c->gameObject()->layer(), layer);
        EXPECT_EQ(c->transform()->parent()->gameObject(), parent->cubesParent.Get());
        EXPECT_TRUE(c->GetComponent<BoxCollider>());
        auto* r = c->GetComponent<MeshRenderer>();
        ASSERT_TRUE(r);
        if (c->colorType == ColorType::RED) {
            ++reds;
            EXPECT_EQ(r->sharedMaterial(), red);
            // The cube's colour is on a 0 to 255 scale while the material's is 0 to 1, so Color(1,
            // 0, 0) becomes 255, 0, 0.
            EXPECT_EQ(c->color, glm::vec3(255, 0, 0));
        } else if (c->colorType == ColorType::BLUE) {
            ++blues;
            EXPECT_EQ(r->sharedMaterial(), blue);
            EXPECT_EQ(c->color, glm::vec3(0, 0, 255));
            // The second row starts at 0.2 and a cube's centre is half an edge up, so y = 0.2 +
            // 0.1 = 0.3. Cell x = 1 is the middle of 0 to 2, and the object is centred on x, so x
            // = 0.
            EXPECT_NEAR(c->transform()->localPosition().y, 0.3f, 1e-5f);
            EXPECT_NEAR(c->transform()->localPosition().x, 0.0f, 1e-5f);
        }
        EXPECT_NEAR(c->transform()->localScale().x, 0.2f, 1e-6f);
    }
    // A cube of any other colour type passes through the loop uncounted, but 3 + 1 must use up the
    // four cubes asserted above, so none can slip by.
    EXPECT_EQ(reds, 3);
    EXPECT_EQ(blues, 1);
}

TEST_F(VoxelTemplateTest, CopiesShareOneMergedMeshAndStartIntact) {
    WriteItem("Tee", kSmall);
    GameObject* a = Place("Tee");
    GameObject* b = Place("Tee");
    ASSERT_TRUE(a && b);
    auto meshOf = [](GameObject* go) {
        return go->GetComponent<CollectableParent>()->totalMeshTransform->GetComponent<MeshFilter>()->mesh;
    };
    // Compares the mesh handles, not their contents: two placements of one template, and the
    // static and moving merged objects, all point at one mesh.
    EXPECT_EQ(meshOf(a), meshOf(b));
    EXPECT_EQ(meshOf(a), b->GetComponent<CollectableParent>()->nonStaticTotalMeshTransform->GetComponent<MeshFilter>()->mesh);

    // Until this step the counts and the list are not yet expected to be filled; after it the
    // object is in its closed state: merged mesh shown, cubes' parent off, cubes' own renderers
    // off.
    step();  // the objects' start step
    auto* p = a->GetComponent<CollectableParent>();
    EXPECT_EQ(p->startCount, 4);
    EXPECT_EQ(p->collectables.size(), 4u);
    EXPECT_FALSE(p->cubesParent->activeSelf());
    EXPECT_TRUE(p->totalMeshRenderer()->enabled());
    EXPECT_FALSE(p->nonStaticMeshRenderer()->enabled());
    for (Collectable* c : Cubes(a)) EXPECT_FALSE(c->GetComponent<MeshRenderer>()->enabled());
    // Swaps what is drawn: the cubes' renderers go on and the merged one goes off, so the object
    // is never drawn twice.
    p->EnableMeshRenderer(true);
    EXPECT_FALSE(p->totalMeshRenderer()->enabled());
    for (Collectable* c : Cubes(a)) EXPECT_TRUE(c->GetComponent<MeshRenderer>()->enabled());
}

TEST_F(VoxelTemplateTest, SetColorPairsTemplateMaterialsWithTheList) {
    WriteItem("Tee", kSmall);  // red, then blue in the library below
    const CollectableParent::MaterialList library = {yellow, red, green, blue};
    // Puts the named materials in front of the whole library, so a list may hold the same material
    // twice, as {red, blue, yellow, red, green, blue} does.
    auto with = [&](std::vector<std::shared_ptr<Material>> named) {
        named.insert(named.end(), library.begin(), library.end());
        return named;
    };
    struct Case {
        const char* what;
        CollectableParent::MaterialList list;
        std::shared_ptr<Material> redBecomes, blueBecomes;
    };
    // One rule fits every case: the template's materials are ranked by where they first occur in
    // the list, and the one ranked k takes the list's entry k. With no names the list is yellow,
    // red, green, blue; red occurs at 1 and blue at 3, so red ranks first and takes yellow, and
    // blue takes red. With green and yellow in front, red still comes before blue, so red takes
    // green and blue takes yellow.
    const std::vector<Case> cases = {
        {"its own materials keep their colours", with({red, blue}), red, blue},
        {"in any order", with({blue, red}), red, blue},
        {"other materials replace them in library order", with({green, yellow}), green, yellow},
        {"no names: the library's first entries", with({}), yellow, red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* go = Place("Tee");
        auto* p = go->GetComponent<CollectableParent>();
        p->SetColor(c.list);
        for (Collectable* cube : Cubes(go)) {
            // The display colour is the only mark left of which material a cube began with, since
            // its material and colorType have both changed by now.
            const bool wasRed = cube->color.r > 0;  // the template's display colour stays
            const auto& want = wasRed ? c.redBecomes : c.blueBecomes;
            auto shown = cube->GetComponent<MeshRenderer>()->sharedMaterial();
            EXPECT_EQ(shown->name(), want->name());
            // The cube's material has the wanted name but is another object, whereas the merged
            // renderers below hold the list's own pointers.
            EXPECT_NE(shown, want);  // a copy of its own
            EXPECT_EQ(cube->colorType, CollectableParent::GetColorTypeByMaterialName(want->name()));
        }
        // In the template's order, one per submesh, not the list's: for the list starting blue,
        // red this is still red, blue. Any other order would paint the wrong submesh.
        const CollectableParent::MaterialList merged = {c.redBecomes, c.blueBecomes};
        EXPECT_EQ(p->totalMeshRenderer()->materials, merged);
        EXPECT_EQ(p->nonStaticMeshRenderer()->materials, merged);
        EXPECT_EQ(p->originalMaterials, merged);
        EXPECT_EQ(p->swapMaterialList.size(), 2u);
    }
}

// An object whose cubes are made only when it opens answers for them from its template until
// then, and the cubes it makes are those it would have had placed whole: SetColor's colours and
// shared copies, the start step's layer, shadows and renderers, the list in scene order.
TEST_F(VoxelTemplateTest, CubesMadeWhenTheObjectOpensMatchCubesPlacedWithIt) {
    WriteItem("Tee", kSmall);
    const std::vector<CollectableParent::MaterialList> lists = {
        {blue, yellow, red},  // blue keeps blue, red becomes yellow (the list's second entry)
        {red, blue},
        {},
    };
    // Builds the same object twice a round, whole and with its cubes left waiting, takes both
    // through the same calls, and compares them before and after opening.
    for (const auto& list : lists) {
        // The lists have 3, 2 and 0 entries, so the size alone tells which one failed.
        SCOPED_TRACE(list.size());
        GameObject* whole = Place("Tee");
        GameObject* lazy = PlaceLeavingCubes("Tee");
        ASSERT_TRUE(whole && lazy);
        auto* w = whole->GetComponent<CollectableParent>();
        auto* l = lazy->GetComponent<CollectableParent>();
        EXPECT_TRUE(Cubes(lazy).empty());
        EXPECT_EQ(l->waitingCubes(), 4u);
        // The empty list stands for an object on which SetColor is never called, so it covers
        // cubes made with the template's own materials.
        if (!list.empty()) {
            w->SetColor(list);
            l->SetColor(list);
        }
        EXPECT_EQ(l->totalMeshRenderer()->materials, w->totalMeshRenderer()->materials);
        EXPECT_EQ(l->swapMaterialList.size(), w->swapMaterialList.size());
        step();  // both start
        EXPECT_EQ(l->startCount, 4);
        // The lazy object has no cube yet, so these counts must come from its template, with the
        // recolouring already applied.
        EXPECT_EQ(l->cubesLeft(), w->cubesLeft());
        EXPECT_EQ(l->colorCounts(), w->colorCounts());
        EXPECT_TRUE(Cubes(lazy).empty()) << "nothing made before the object opens";

        // Opening is what makes the waiting cubes: after this one call none wait and the list is
        // full. The whole object gets the same call so that both are in the same state when
        // compared.
        w->DisableNonStaticCollider();
        l->DisableNonStaticCollider();
        EXPECT_EQ(l->waitingCubes(), 0u);
        ASSERT_EQ(l->collectables.size(), w->collectables.size());
        // Sets of pointers count the distinct materials in use. The two objects have copies of
        // their own, so only the number can match, not the pointers; a copy for each cube would
        // make it 4 instead of 2.
        std::set<const Material*> wCopies, lCopies;
        for (size_t i = 0; i < w->collectables.size(); ++i) {
            Collectable* a = w->collectables[i].Get();
            Collectable* b = l->collectables[i].Get();
            ASSERT_TRUE(a && b);
            EXPECT_EQ(b->transform()->localPosition(), a->transform()->localPosition());
            EXPECT_EQ(b->colorType, a->colorType);
            EXPECT_EQ(b->listSlot, a->listSlot);
            EXPECT_EQ(b->gameObject()->layer(), a->gameObject()->layer());
            MeshRenderer* ra = a->renderer();
            MeshRenderer* rb = b->renderer();
            EXPECT_EQ(rb->sharedMaterial()->name(), ra->sharedMaterial()->name());
            EXPECT_EQ(rb->enabled(), ra->enabled());
            EXPECT_EQ(rb->shadowCasting, ra->shadowCasting);
            wCopies.insert(ra->sharedMaterial().get());
            lCopies.insert(rb->sharedMaterial().get());
        }
        EXPECT_EQ(lCopies.size(), wCopies.size()) << "one copy a recoloured material, shared by its cubes";
        EXPECT_TRUE(l->cubesParent->activeInHierarchy());
        // Removed at once so that the next round starts with only its own pair in the scene.
        scene().DestroyImmediate(whole);
        scene().DestroyImmediate(lazy);
    }
}

// The ball's controller makes the cubes of the objects it may soon open, near it, a slice a
// frame; an object far off or two levels above the ball keeps its cubes waiting.
TEST_F(VoxelTemplateTest, TheBallMakesTheCubesOfANearObjectAheadASliceAFrame) {
    auto* controller = scene().CreateGameObject("Ball")->AddComponent<CollectableController>();
    // Builds 5 * 10 * 10 = 500 cubes, more than one frame's slice, in two alternating materials.
    // The check inside is an EXPECT because gtest's ASSERT returns without a value, which a lambda
    // returning the template can't do.
    auto block = [&](int level) {
        VoxelObject o;
        o.level = level;
        o.cubeSize = 0.2f;
        o.materials = {"Red_A", "Blue_A"};
        for (int y = 0; y < 5; ++y)
            for (int z = 0; z < 10; ++z)
                for (int x = 0; x < 10; ++x) o.cubes.push_back({{x, y, z}, static_cast<uint16_t>((x + z) % 2)});
        std::string error;
        auto tpl = VoxelTemplate::Build(o, "Test/Block" + std::to_string(level), "test", error);
        EXPECT_TRUE(tpl) << error;
        return tpl;
    };
    // The near and far blocks differ only in distance, 3 against 40. The big one is as close as
    // the near one but of level 3, so only its level can hold it back.
    auto* near = PlaceLeavingCubes(block(1), {3, 0, 0})->GetComponent<CollectableParent>();
    auto* far = PlaceLeavingCubes(block(1), {40, 0, 0})->GetComponent<CollectableParent>();
    auto* big = PlaceLeavingCubes(block(3), {0, 0, 3})->GetComponent<CollectableParent>();
    std::vector<size_t> waiting;
    for (int i = 0; i < 4; ++i) {
        step();
        waiting.push_back(near->waitingCubes());
    }
    // The first frame makes 256 of the 500 and leaves 244; the second makes the rest, and the
    // zeros after it show that nothing is added back.
    EXPECT_EQ(waiting, (std::vector<size_t>{244, 0, 0, 0})) << "256 a frame from its first frame on";
    EXPECT_EQ(near->collectables.size(), 500u);
    EXPECT_FALSE(near->cubesParent->activeSelf()) << "made, not opened";
    EXPECT_EQ(far->waitingCubes(), 500u);
    EXPECT_EQ(big->waitingCubes(), 500u);

    // Nothing but the level changes here. Two frames are enough, 256 and then 244 cubes, while the
    // far block still waits although its level 1 is below the ball's.
    controller->currentLevel = 2.0f;  // one level below the big one: it may open soon
    for (int i = 0; i < 2; ++i) step();
    EXPECT_EQ(big->waitingCubes(), 0u);
    EXPECT_EQ(far->waitingCubes(), 500u);
}

// The object's level is 3, so SetMaterial(2) greys it and SetMaterial(3), an equal level, already
// gives the colours back.
TEST_F(VoxelTemplateTest, GreyModeSwapsTheMergedMeshesOnly) {
    WriteItem("Tee", kSmall);
    GameObject* go = Place("Tee");
    auto* p = go->GetComponent<CollectableParent>();
    p->SetColor({red, blue});
    step();
    ASSERT_EQ(p->greyMaterial, grey);
    p->SetMaterial(2);  // below level 3
    const CollectableParent::MaterialList greys = {grey, grey};
    EXPECT_EQ(p->totalMeshRenderer()->materials, greys);
    EXPECT_EQ(p->nonStaticMeshRenderer()->materials, greys);
    // The cubes keep their colours even while the merged meshes are grey, so they need no
    // restoring later.
    for (Collectable* c : Cubes(go)) EXPECT_NE(c->GetComponent<MeshRenderer>()->sharedMaterial(), grey);
    p->SetMaterial(3);
    EXPECT_EQ(p->totalMeshRenderer()->materials, p->originalMaterials);
    // Greys the object again before it is marked destroyed. Level 5 would otherwise bring the
    // colours back, so finding grey afterwards shows that the call did nothing.
    p->SetMaterial(1);
    p->isDestroyed = true;
    p->SetMaterial(5);  // a broken object keeps what it shows
    EXPECT_EQ(p->totalMeshRenderer()->materials, greys);
}

TEST(ColorTypeByMaterialName, FirstColourWordWins) {
    // The word that stands first in the name decides, not the order of the enum: "Blue_Red" is
    // blue and "Red_Purple" red. Case doesn't matter and the word may start anywhere, as in
    // "darkRED". A name without a colour word, such as "Grey" or the empty one, falls back to
    // BLACK.
    const std::pair<const char*, ColorType> cases[] = {
        {"Blue_Red", ColorType::BLUE},   {"darkRED", ColorType::RED},        {"Red_Purple", ColorType::RED},
        {"PurpleOrange", ColorType::PURPLE}, {"orange", ColorType::ORANGE}, {"YellowGreen", ColorType::YELLOW},
        {"Green_Leaf", ColorType::GREEN}, {"Black_Coal", ColorType::BLACK}, {"Grey", ColorType::BLACK},
        {"", ColorType::BLACK},
    };
    for (auto [name, type] : cases) EXPECT_EQ(CollectableParent::GetColorTypeByMaterialName(name), type) << name;
}

TEST_F(VoxelTemplateTest, BadFilesAreRefusedNamingFileAndPlace) {
    // Left open after a comma so that each case can add its own keys and the closing brace. It
    // names two materials, which makes index 2 the first one out of range.
    const std::string head = R"({"voxels": 1, "materials": ["Red_A", "Blue_A"], )";
    struct Case {
        std::string text;
        std::string where;  // what the message must name besides the file
    };
    // The number after /runs/ is an index into the flat array. A bad coordinate or a repeated cube
    // is reported at the start of its group, a bad length at offset 3 and a bad material at offset
    // 4. In the repeated cube case the first run covers x = 0 to 2, so the second, starting at
    // index 5, hits (2, 0, 0) again. The NUL is added as a std::string because a plain literal
    // would end at it.
    const std::vector<Case> cases = {
        {"{\"voxels\": 1,\n \"runs\": [0,0,0,1,0,]}", ":2:"},  // line 2
        {std::string(64, '[') + std::string(64, ']'), "nested deeper"},
        {R"({"voxels": 1, "materials": ["Red_A"]})", "/runs: missing"},
        {R"({"materials": ["Red_A"], "runs": [0,0,0,1,0]})", "/voxels"},
        {head + R"("runs": [0,0,0,1]})", "/runs: expected groups of five"},
        {head + R"("runs": [0,0,0,1,2]})", "/runs/4: material index out of range"},
        {head + R"("runs": [0,0.5,0,1,0]})", "/runs/0: expected whole coordinates"},
        {head + R"("runs": [0,1e300,0,1,0]})", "/runs/0: expected whole coordinates"},
        {head + R"("runs": [12345678901234567890,0,0,1,0]})", "/runs/0: expected whole coordinates"},
        {head + R"("runs": [0,0,0,0,0]})", "/runs/3: expected a run length"},
        {head + R"("runs": [0,0,0,3,0, 2,0,0,1,1]})", "/runs/5: cube (2, 0, 0) is listed twice"},
        {head + R"("runs": [], "level": 11})", "/level"},
        {head + R"("runs": [], "cubeSize": -1})", "/cubeSize"},
        {head + R"("runs": []})", "/runs: no cubes"},
        {head + R"("runs": [0,0,0,1,0], "colour": 1})", "/colour: unknown key"},
        {R"({"voxels": 1, "materials": ["Red_A", "Nope_Blue"], "runs": [0,0,0,1,1]})",
         "/materials/1: unknown material 'Nope_Blue'"},
        {R"({"voxels": 1, "materials": ["../x"], "runs": [0,0,0,1,0]})", "/materials/0: material name refused"},
        {std::string(R"({"voxels": 1, "name": "a)") + std::string(1, '\0') + R"(b"})", "NUL"},
    };
    LogCapture log;
    std::vector<std::string>& logged = log.lines;
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a file name of its own, so the name expected in the message can't come
        // from an earlier case.
        const std::string name = "Bad" + std::to_string(n++);
        SCOPED_TRACE(name + ": " + c.where);
        WriteItem(name, c.text);
        std::string error;
        // Emptied before each load so that the count below covers this case alone.
        logged.clear();
        EXPECT_FALSE(Resources::LoadTemplate("Items/Test/" + name, &error));
        EXPECT_NE(error.find(name + ".vox.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        // An ASSERT, since the next line reads element 0. Together they require one log line for
        // each refusal, with the same text the caller gets.
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], error);
    }
    log.Stop();
}

TEST_F(VoxelTemplateTest, WriteAndParseRoundTrip) {
    VoxelObject o;
    o.name = "Stairs";
    o.level = 2;
    o.cubeSize = 0.15f;
    o.materials = {"Red_A", "Blue_A"};
    // Columns one to six cubes high, 21 in all. They cover negative x, a z other than 0, and
    // materials that change from row to row.
    for (int x = -2; x <= 3; ++x)
        for (int y = 0; y <= x + 2; ++y) o.cubes.push_back({{x, y, 1}, static_cast<uint16_t>(y % 2)});
    std::string error;
    auto back = VoxelTemplate::Parse(VoxelTemplate::Write(o), "stairs", error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->name, o.name);
    EXPECT_EQ(back->level, 2);
    ASSERT_EQ(back->cubes.size(), o.cubes.size());
    // Turns a cube into a tuple, which has an ordering, so both lists can be sorted. The order of
    // cubes isn't part of the format's promise: writing them as runs may change it, and only the
    // set has to survive.
    auto key = [](const VoxelCube& c) { return std::make_tuple(c.cell.x, c.cell.y, c.cell.z, c.material); };
    std::vector<std::tuple<int, int, int, int>> a, b;
    for (auto& c : o.cubes) a.push_back(key(c));
    for (auto& c : back->cubes) b.push_back(key(c));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

// Whatever reads must write a file that reads back: no name (a file may leave it out), the
// smallest cube size.
TEST_F(VoxelTemplateTest, EdgeObjectsWriteFilesThatReadBack) {
    // Parsed from text rather than built by hand, so the object holds what the reader fills in for
    // the keys that are left out.
    std::string error;
    auto o = VoxelTemplate::Parse(R"({"voxels": 1, "materials": ["Red_A"], "runs": [0, 0, 0, 1, 0]})", "unnamed", error);
    ASSERT_TRUE(o) << error;
    auto back = VoxelTemplate::Parse(VoxelTemplate::Write(*o), "again", error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->name, "");
    EXPECT_EQ(back->cubes.size(), 1u);
    // The smallest cube size is kept as a float a shade below 0.01; written, it still reads.
    o->cubeSize = 0.01f;
    back = VoxelTemplate::Parse(VoxelTemplate::Write(*o), "again", error);
    ASSERT_TRUE(back) << error;
    // Compared exactly: the written text needs enough digits to give back the very same float, and
    // the reader's lower limit has to accept it.
    EXPECT_EQ(back->cubeSize, 0.01f);
}

}  // namespace
}  // namespace br::test
