// Meshes and materials without a GPU: the voxel builder's hidden faces, scene-file codecs,
// camera projections, particles over their life.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Template.h"
#include "support/EngineFixture.h"

namespace br {
namespace {

// Builds meshes, materials, cameras and particle systems on the CPU and compares the numbers they
// report with values worked out by hand. The voxel tests call the builder directly, while the
// material test drives the global engine itself and resets it between scenes. The camera and
// particle tests take their scene from the fixture, and particle time moves only through
// simulate(), so their expected counts follow from the sum of the steps so far.
TEST(VoxelMesh, FacesBetweenTouchingCubesAreLeftOut) {
    struct Case {
        const char* name;
        std::vector<glm::ivec3> cells;
        size_t faces;
    };
    std::vector<glm::ivec3> solid;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 3; ++z) solid.push_back({x, y, z});
    const Case cases[] = {
        {"one cube", {{0, 0, 0}}, 6},
        {"two touching", {{0, 0, 0}, {1, 0, 0}}, 10},
        {"two apart", {{0, 0, 0}, {2, 0, 0}}, 12},
        {"diagonal neighbours share no face", {{0, 0, 0}, {1, 1, 0}}, 12},
        {"same cell twice", {{0, 0, 0}, {0, 0, 0}}, 6},
        {"solid 3x3x3: only the shell", solid, 54},
        {"negative cells", {{-1, -1, -1}, {-1, -1, 0}}, 10},
    };
    for (const Case& c : cases) {
        std::vector<VoxelCell> cells;
        for (auto p : c.cells) cells.push_back({p, Color{1, 0, 0, 1}});
        auto mesh = VoxelMeshBuilder::Build(cells);
        // Each face has its own 4 corners and 6 indices. Two touching cubes lose the two faces
        // between them: 12 - 2 = 10 faces, so 40 vertices and 60 indices. The solid block keeps 6
        // sides of 9 faces, 54.
        EXPECT_EQ(mesh->vertices.size(), c.faces * 4) << c.name;
        EXPECT_EQ(mesh->indices.size(), c.faces * 6) << c.name;
    }
}

TEST(VoxelMesh, PlacementColourAndWinding) {
    auto mesh = VoxelMeshBuilder::Build({{{0, 0, 0}, Color{1, 0, 0, 1}}, {{1, 0, 0}, Color{0, 0, 1, 1}}}, 0.5f);
    const Bounds b = mesh->bounds();
    // Cubes are centred on their cell times the size: at 0.5, cell 0 spans -0.25 to 0.25 and cell
    // 1 spans 0.25 to 0.75.
    EXPECT_NEAR(b.min().x, -0.25f, 1e-6);
    EXPECT_NEAR(b.max().x, 0.75f, 1e-6);
    EXPECT_NEAR(b.size.y, 0.5f, 1e-6);
    int red = 0, blue = 0;
    for (auto& v : mesh->vertices) {
        red += v.color == PackColor({1, 0, 0, 1});
        blue += v.color == PackColor({0, 0, 1, 1});
    }
    // Each cube loses the one face it shares, leaving 5 faces of 4 vertices. No vertex is shared
    // between the cubes, so the colours stay pure.
    EXPECT_EQ(red, 20);
    EXPECT_EQ(blue, 20);
    // Every triangle turns counter-clockwise seen from outside: its geometric normal agrees
    // with the vertex normal (back-face culling depends on it). Built-ins too.
    for (auto m : {mesh, Mesh::Cube(), Mesh::Sphere(), Mesh::Plane(), Mesh::Quad()}) {
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
            const auto& a = m->vertices[m->indices[i]];
            const auto& b2 = m->vertices[m->indices[i + 1]];
            const auto& c = m->vertices[m->indices[i + 2]];
            const glm::vec3 n = glm::cross(b2.position - a.position, c.position - a.position);
            // A triangle with no area has no direction, and its zero dot product would fail the
            // check below.
            if (glm::length(n) < 1e-6f) continue;  // the sphere's poles
            ASSERT_GT(glm::dot(n, a.normal + b2.normal + c.normal), 0.0f) << m->name() << " triangle " << i / 3;
        }
    }
}

