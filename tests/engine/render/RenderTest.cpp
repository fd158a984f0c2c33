// Drawing through EGL into the offscreen target: the cube field's colours land where the
// cubes are, the sun's shadow darkens the ground, instancing changes the draw count and not
// the picture, indirect draws read their records from the material's buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderGroup.h"
#include "engine/render/Renderer.h"
#include "samples/CubeField.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

namespace br {
namespace {

std::filesystem::path ScreenshotDir() { return std::filesystem::path(BR_SCREENSHOT_DIR); }

struct Pixels {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // (x, y) with y from the bottom, as screen points are.
    glm::ivec3 At(glm::vec2 p) const {
        const int x = std::clamp(static_cast<int>(p.x), 0, w - 1);
        const int y = std::clamp(h - 1 - static_cast<int>(p.y), 0, h - 1);
        const uint8_t* c = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        return {c[0], c[1], c[2]};
    }
};

class HeadlessRender : public test::EngineFixture {
protected:
    void SetUp() override {
        // Proof that no display is needed.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (!GraphicsDevice::InitHeadless()) GTEST_SKIP() << "no headless OpenGL: " << GraphicsDevice::LastError();
        EngineFixture::SetUp();
        Renderer::Get().SetOffscreenTarget(540, 960);
    }
    Pixels Read() {
        Pixels p;
        EXPECT_TRUE(Renderer::Get().ReadPixels(p.rgba, p.w, p.h));
        return p;
    }
};

// The colour is recognisably the material's: same dominant channels, lit not black.
void ExpectHue(const glm::ivec3& got, const Color& want, const std::string& where) {
    const glm::vec3 w(want.r, want.g, want.b), g(got);
    const float gMax = std::max({g.x, g.y, g.z});
    ASSERT_GT(gMax, 60.0f) << where;
    const glm::vec3 gn = g / gMax, wn = w / std::max({w.x, w.y, w.z});
    EXPECT_LT(glm::length(gn - wn), 0.25f) << where << ": got " << got.x << "," << got.y << "," << got.z
                                            << " want about " << wn.x << "," << wn.y << "," << wn.z;
}

TEST_F(HeadlessRender, CubeFieldLandsWhereTheCubesAreInFewDraws) {
    samples::CubeFieldOptions opt;  // 30 x 100 = 3000 cubes
    auto field = samples::BuildCubeField(scene(), opt);
    step();
    ASSERT_TRUE(Renderer::Get().SaveScreenshot((ScreenshotDir() / "cube_field.png").string()));
    EXPECT_TRUE(std::filesystem::exists(ScreenshotDir() / "cube_field.png"));

    const Pixels px = Read();
    ASSERT_EQ(px.w, 540);
    ASSERT_EQ(px.h, 960);
    Camera* cam = Camera::main();
    ASSERT_EQ(cam, field.stage.camera);
    // The top-face centres of cubes across the field, near and far, each in its palette colour.
    const auto palette = samples::CubePalette();
    int checked = 0;
    for (int r : {1, 25, 50, 75, 98})
        for (int c : {1, 8, 15, 22, 28}) {
            glm::vec3 top = field.CellPosition(c, r) + glm::vec3(0, opt.cubeSize * 0.5f, 0);
            glm::vec3 s = cam->WorldToScreenPoint(top);
            ASSERT_GT(s.z, 0.0f);
            ASSERT_TRUE(s.x >= 0 && s.y >= 0 && s.x < px.w && s.y < px.h) << c << "," << r << " off screen";
            const Color want = palette[static_cast<size_t>(samples::CubeField::ColorIndex(c, r, 6))];
            ExpectHue(px.At(s), want, "cube " + std::to_string(c) + "," + std::to_string(r));
            ++checked;
        }
    EXPECT_EQ(checked, 25);

    // The sky at the top of the picture is the camera's clear colour.
    const glm::ivec3 sky = px.At({270, 955});
    EXPECT_NEAR(sky.x, 135, 2);
    EXPECT_NEAR(sky.y, 199, 2);
    EXPECT_NEAR(sky.z, 242, 2);

    // Six cube colours and the ground: seven draws for 3001 renderers.
    const RenderStats& st = Renderer::Get().stats();
    EXPECT_EQ(st.drawCalls, 7);
    EXPECT_EQ(st.instances, 3000 + 1);
    EXPECT_EQ(st.shadowDrawCalls, 6);  // the ground casts none
}

TEST_F(HeadlessRender, TheSunsShadowFallsDownSunOfACaster) {
    auto stage = samples::BuildStage(scene(), 40.0f, {0, 14, -14}, {0, 0, 0});
    GameObject* tower = scene().CreateGameObject("Tower");
    tower->transform()->SetPosition({0, 2, 0});
    tower->transform()->SetLocalScale({1, 4, 1});
    tower->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
    auto* tr = tower->AddComponent<MeshRenderer>();
    const glm::vec3 toSun = -stage.light->transform()->forward();
    const glm::vec2 away = -glm::normalize(glm::vec2(toSun.x, toSun.z));
    // Ground beyond the tower, seen from the sun, and the mirror point on the sun's side.
    const glm::vec3 shade(away.x * 2.5f, 0, away.y * 2.5f), sunny(-away.x * 2.5f, 0, -away.y * 2.5f);
    auto brightness = [&](glm::vec3 p) {
        const glm::ivec3 c = Read().At(stage.camera->WorldToScreenPoint(p));
        return c.x + c.y + c.z;
    };
    step();
    EXPECT_TRUE(Renderer::Get().SaveScreenshot((ScreenshotDir() / "shadow.png").string()));
    const int dark = brightness(shade), lit = brightness(sunny);
    EXPECT_LT(dark, lit * 3 / 4) << "shadow " << dark << " lit " << lit;
    // Casting switched off: no shadow there; soft shadows have a penumbra, hard ones do not.
    tr->shadowCasting = ShadowCastingMode::Off;
    step();
    EXPECT_NEAR(brightness(shade), lit, 6);
    tr->shadowCasting = ShadowCastingMode::On;
    stage.light->shadows = LightShadows::None;
    step();
    EXPECT_NEAR(brightness(shade), lit, 6);
}

// The shadow pass draws welded positions with each submesh's base vertex folded in: a submesh
// whose vertices sit behind another's must still cast its own shadow, not the other's.
TEST_F(HeadlessRender, SubmeshesWithABaseVertexCastTheirOwnShadows) {
    auto stage = samples::BuildStage(scene(), 40.0f, {0, 16, -16}, {0, 0, 0});
    auto mesh = std::make_shared<Mesh>("Stack");
    const auto& cube = *Mesh::Cube();
    for (float y : {0.5f, 1.5f})
        for (Mesh::Vertex v : cube.vertices) {
            v.position.y += y;
            mesh->vertices.push_back(v);
        }
    mesh->indices = cube.indices;
    const uint32_t n = static_cast<uint32_t>(cube.indices.size());
    mesh->submeshes = {{0, n, 0}, {0, n, static_cast<int32_t>(cube.vertices.size())}};  // same indices, upper cube
    GameObject* stack = scene().CreateGameObject("Stack");
    stack->transform()->SetLocalScale({1, 3, 1});  // cubes from 0 to 3 and from 3 to 6
    stack->AddComponent<MeshFilter>()->mesh = mesh;
    stack->AddComponent<MeshRenderer>();
    const glm::vec3 toSun = -stage.light->transform()->forward();
    const glm::vec2 away = -glm::normalize(glm::vec2(toSun.x, toSun.z));
    // On the ground 4 units down-sun only the upper cube's shadow falls (the lower one's ends
    // about 3 units out); the mirror point is in the sun.
    const float reach = 4.0f;
    const glm::vec3 shade(away.x * reach, 0, away.y * reach), sunny(-away.x * reach, 0, -away.y * reach);
    step();
    const Pixels px = Read();
    auto brightness = [&](glm::vec3 p) {
        const glm::ivec3 c = px.At(stage.camera->WorldToScreenPoint(p));
        return c.x + c.y + c.z;
    };
    EXPECT_LT(brightness(shade), brightness(sunny) * 3 / 4)
        << "shade " << brightness(shade) << " sunny " << brightness(sunny);
}

TEST_F(HeadlessRender, OneDrawPerRendererGivesTheSamePicture) {
    samples::CubeFieldOptions opt;
    opt.columns = 20;
    opt.rows = 20;
    samples::BuildCubeField(scene(), opt);
    step();
    const Pixels instanced = Read();
    EXPECT_EQ(Renderer::Get().stats().drawCalls, 7);
    Renderer::Get().autoInstancing = false;
    step();
    const Pixels single = Read();
    EXPECT_EQ(Renderer::Get().stats().drawCalls, 401);
    EXPECT_TRUE(instanced.rgba == single.rgba);
}

// Instanced cubes are drawn many per instance: batches of any size around a group's give the
// picture of one draw each, for blended cubes too (a cube drawn twice would blend twice), with
// one draw per batch; so do the same cubes as records of indirect draws that start past the
// first record.
TEST_F(HeadlessRender, CubesManyPerInstanceGiveThePictureOfOneDrawEach) {
    samples::BuildStage(scene(), 40.0f, {0, 12, -12}, {0, 0, 0});
    auto opaque = std::make_shared<Material>("Opaque");
    opaque->SetColor({0.9f, 0.4f, 0.1f, 1});
    auto glass = std::make_shared<Material>("Glass");
    glass->SetColor({0.2f, 0.5f, 1, 0.5f});
    glass->transparent = true;
    const int g = Renderer::kCubesPerInstance;
    for (int count : {1, g - 1, g, g + 1, 2 * g + 5}) {
        SCOPED_TRACE(count);
        std::vector<GameObject*> cubes;
        // Records for the indirect draws; the first two are cubes in plain sight that must not show.
        std::vector<InstanceRecord> records[2];
        for (auto& r : records) {
            r.resize(2);
            r[0].matrix = glm::translate(glm::mat4(1.0f), {0, 2.5f, 0});
            r[1].matrix = glm::translate(glm::mat4(1.0f), {1.5f, 2.5f, -1.5f});
        }
        for (int i = 0; i < count; ++i)
            for (const auto& mat : {opaque, glass}) {
                GameObject* go = scene().CreateGameObject("Cube");
                const float lift = mat == glass ? 1.2f : 0.25f;
                go->transform()->SetPosition({(i % 12 - 5.5f) * 0.7f, lift, (i / 12 - 5.5f) * 0.7f});
                go->transform()->SetRotation(glm::angleAxis(0.3f * static_cast<float>(i), glm::vec3(0, 1, 0)));
                go->transform()->SetLocalScale(glm::vec3(0.5f));
                go->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
                go->AddComponent<MeshRenderer>()->materials = {mat};
                cubes.push_back(go);
                InstanceRecord& r = records[mat == glass].emplace_back();
                r.matrix = go->transform()->localToWorldMatrix();
                r.matrixInverse = glm::inverse(r.matrix);
                r.color = mat->color().ToVec4();
            }
        Renderer::Get().autoInstancing = true;
        step();
        const Pixels grouped = Read();
        EXPECT_EQ(Renderer::Get().stats().drawCalls, 3);  // the ground and two batches
        EXPECT_EQ(Renderer::Get().stats().shadowDrawCalls, 1);  // blended cubes cast none
        Renderer::Get().autoInstancing = false;
        step();
        const Pixels single = Read();
        EXPECT_EQ(Renderer::Get().stats().drawCalls, 1 + 2 * count);
        auto differ = [](const Pixels& a, const Pixels& b) {
            size_t off = 0;
            for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) off += a.rgba[i] != b.rgba[i];
            return off;
        };
        EXPECT_EQ(differ(grouped, single), 0u);

        for (GameObject* go : cubes) go->GetComponent<MeshRenderer>()->SetEnabled(false);
        auto cube = Mesh::Cube();
        auto args = std::make_shared<GpuBuffer>(GpuBuffer::Kind::IndirectArguments, 5, 4);
        args->SetData(std::vector<uint32_t>{static_cast<uint32_t>(cube->indices.size()), static_cast<uint32_t>(count), 0, 0, 2});
        std::shared_ptr<Material> batch[2];
        for (int m = 0; m < 2; ++m) {
            batch[m] = std::make_shared<Material>("Batch");
            batch[m]->transparent = m == 1;
            auto buffer = std::make_shared<GpuBuffer>(GpuBuffer::Kind::Structured, static_cast<int>(records[m].size()), 144);
            buffer->SetData(records[m]);
            batch[m]->SetBuffer("_PerInstanceItemData", buffer);
            // Blended cubes cast no shadow, as their renderers' batches do not.
            Renderer::Get().DrawMeshInstancedIndirect(cube, 0, batch[m], args, m == 1 ? ShadowCastingMode::Off : ShadowCastingMode::On);
        }
        step();
        EXPECT_EQ(Renderer::Get().stats().drawCalls, 3);
        EXPECT_EQ(differ(Read(), single), 0u);
        for (GameObject* go : cubes) scene().DestroyImmediate(go);
    }
}

// Cubes drawn from their welded corners, only the faces toward the eye and the sun, each face's
// normal found per pixel, look as they do from the 24 vertices with their normals: the same
// light, shade and shadows, for turned, scaled and sheared cubes alike.
TEST_F(HeadlessRender, WeldedCubesLookAsCubesWithTheirNormals) {
    auto field = samples::BuildCubeField(scene(), {.columns = 12, .rows = 12, .layers = 2});
    for (size_t i = 0; i < field.cubes.size(); i += 3)
        field.cubes[i]->transform()->SetRotation(glm::angleAxis(0.4f + 0.1f * static_cast<float>(i % 7), glm::normalize(glm::vec3(1, 2, 0.5f))));
    // Turned cubes under a stretched parent: their matrices are sheared.
    GameObject* stretched = scene().CreateGameObject("Stretched");
    const glm::vec3 stretch(3.0f, 0.4f, 1.2f);
    stretched->transform()->SetLocalScale(stretch);
    for (int i = 0; i < 24; ++i) {
        GameObject* go = scene().CreateGameObject("Sheared", stretched->transform());
        go->transform()->SetLocalPosition((field.CellPosition(i % 12, 2 + 4 * (i / 12)) + glm::vec3(0, 1.0f, 0)) / stretch);
        go->transform()->SetLocalRotation(glm::angleAxis(0.5f + 0.25f * static_cast<float>(i), glm::normalize(glm::vec3(1, 1 + i % 3, 0.2f))));
        go->transform()->SetLocalScale(glm::vec3(0.15f));
        go->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
        go->AddComponent<MeshRenderer>()->materials = {field.palette[static_cast<size_t>(i) % field.palette.size()]};
    }
    std::shared_ptr<Mesh> cube = Mesh::Cube();
    ASSERT_TRUE(cube->plainFlat);
    step();
    const Pixels welded = Read();
    cube->plainFlat = false;
    step();
    const Pixels normals = Read();
    cube->plainFlat = true;
    ASSERT_EQ(welded.rgba.size(), normals.rgba.size());
    size_t off = 0, lit = 0;
    for (size_t i = 0; i < welded.rgba.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(welded.rgba[i + c]) - int(normals.rgba[i + c])));
        off += d > 6;
        lit += normals.rgba[i] + normals.rgba[i + 1] + normals.rgba[i + 2] > 0;
    }
    EXPECT_GT(lit, welded.rgba.size() / 8) << "something was drawn";
    EXPECT_LT(off, welded.rgba.size() / 4 / 2000) << off << " pixels differ";
}

// A cube carried by its parent past the eye turns other faces toward it: what is drawn is
// worked out from where the cube is now, not where it was last frame.
TEST_F(HeadlessRender, ACubeMovedByItsParentIsDrawnAsIfItHadAlwaysBeenThere) {
    auto stage = samples::BuildStage(scene(), 20.0f, {0, 3, -8});
    stage.camera->transform()->LookAt({0, 0.5f, 0});
    auto cubeAt = [&](Transform* parent, glm::vec3 local) {
        GameObject* go = scene().CreateGameObject("Cube", parent);
        go->transform()->SetLocalPosition(local);
        go->transform()->SetLocalRotation(glm::angleAxis(0.1f, glm::vec3(0, 1, 0)));
        go->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
        go->AddComponent<MeshRenderer>();
        return go;
    };
    GameObject* carrier = scene().CreateGameObject("Carrier");
    GameObject* cube = cubeAt(carrier->transform(), {-1.5f, 0.5f, 0});
    step();
    const Pixels before = Read();
    carrier->transform()->SetPosition({3, 0, 0});
    step();
    const Pixels moved = Read();
    ASSERT_FALSE(moved.rgba == before.rgba) << "the cube is in sight";
    scene().DestroyImmediate(cube);
    cubeAt(nullptr, {1.5f, 0.5f, 0});
    step();
    const Pixels fresh = Read();
    ASSERT_EQ(moved.rgba.size(), fresh.rgba.size());
    size_t off = 0;
    for (size_t i = 0; i < moved.rgba.size(); ++i) off += moved.rgba[i] != fresh.rgba[i];
    EXPECT_EQ(off, 0u);
}