TEST(MaterialFiles, NamesAndInlineMaterialsInSceneFiles) {
    auto red = std::make_shared<Material>();
    red->SetColor({1, 0, 0, 1});
    Material::Register("TestRed", red);
    std::string error;
    auto tpl = Template::Parse(R"({"objects": [
        {"name": "A", "components": [
            {"type": "MeshFilter", "mesh": "Sphere"},
            {"type": "MeshRenderer", "materials": ["TestRed", {"_BaseColor": "#00FF00", "_EmissionColor": [0.5, 0, 0],
                                                            "_BaseMap_ST": [2, 3, 0.25, 0.5]}],
             "shadowCasting": "Off", "receiveShadows": false}]}]})",
                               "test.json", error);
    ASSERT_TRUE(tpl) << error;
    // The template is parsed before this reset and instantiated after it, into the new engine's
    // scene.
    Engine::Reset();
    Scene& scene = Engine::Get().NewEmptyScene();
    ASSERT_TRUE(InstantiateAll(*tpl, scene, &error)) << error;
    auto* r = scene.Find("A")->GetComponent<MeshRenderer>();
    ASSERT_EQ(r->materials.size(), 2u);
    // Compares pointers: a material given by name is the registered object itself, not a copy.
    EXPECT_EQ(r->materials[0], red);
    EXPECT_EQ(r->materials[1]->color(), (Color{0, 1, 0, 1}));
    // Three numbers are enough for a colour; alpha then comes out as 1.
    EXPECT_EQ(r->materials[1]->GetColor("_EmissionColor"), (Color{0.5f, 0, 0, 1}));
    // In _BaseMap_ST the first two numbers are the scale and the last two the offset.
    EXPECT_EQ(r->materials[1]->GetTextureScale("_BaseMap"), glm::vec2(2, 3));
    EXPECT_EQ(r->materials[1]->GetTextureOffset("_BaseMap"), glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(r->shadowCasting, ShadowCastingMode::Off);
    EXPECT_FALSE(r->receiveShadows);
    EXPECT_EQ(r->mesh(), Mesh::Sphere().get());
    Engine::Reset();

    for (const char* bad : {R"({"objects": [{"components": [{"type": "MeshFilter", "mesh": "Teapot"}]}]})",
                            R"({"objects": [{"components": [{"type": "MeshRenderer", "materials": ["NoSuch"]}]}]})",
                            R"({"objects": [{"components": [{"type": "MeshRenderer", "materials": [{"_Bogus": "x"}]}]}]})"}) {
        error.clear();
        auto t = Template::Parse(bad, "bad.json", error);
        Scene& s = Engine::Get().NewEmptyScene();
        // A bad name may be refused by the parser or only on instantiation; either passes as long
        // as an error text is set. The && keeps a null template from being dereferenced.
        EXPECT_FALSE(t && InstantiateAll(*t, s, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        Engine::Reset();
    }
    // The registry is static, so TestRed would otherwise stay registered for later tests.
    Material::ClearRegistry();
}

class CameraTest : public test::EngineFixture {};

TEST_F(CameraTest, WorldAndScreenPointsRoundTrip) {
    Input::SetScreenSize({540, 960});
    GameObject* go = scene().CreateGameObject("Cam");
    go->SetTag("MainCamera");
    go->transform()->SetPosition({1, 5, -10});
    go->transform()->LookAt({1, 0, 0});
    // This untagged camera is added first, so main() has to go by the tag and not by the order of
    // creation.
    scene().CreateGameObject("Other")->AddComponent<Camera>();
    auto* cam = go->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    // The point looked at is the screen's centre.
    glm::vec3 s = cam->WorldToScreenPoint({1, 0, 0});
    EXPECT_NEAR(s.x, 270, 0.01);
    EXPECT_NEAR(s.y, 480, 0.01);
    // z is the distance in front of the camera: 5 down and 10 along gives the root of 25 + 100,
    // about 11.18.
    EXPECT_NEAR(s.z, std::sqrt(125.0f), 1e-3);
    // Up in the world is up on the screen (bottom-left origin); looking down +Z, +X is right.
    EXPECT_GT(cam->WorldToScreenPoint({1, 1, 0}).y, s.y);
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, 0}).x, s.x);
    EXPECT_GT(cam->WorldToScreenPoint({2, 0, 0}).x, s.x);
    for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(3, 1, 4), glm::vec3(-2, 0.5f, 8)}) {
        // The way back relies on that z, since x and y alone fix only a ray.
        const glm::vec3 back = cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p));
        EXPECT_NEAR(glm::distance(back, p), 0.0f, 1e-3f);
    }
    const Ray ray = cam->ScreenPointToRay({270, 480});
    EXPECT_NEAR(glm::distance(ray.direction, cam->transform()->forward()), 0.0f, 1e-4f);
}