// A render group's members keep records relative to the group's node: they look as they do
// ungrouped however the node turns, a member placed anew within the group moves in the picture,
// and members inside the opaque sphere, or wholly behind it from the eye or the sun, are left
// out without changing the picture where that sphere really is opaque.
TEST_F(HeadlessRender, AGroupLooksAsItsMembersUngroupedAndHidesWhatItsOpaqueSphereCovers) {
    auto stage = samples::BuildStage(scene(), 20.0f, {0, 4, -6});
    stage.camera->transform()->LookAt({0, 1, 0});
    GameObject* ball = scene().CreateGameObject("Ball");
    ball->transform()->SetPosition({0, 1.2f, 0});
    GameObject* hull = scene().CreateGameObject("Hull", ball->transform());
    auto red = std::make_shared<Material>("Red");
    red->SetColor({0.9f, 0.2f, 0.1f, 1});
    auto green = std::make_shared<Material>("Green");
    green->SetColor({0.2f, 0.8f, 0.3f, 1});
    // Shell cubes on direction nodes (a chain of nodes to the group), open toward the eye, inner
    // cubes, and spheres (drawn from their vertices and normals).
    std::vector<GameObject*> inner;
    const int n = 300;
    for (int i = 0; i < n; ++i) {
        const float y = 1.0f - (i + 0.5f) * 2.0f / n, r = std::sqrt(1.0f - y * y), a = 2.39996f * i;
        const glm::vec3 dir(std::cos(a) * r, y, std::sin(a) * r);
        if (i % 10 == 0) {
            GameObject* in = scene().CreateGameObject("Inner", hull->transform());
            in->transform()->SetLocalPosition(dir * 0.4f);
            in->transform()->SetLocalScale(glm::vec3(0.25f));
            in->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
            in->AddComponent<MeshRenderer>()->materials = {green};
            inner.push_back(in);
        }
        if (dir.z < -0.3f) continue;
        GameObject* d = scene().CreateGameObject("Direction", hull->transform());
        d->transform()->SetLocalRotation(glm::angleAxis(0.3f * i, glm::vec3(0, 1, 0)));
        GameObject* c = scene().CreateGameObject("Cube", d->transform());
        c->transform()->SetPosition(ball->transform()->position() + dir);
        c->transform()->SetLocalScale(glm::vec3(i % 7 == 0 ? 0.2f : 0.3f));
        c->AddComponent<MeshFilter>()->mesh = i % 25 == 0 ? Mesh::Sphere() : Mesh::Cube();
        c->AddComponent<MeshRenderer>()->materials = {i % 2 ? red : green};
    }
    auto differing = [](const Pixels& a, const Pixels& b) {
        size_t off = 0;
        for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 6) {
                    ++off;
                    break;
                }
        return off;
    };
    const size_t few = 540 * 960 / 2000;  // edge pixels that rounding may tip
    auto* group = hull->AddComponent<RenderGroup>();
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        ball->transform()->SetRotation(glm::angleAxis(0.7f * turn, glm::normalize(glm::vec3(1, 0.3f, 0.2f))));
        if (turn == 2) inner[3]->transform()->SetLocalPosition({0, -1.5f, -0.2f});  // out under the ball
        group->SetEnabled(true);
        step();
        const Pixels grouped = Read();
        group->SetEnabled(false);
        step();
        const Pixels plain = Read();
        EXPECT_LE(differing(grouped, plain), few);
        if (turn > 0) continue;
        // Nothing covers the inner cubes yet: hiding them shows.
        group->SetEnabled(true);
        group->opaqueRadius = 0.7f;
        step();
        EXPECT_GT(differing(Read(), plain), few) << "the inner cubes are hidden";
        group->opaqueRadius = 0.0f;
    }
    // An opaque sphere of that radius in the group's middle: hiding what it covers changes nothing.
    GameObject* core = scene().CreateGameObject("Core", ball->transform());
    core->transform()->SetLocalScale(glm::vec3(1.4f));
    core->AddComponent<MeshFilter>()->mesh = Mesh::Sphere();
    core->AddComponent<MeshRenderer>();
    group->SetEnabled(true);
    step();
    const Pixels all = Read();
    const int64_t sentAll = Renderer::Get().stats().instances;
    group->opaqueRadius = 0.7f;
    step();
    EXPECT_LE(differing(Read(), all), few);
    // The cubes wholly inside the sphere are not sent at all; the one moved out from under it is.
    EXPECT_EQ(Renderer::Get().stats().instances, sentAll - static_cast<int64_t>(inner.size() - 1));
}

TEST_F(HeadlessRender, AGroupsCubesHiddenBehindOthersAreNotSentAndThePictureStaysTheSame) {
    auto stage = samples::BuildStage(scene(), 20.0f, {0, 4, -6});
    stage.camera->transform()->LookAt({0, 1, 0});
    GameObject* ball = scene().CreateGameObject("Ball");
    ball->transform()->SetPosition({0, 1.2f, 0});
    auto* group = ball->AddComponent<RenderGroup>();
    auto red = std::make_shared<Material>("Red"), green = std::make_shared<Material>("Green");
    red->SetColor({0.9f, 0.2f, 0.1f, 1});
    green->SetColor({0.2f, 0.8f, 0.3f, 1});
    // Three shells of turned cubes, each far denser than needed to close it; a few cast.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), axis(-1.0f, 1.0f);
    const int n = 600;
    for (int shell = 0; shell < 3; ++shell)
        for (int i = 0; i < n; ++i) {
            const float y = 1.0f - (i + 0.5f) * 2.0f / n, r = std::sqrt(1.0f - y * y), a = 2.39996f * i + shell;
            GameObject* c = scene().CreateGameObject("Cube", ball->transform());
            c->transform()->SetLocalPosition((1.0f - 0.12f * shell) * glm::vec3(std::cos(a) * r, y, std::sin(a) * r));
            c->transform()->SetLocalRotation(
                glm::angleAxis(angle(rng), glm::normalize(glm::vec3(axis(rng), axis(rng), axis(rng)) + glm::vec3(0, 0, 1e-3f))));
            c->transform()->SetLocalScale(glm::vec3(0.3f));
            c->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
            auto* mr = c->AddComponent<MeshRenderer>();
            mr->materials = {i % 2 ? red : green};
            mr->shadowCasting = i % 50 == 0 ? ShadowCastingMode::On : ShadowCastingMode::Off;
        }
    (void)group;
    Renderer& renderer = Renderer::Get();
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        ball->transform()->SetRotation(glm::angleAxis(0.9f * turn, glm::normalize(glm::vec3(0.2f, 1, 0.4f))));
        renderer.hideOccludedInGroups = 0;
        step();
        const Pixels all = Read();
        const int64_t sentAll = renderer.stats().instances;
        EXPECT_EQ(renderer.stats().occluded, 0);
        renderer.hideOccludedInGroups = 1;
        step();
        const int64_t occluded = renderer.stats().occluded;
        EXPECT_GT(occluded, n) << "most of the inner shells and a part of the outer one";
        EXPECT_EQ(renderer.stats().instances, sentAll - occluded);
        const Pixels some = Read();
        size_t differ = 0;
        for (size_t i = 0; i < all.rgba.size() && i < some.rgba.size(); ++i) differ += all.rgba[i] != some.rgba[i];
        EXPECT_EQ(differ, 0u);
    }
    renderer.hideOccludedInGroups = 0;
}