class ParticleTest : public test::EngineFixture {};

TEST_F(ParticleTest, BurstsRateLifetimeAndOverLifeCurves) {
    GameObject* go = scene().CreateGameObject("Fx");
    auto* ps = go->AddComponent<ParticleSystem>();  // plays on awake with the defaults
    EXPECT_TRUE(ps->isPlaying());
    // Clears out what the default settings started, so that the counts below come from this setup
    // alone.
    ps->Stop(true);
    ps->duration = 1.0f;
    ps->looping = false;
    ps->rateOverTime = 30;
    ps->bursts = {{0.0f, 20}, {0.5f, 10}};
    // Equal ends of the range take the chance out: every particle lives exactly 0.75 s.
    ps->startLifetime = {0.75f, 0.75f};
    ps->startSpeed = {2, 2};
    ps->gravityModifier = 1;
    ps->colorOverLifetime = Gradient::FromTo({1, 1, 1, 1}, {1, 0, 0, 0});
    ps->useColorOverLifetime = true;
    ps->sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 0);
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 20);  // the burst at 0 goes out with Play
    simulate(0.25f);
    // 30 a second for 0.25 s is 7.5 particles on top of the burst; the tolerance of 1 covers the
    // half.
    EXPECT_NEAR(ps->particleCount(), 20 + 7, 1);
    const Particle& p = ps->particles().front();
    EXPECT_NEAR(p.size, ps->startSize.x * (1 - p.age / p.lifetime), 1e-4);
    EXPECT_NEAR(p.color.a, 1 - p.age / p.lifetime, 1e-4);
    EXPECT_NEAR(p.color.g, 1 - p.age / p.lifetime, 1e-4);
    simulate(0.3f);  // past 0.5: the second burst; the first burst's particles still alive
    // At 0.55 s the rate has given 16.5, and both bursts are alive.
    EXPECT_NEAR(ps->particleCount(), 20 + 16 + 10, 1);
    simulate(0.25f);  // past 0.75: the first burst is gone
    // At 0.8 s about 22 from the rate and the second burst's 10 remain; with the first burst still
    // there it would be over 50.
    EXPECT_LT(ps->particleCount(), 40);
    for (const Particle& q : ps->particles()) EXPECT_LT(q.age, q.lifetime);
    simulate(0.3f);  // the one cycle is over: no more emission
    EXPECT_FALSE(ps->isEmitting());
    // Emission ended at 1 s, but particles born just before live until about 1.75 s, and the
    // system counts as playing until they are gone.
    EXPECT_TRUE(ps->isPlaying());
    simulate(1.0f);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, GravityPullsDownAndTheCapHolds) {
    GameObject* go = scene().CreateGameObject("Fx");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->Stop(true);
    ps->maxParticles = 50;
    // Long enough that no particle dies during the simulated second; with no start speed, all the
    // motion comes from gravity.
    ps->startLifetime = {10, 10};
    ps->startSpeed = {0, 0};
    ps->gravityModifier = 1;
    ps->rateOverTime = 0;
    ps->Emit(80);
    // The cap holds for a direct Emit too: 30 of the 80 are dropped.
    EXPECT_EQ(ps->particleCount(), 50);
    simulate(1.0f);
    EXPECT_NEAR(ps->particles()[0].velocity.y, -9.81f, 0.01f);
    // Free fall for 1 s covers about 4.9 units; the looser bound leaves room for the error of
    // stepping.
    EXPECT_LT(ps->particles()[0].position.y, -4.0f);
}

}  // namespace
}  // namespace br