TEST_F(HeadlessRender, DisabledRenderersAndInactiveObjectsAreNotDrawn) {
    auto field = samples::BuildCubeField(scene(), {.columns = 4, .rows = 4});
    field.cubes[0]->SetActive(false);
    field.cubes[1]->GetComponent<MeshRenderer>()->SetEnabled(false);
    step();
    EXPECT_EQ(Renderer::Get().stats().instances, 16 - 2 + 1);
}

// A cube shut in by the cubes across its faces and edges is not sent, and the picture (shadows
// too) is the one with every cube sent. One changed neighbour keeps it: missing, turned, moved
// by a hair, resized, see-through, or not casting where it casts; a missing corner does not.
TEST_F(HeadlessRender, ShutInCubesAreNotSentAndThePictureStaysTheSame) {
    samples::BuildStage(scene(), 40.0f, {2, 6, -6}, {0, 0.75f, 0});
    auto red = std::make_shared<Material>("Red"), blue = std::make_shared<Material>("Blue");
    red->SetColor({0.9f, 0.2f, 0.1f, 1});
    blue->SetColor({0.1f, 0.3f, 0.9f, 1});
    auto glass = std::make_shared<Material>("Glass");
    glass->SetColor({0.2f, 0.5f, 1, 0.5f});
    glass->transparent = true;
    const glm::quat turn = glm::angleAxis(0.4f, glm::vec3(0, 1, 0));
    const float edge = 0.5f;
    struct Case {
        const char* name;
        glm::ivec3 cell{0};  // the neighbour changed (relative to the middle cube)
        int change = 0;      // 0 none, 1 gone, 2 turned, 3 moved, 4 resized, 5 glass, 6 casts none
        int leftOut = 1;
    };
    const Case cases[] = {
        {"whole block"},
        {"a corner gone", {1, 1, 1}, 1, 1},
        {"a face neighbour gone", {0, 1, 0}, 1, 0},
        {"an edge neighbour gone", {1, 0, -1}, 1, 0},
        {"a face neighbour turned by a degree", {-1, 0, 0}, 2, 0},
        {"a face neighbour moved by a hundredth of an edge", {0, 0, 1}, 3, 0},
        {"a face neighbour a hundredth smaller", {0, -1, 0}, 4, 0},
        {"a face neighbour see-through", {1, 0, 0}, 5, 0},
        {"a face neighbour casting no shadow", {0, 0, -1}, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GameObject*> cubes;
        for (int x = -1; x <= 1; ++x)
            for (int y = -1; y <= 1; ++y)
                for (int z = -1; z <= 1; ++z) {
                    const glm::ivec3 cell(x, y, z);
                    if (c.change == 1 && cell == c.cell) continue;
                    GameObject* go = scene().CreateGameObject("Cube");
                    glm::vec3 local = glm::vec3(cell) * edge;
                    glm::quat rotation = turn;
                    float size = edge;
                    const bool changed = cell == c.cell;
                    if (changed && c.change == 2) rotation = turn * glm::angleAxis(glm::radians(1.0f), glm::vec3(1, 0, 0));
                    if (changed && c.change == 3) local.z += 0.01f * edge;
                    if (changed && c.change == 4) size *= 0.99f;
                    go->transform()->SetPosition(glm::vec3(0.3f, 0.75f, -0.2f) + turn * local);
                    go->transform()->SetRotation(rotation);
                    go->transform()->SetLocalScale(glm::vec3(size));
                    go->AddComponent<MeshFilter>()->mesh = Mesh::Cube();
                    auto* r = go->AddComponent<MeshRenderer>();
                    r->materials = {changed && c.change == 5 ? glass : (x + y + z) & 1 ? red : blue};
                    if (changed && c.change == 6) r->shadowCasting = ShadowCastingMode::Off;
                    cubes.push_back(go);
                }
        Renderer& renderer = Renderer::Get();
        renderer.leaveOutEnclosedCubes = 0;
        step();
        const Pixels all = Read();
        const int64_t sentAll = renderer.stats().instances;
        EXPECT_EQ(renderer.stats().enclosed, 0);
        renderer.leaveOutEnclosedCubes = 1;
        step();
        EXPECT_EQ(renderer.stats().enclosed, c.leftOut);
        EXPECT_EQ(renderer.stats().instances, sentAll - c.leftOut);
        size_t differ = 0;
        const Pixels some = Read();
        for (size_t i = 0; i < all.rgba.size() && i < some.rgba.size(); ++i) differ += all.rgba[i] != some.rgba[i];
        EXPECT_EQ(differ, 0u);
        for (GameObject* go : cubes) scene().DestroyImmediate(go);
    }
}

TEST_F(HeadlessRender, IndirectDrawReadsRecordsFromTheMaterialBuffer) {
    auto stage = samples::BuildStage(scene(), 20.0f, {0, 6, -8});
    // Two cubes, one red and one blue, left and right of the origin, drawn by one indirect draw
    // from a record buffer, exactly as a batch renderer would set it up.
    std::vector<InstanceRecord> recs(2);
    const glm::vec3 pos[2] = {{-1.5f, 0.5f, 0}, {1.5f, 0.5f, 0}};
    const glm::vec4 col[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 2; ++i) {
        recs[i].matrix = glm::translate(glm::mat4(1.0f), pos[i]);
        recs[i].matrixInverse = glm::inverse(recs[i].matrix);
        recs[i].color = col[i];
    }
    auto records = std::make_shared<GpuBuffer>(GpuBuffer::Kind::Structured, 2, 144);
    records->SetData(recs);
    auto mat = std::make_shared<Material>("Batch");
    mat->SetColor({1, 1, 1, 1});
    mat->SetBuffer("_PerInstanceItemData", records);
    auto cube = Mesh::Cube();
    auto args = std::make_shared<GpuBuffer>(GpuBuffer::Kind::IndirectArguments, 5, 4);
    args->SetData(std::vector<uint32_t>{static_cast<uint32_t>(cube->indices.size()), 2, 0, 0, 0});

    Renderer::Get().DrawMeshInstancedIndirect(cube, 0, mat, args);
    step();
    Pixels px = Read();
    EXPECT_EQ(Renderer::Get().stats().drawCalls, 2);  // ground + the batch
    ExpectHue(px.At(stage.camera->WorldToScreenPoint({-1.5f, 1.0f, 0})), {1, 0, 0}, "red record");
    ExpectHue(px.At(stage.camera->WorldToScreenPoint({1.5f, 1.0f, 0})), {0, 0, 1}, "blue record");

    // Queued for one frame only; a released buffer is never drawn from.
    step();
    EXPECT_EQ(Renderer::Get().stats().drawCalls, 1);
    records->Release();
    Renderer::Get().DrawMeshInstancedIndirect(cube, 0, mat, args);
    step();
    EXPECT_EQ(Renderer::Get().stats().drawCalls, 1);
}

TEST_F(HeadlessRender, TexturedEmissiveAndVoxelMeshes) {
    auto stage = samples::BuildStage(scene(), 20.0f, {0, 6, -8});
    stage.light->shadows = LightShadows::None;
    // A 2 x 1 PNG, green left, magenta right, stretched over a plane with offset and scale.
    const std::filesystem::path png = ScreenshotDir() / "two_texels.png";
    std::filesystem::create_directories(ScreenshotDir());
    const uint8_t texels[8] = {0, 255, 0, 255, 255, 0, 255, 255};
    ASSERT_TRUE(WritePng(png.string(), 2, 1, texels));
    auto tex = Texture::LoadFile(png);
    ASSERT_TRUE(tex);
    tex->filter = false;
    auto mat = std::make_shared<Material>("Tex");
    mat->SetColor({1, 1, 1, 1});
    mat->SetTexture("_BaseMap", tex);
    stage.ground->materials = {mat};
    step();
    Pixels px = Read();
    // The plane's +X half shows uv.x > 0.5 (magenta), its -X half green.
    ExpectHue(px.At(stage.camera->WorldToScreenPoint({2, 0, 0})), {1, 0, 1}, "right texel");
    ExpectHue(px.At(stage.camera->WorldToScreenPoint({-2, 0, 0})), {0, 1, 0}, "left texel");
    mat->SetTextureOffset("_BaseMap", {0.5f, 0});
    step();
    px = Read();
    ExpectHue(px.At(stage.camera->WorldToScreenPoint({-2, 0, 0})), {1, 0, 1}, "offset moves the texels");

    // A voxel object drawn as its merged mesh, with an emission that lifts it.
    GameObject* vox = scene().CreateGameObject("Voxels");
    std::vector<VoxelCell> cells;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) cells.push_back({{x - 1, y, 0}, Color{1.0f, 0.9f, 0.1f}});
    vox->transform()->SetPosition({0, 0.5f, -3});
    vox->AddComponent<MeshFilter>()->mesh = VoxelMeshBuilder::Build(cells);
    auto plain = std::make_shared<Material>("Plain");
    plain->SetColor({1, 1, 1, 1});
    vox->AddComponent<MeshRenderer>()->materials = {plain};
    step();
    px = Read();
    const glm::vec2 front = stage.camera->WorldToScreenPoint({0, 1.5f, -3.5f});
    ExpectHue(px.At(front), {1, 0.9f, 0.1f}, "voxel face");
    const int before = px.At(front).z;
    plain->SetColor("_EmissionColor", {0, 0, 0.5f});
    step();
    px = Read();
    EXPECT_GT(px.At(front).z, before + 100);
}

TEST_F(HeadlessRender, ParticlesDrawAsQuadsFacingTheCamera) {
    auto stage = samples::BuildStage(scene(), 20.0f, {0, 3, -8});
    stage.camera->transform()->LookAt({0, 2, 0});
    GameObject* fx = scene().CreateGameObject("Fx");
    fx->transform()->SetPosition({0, 2, 0});
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->Stop(true);  // it played on awake with the defaults
    ps->rateOverTime = 0;
    ps->looping = false;
    ps->startSpeed = {0, 0};
    ps->startSize = {1.5f, 1.5f};
    ps->startLifetime = {5, 5};
    ps->shape = ParticleShape::Point;
    ps->startColor = {1, 0, 0, 1};
    ps->bursts = {{0.0f, 1}};
    ps->Play();
    step();
    Pixels px = Read();
    ExpectHue(px.At(stage.camera->WorldToScreenPoint({0, 2, 0})), {1, 0, 0}, "particle");
    ps->renderMode = ParticleRenderMode::Cube;
    step();
    px = Read();
    ExpectHue(px.At(stage.camera->WorldToScreenPoint({0, 2, 0})), {1, 0, 0}, "particle cube");
}

TEST_F(HeadlessRender, WithoutGLFramesRunUndrawnAndSaySoOnce) {
    GraphicsDevice::ReleaseHeadless();
    test::LogCapture log(LogLevel::Warning);
    const std::vector<std::string>& warnings = log.lines;
    samples::BuildCubeField(scene(), {.columns = 3, .rows = 3});
    step(3);
    EXPECT_FALSE(Renderer::Get().SaveScreenshot((ScreenshotDir() / "never.png").string()));
    log.Stop();
    EXPECT_TRUE(GraphicsDevice::InitHeadless());
    ASSERT_EQ(warnings.size(), 2u);  // the renderer once, the refused screenshot once
    EXPECT_NE(warnings[0].find("without drawing"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(ScreenshotDir() / "never.png"));
}

}  // namespace
}  // namespace br
