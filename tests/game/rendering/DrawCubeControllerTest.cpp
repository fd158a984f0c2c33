// The cube batch: record bytes and colour conversion, registration and re-registration, empty
// and repeated rebuilds, the two-frame hand-over, release on disable, and the scene entry.
#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/collection/CollectableParent.h"
#include "game/rendering/DrawCubeController.h"
#include "support/GameFixture.h"

namespace {

using br::Ref;

// A collectable object as level loading leaves it: a merged mesh, a cube group of `n` cubes.
struct TestObject {
    CollectableParent* parent = nullptr;
    // Renderer of the merged mesh, which stands in for the separate cubes while the object is
    // intact or the batch draws them.
    br::MeshRenderer* total = nullptr;

    // The transform under which the controller keeps the object's registration.
    br::Transform* node() const { return parent->transform(); }
    // True for an empty list, as is showsNoCube(). For an object without cubes only the merged
    // mesh tells the states apart, which is why the empty rebuild test looks at `total` directly.
    bool showsCubes() const {
        for (auto& c : parent->collectables)
            if (!c->renderer()->enabled()) return false;
        return true;
    }
    bool showsNoCube() const {
        for (auto& c : parent->collectables)
            if (c->renderer()->enabled()) return false;
        return true;
    }
    // The batch's hand-over state: cubes off, merged mesh on ("false"), or the reverse ("true").
    bool handedOver() const { return showsNoCube() && total->enabled(); }
    // The state EnableMeshRenderer(true) leaves, which is the exact reverse of handedOver().
    bool showsOwnCubes() const { return showsCubes() && !total->enabled(); }
    // A state neither EnableMeshRenderer(true) nor (false) leaves: proves neither ran.
    void MarkUntouched() {
        // Cubes and merged mesh are both switched on. Either call of EnableMeshRenderer would turn
        // one of them off, so untouched() fails after any such call.
        total->SetEnabled(true);
        for (auto& c : parent->collectables) c->renderer()->SetEnabled(true);
    }
    bool untouched() const { return showsCubes() && total->enabled(); }
};

// Supplies a controller with a cube mesh and a new material, and objects to register with it.
// Nothing is registered at the start, so a test decides itself when the first rebuild happens.
class DrawCubes : public br::test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        br::Log::SetQuiet(true);
        // Placed in the scene by hand, before anything asks for Instance(), which would otherwise
        // make a bare controller without mesh or material.
        auto* go = scene().CreateGameObject("DrawCubeController");
        dc = go->AddComponent<DrawCubeController>();
        dc->cubeMesh = br::Mesh::Cube();
        dc->cubeMaterial = std::make_shared<br::Material>("Cubes");
    }
    void TearDown() override {
        GameFixture::TearDown();
        // The quiet flag is static and would silence the log of later tests too.
        br::Log::SetQuiet(false);
    }

    // Builds the hierarchy only. Step once before registering the object, so that Start has run
    // and put it into its intact state.
    TestObject MakeObject(const std::string& name, int n, glm::vec3 at = {0, 0, 0}) {
        TestObject o;
        auto* root = scene().CreateGameObject(name);
        root->transform()->SetPosition(at);
        o.parent = root->AddComponent<CollectableParent>();
        auto* total = scene().CreateGameObject("TotalMesh", root->transform());
        total->AddComponent<br::MeshFilter>()->mesh = br::Mesh::Cube();
        o.total = total->AddComponent<br::MeshRenderer>();
        auto* group = scene().CreateGameObject("Cubes", root->transform());
        for (int i = 0; i < n; ++i) {
            auto* cube = scene().CreateGameObject("Cube", group->transform());
            // Cubes stand 0.15 apart, the edge length at which the batch draws them, and are
            // raised by half of it.
            cube->transform()->SetLocalPosition({i * 0.15f, 0.075f, 0});
            cube->AddComponent<br::MeshFilter>()->mesh = br::Mesh::Cube();
            cube->AddComponent<br::MeshRenderer>();
            // Channels run from 0 to 255, not 0 to 1. Green differs from cube to cube.
            cube->AddComponent<Collectable>()->color = {255.0f, 10.0f * i, 0.0f};
        }
        o.parent->totalMeshTransform = total;
        o.parent->cubesParent = group;
        return o;
    }
    // Number of records in the current buffer, or 0 when there is none. It tells what the last
    // rebuild collected, not how often it was drawn.
    size_t Drawn() const { return dc->instancesBuffer ? static_cast<size_t>(dc->instancesBuffer->count()) : 0; }

    DrawCubeController* dc = nullptr;
};

// ---- records ------------------------------------------------------------------------------

TEST_F(DrawCubes, RecordBytesAreMatrixInverseColourColumnMajor) {
    auto* parent = scene().CreateGameObject("Parent");
    // With the cube's own 2, this makes a world scale of 6. The record must hold 0.15 instead,
    // while position and rotation are taken in world space despite the parent.
    parent->transform()->SetLocalScale(glm::vec3(3.0f));
    parent->transform()->SetPosition({1, 2, 3});
    auto* go = scene().CreateGameObject("Cube", parent->transform());
    go->transform()->SetLocalScale(glm::vec3(2.0f));  // drawn at 0.15 all the same
    go->transform()->SetPosition({4, 5, 6});
    // A tilted axis fills the off-diagonal elements, so a transposed matrix would not pass.
    const glm::quat rot = glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1, 2, 0)));
    go->transform()->SetRotation(rot);
    auto* cube = go->AddComponent<Collectable>();
    cube->color = {255, 128, 0};
    CollectableParentInfo::CubeList list{cube};
    dc->UpdateCollectable(parent->transform(), list);

    ASSERT_TRUE(dc->instancesBuffer);
    // Two 4x4 matrices of 64 bytes each and a colour of 16 bytes make 144, which is 36 floats.
    EXPECT_EQ(dc->instancesBuffer->stride(), 144);
    EXPECT_EQ(ItemInstanceData::Size(), 144);
    const auto& bytes = dc->instancesBuffer->data();
    ASSERT_EQ(bytes.size(), 144u);
    float f[36];
    std::memcpy(f, bytes.data(), sizeof f);

    const glm::mat3 r = glm::mat3_cast(rot) * 0.15f;  // r[c][row]
    // Columns are stored one after the other, so element (row, c) is float c * 4 + row; m12, for
    // example, is float 9.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) EXPECT_NEAR(f[c * 4 + row], r[c][row], 1e-5f) << "m" << row << c;
    EXPECT_FLOAT_EQ(f[3], 0);
    EXPECT_FLOAT_EQ(f[7], 0);
    EXPECT_FLOAT_EQ(f[11], 0);
    // Translation in m03, m13, m23 (floats 12..14), m33 = 1.
    EXPECT_NEAR(f[12], 4, 1e-4f);
    EXPECT_NEAR(f[13], 5, 1e-4f);
    EXPECT_NEAR(f[14], 6, 1e-4f);
    EXPECT_FLOAT_EQ(f[15], 1);

    // The inverse starts at float 16 in the same layout. It is checked by its product with the
    // matrix, and not against glm's own inverse.
    glm::mat4 m, inv;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            m[c][row] = f[c * 4 + row];
            inv[c][row] = f[16 + c * 4 + row];
        }
    const glm::mat4 id = m * inv;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) EXPECT_NEAR(id[c][row], c == row ? 1.0f : 0.0f, 1e-4f);
    // Undoing a scale of 0.15 stretches each column to 1 / 0.15, about 6.667.
    EXPECT_NEAR(glm::length(glm::vec3(inv[0])), 1 / 0.15f, 1e-3f);

    // Colour in floats 32 to 35: channels divided by 255, and an alpha of 1, which the three-part
    // cube colour does not hold.
    EXPECT_FLOAT_EQ(f[32], 1.0f);
    EXPECT_FLOAT_EQ(f[33], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(f[34], 0.0f);
    EXPECT_FLOAT_EQ(f[35], 1.0f);
}

TEST_F(DrawCubes, ColourComponentsTruncateAndKeepTheLowEightBits) {
    struct Case {
        float in;
        int want;  // out of 255
    } cases[] = {{0, 0}, {128, 128}, {255, 255}, {255.9f, 255}, {256, 0}, {256.5f, 0}, {300, 44},
                 {511.99f, 255}, {0.99f, 0}, {-0.5f, 0}, {-1, 255}, {1e30f, 0}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(DrawCubeController::ColorChannel(c.in), c.want / 255.0f) << c.in;
}

TEST_F(DrawCubes, ArgumentsAreIndexCountInstancesStartIndexBaseVertexZero) {
    auto mesh = std::make_shared<br::Mesh>("Two parts");
    mesh->vertices.resize(40);
    mesh->indices.resize(60);
    // Start index, index count and base vertex of each part. The numbers all differ within the
    // first part, so swapped arguments would show, and the second part must not be used.
    mesh->submeshes = {{6, 36, 8}, {42, 18, 0}};
    dc->cubeMesh = mesh;
    auto args = dc->GetArgsBuffer(1234);
    ASSERT_EQ(args->kind(), br::GpuBuffer::Kind::IndirectArguments);
    EXPECT_EQ(args->count(), 5);
    EXPECT_EQ(args->stride(), 4);
    // Order of an indexed indirect draw: index count, instance count, start index, base vertex,
    // start instance. Start index and base vertex are the other way round from a careless copy of
    // the counts, so each is compared on its own.
    const uint32_t want[] = {36, 1234, 6, 8, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(args->Read<uint32_t>(static_cast<size_t>(i)), want[i]) << i;
}

// ---- lifecycle ----------------------------------------------------------------------------

TEST_F(DrawCubes, IdleWithoutRegistrationAndFixedBounds) {
    step(5);
    EXPECT_FALSE(dc->renderFlag);
    EXPECT_FALSE(dc->instancesBuffer);
    EXPECT_FALSE(dc->argsBuffer);
    EXPECT_EQ(dc->drawsIssued(), 0);
    EXPECT_FALSE(dc->cubeMaterial->GetBuffer("_PerInstanceItemData"));
    EXPECT_EQ(dc->bounds.center, glm::vec3(0));
    // A fixed box around the origin, which does not depend on any cube.
    EXPECT_EQ(dc->bounds.size, glm::vec3(100000));
}

// A component that registers its object from its Update, as game code would, at a chosen frame.
struct Registrar : br::Component {
    std::function<void()> action;
    // Compared for equality, so the action runs in that frame only. It has to be set before the
    // frame begins.
    int64_t atFrame = 0;
    void Update() override {
        if (br::Time::frameCount == atFrame && action) action();
    }
};

TEST_F(DrawCubes, OneDrawPerFrameAndHandOverTwoFramesLater) {
    TestObject a = MakeObject("A", 4);
    step();  // Start: the intact state (cubes off, merged mesh on)
    ASSERT_TRUE(a.handedOver());

    auto* reg = scene().CreateGameObject("Registrar")->AddComponent<Registrar>();
    // The frame the next step() runs, so the registration happens inside an Update and not between
    // two frames.
    reg->atFrame = br::Time::frameCount + 1;
    reg->action = [&] { dc->UpdateCollectable(a.node(), a.parent->collectables); };
    step();  // the rebuild frame
    EXPECT_TRUE(dc->renderFlag);
    EXPECT_EQ(Drawn(), 4u);
    EXPECT_EQ(dc->argsBuffer->Read<uint32_t>(1), 4u);
    EXPECT_EQ(dc->cubeMaterial->GetBuffer("_PerInstanceItemData"), dc->instancesBuffer);
    EXPECT_TRUE(a.showsOwnCubes()) << "the object shows its own cubes while the buffer is new";
    EXPECT_EQ(dc->drawsIssued(), 1) << "the rebuild's draw and the frame's draw are one";

    step();
    EXPECT_TRUE(a.showsOwnCubes()) << "one frame later: still its own";
    EXPECT_EQ(dc->drawsIssued(), 2);
    step();
    EXPECT_TRUE(a.handedOver()) << "two frames later: the batch draws them";
    // Draws so far are one for the rebuild frame and one for each of the two after it; these three
    // bring the total to 6.
    step(3);
    EXPECT_EQ(dc->drawsIssued(), 6);
    EXPECT_EQ(Drawn(), 4u) << "records are not rebuilt per frame";
}

TEST_F(DrawCubes, RegisteringTheSameNodeAgainReplacesItsListAndReactivates) {
    TestObject a = MakeObject("A", 5);
    step();
    // A separate list. The controller keeps a pointer to it, so it has to live until the node is
    // registered with another one.
    CollectableParentInfo::CubeList firstTwo(a.parent->collectables.begin(), a.parent->collectables.begin() + 2);
    dc->UpdateCollectable(a.node(), firstTwo);
    EXPECT_EQ(Drawn(), 2u);
    dc->RendererActivate(a.node(), false);
    EXPECT_FALSE(dc->renderFlag);

    dc->UpdateCollectable(a.node(), a.parent->collectables);
    ASSERT_EQ(dc->collectableParentInfos.size(), 1u);
    EXPECT_EQ(dc->collectableParentInfos[0].collectables, &a.parent->collectables) << "held, not copied";
    EXPECT_TRUE(dc->collectableParentInfos[0].isRenderActivate);
    EXPECT_EQ(Drawn(), 5u);

    // Cubes taken out of the caller's list show at the next rebuild.
    a.parent->collectables.pop_back();
    // Taking a cube out does not cause a rebuild by itself. This call does, although the object is
    // already active, and it reads the shortened list.
    dc->RendererActivate(a.node(), true);
    EXPECT_EQ(Drawn(), 4u);
}

TEST_F(DrawCubes, EmptyRebuildReleasesTheRecordsAndNeverHandsOver) {
    TestObject a = MakeObject("A", 0);
    step();
    dc->UpdateCollectable(a.node(), a.parent->collectables);
    EXPECT_FALSE(dc->renderFlag);
    EXPECT_FALSE(dc->instancesBuffer);
    EXPECT_TRUE(!a.total->enabled()) << "EnableMeshRenderer(true) ran";
    step(4);
    EXPECT_TRUE(!a.total->enabled()) << "no EnableMeshRenderer(false) follows";
    EXPECT_EQ(dc->drawsIssued(), 0);

    // From a drawing state: the last object switched off empties the batch.
    TestObject b = MakeObject("B", 3);
    step();
    dc->UpdateCollectable(b.node(), b.parent->collectables);
    step(2);
    // Holding on to both buffers here makes it possible to ask about them after the controller has
    // let go of its records.
    auto records = dc->instancesBuffer;
    auto args = dc->argsBuffer;
    const int64_t draws = dc->drawsIssued();
    dc->RendererActivate(b.node(), false);
    EXPECT_FALSE(dc->renderFlag);
    EXPECT_FALSE(dc->instancesBuffer);
    EXPECT_TRUE(records->released()) << "nothing may draw from it";
    EXPECT_EQ(dc->argsBuffer, args) << "the arguments stay until the next rebuild";
    step(3);
    EXPECT_EQ(dc->drawsIssued(), draws);
}

TEST_F(DrawCubes, SwitchingAnObjectOffLeavesItsCubesOutAndItsRenderersAlone) {
    TestObject a = MakeObject("A", 3), b = MakeObject("B", 2, {5, 0, 0});
    step();
    dc->UpdateCollectable(a.node(), a.parent->collectables);
    dc->UpdateCollectable(b.node(), b.parent->collectables);
    step(2);
    ASSERT_EQ(Drawn(), 5u);
    ASSERT_TRUE(a.handedOver());

    // Puts A into the mixed state, so that any renderer call made for it while it is switched off
    // would be seen.
    a.MarkUntouched();
    dc->RendererActivate(a.node(), false);
    EXPECT_EQ(Drawn(), 2u);
    // B stands at x = 5 and its first cube has no offset, so the first record must be at 5. A's
    // cubes would start at 0.
    EXPECT_NEAR(dc->instancesBuffer->Read<ItemInstanceData>(0).Matrix[3].x, 5.0f, 1e-5f) << "B's cubes only";
    step(3);
    EXPECT_TRUE(a.untouched());
    EXPECT_TRUE(b.handedOver());

    // A node never registered: nothing changes, no rebuild.
    TestObject c = MakeObject("C", 2);
    step();
    // The same buffer object afterwards means that neither call rebuilt anything.
    auto before = dc->instancesBuffer;
    c.MarkUntouched();
    dc->RendererActivate(c.node(), false);
    dc->RendererActivate(c.node(), true);
    EXPECT_EQ(dc->instancesBuffer, before);
    EXPECT_EQ(dc->collectableParentInfos.size(), 2u);
    step(3);
    EXPECT_TRUE(c.untouched());
}

TEST_F(DrawCubes, TwoRebuildsInAFrameDrawTheSecondAndBothHandOver) {
    TestObject a = MakeObject("A", 3), b = MakeObject("B", 2, {5, 0, 0});
    step();
    dc->UpdateCollectable(a.node(), a.parent->collectables);
    // Kept to see that the later rebuilds release the buffers of this one.
    auto first = dc->instancesBuffer;
    auto firstArgs = dc->argsBuffer;
    // In the same frame: B joins and A is switched off again. The second build is the one
    // drawn; the first routine still hands A over, as A was active in its build.
    dc->UpdateCollectable(b.node(), b.parent->collectables);
    dc->RendererActivate(a.node(), false);
    EXPECT_TRUE(first->released());
    EXPECT_TRUE(firstArgs->released());
    EXPECT_EQ(Drawn(), 2u);
    EXPECT_EQ(dc->cubeMaterial->GetBuffer("_PerInstanceItemData"), dc->instancesBuffer);
    EXPECT_TRUE(a.showsOwnCubes());
    EXPECT_TRUE(b.showsOwnCubes());

    // Both rebuilds belong to the same frame, so both routines wait out this step and hand over in
    // the next.
    step();
    EXPECT_TRUE(a.showsOwnCubes());
    EXPECT_TRUE(b.showsOwnCubes());
    step();
    EXPECT_TRUE(a.handedOver());
    EXPECT_TRUE(b.handedOver());
}

TEST_F(DrawCubes, DisablingReleasesBothBuffersAndTheNextChangeRebuilds) {
    TestObject a = MakeObject("A", 3);
    step();
    dc->UpdateCollectable(a.node(), a.parent->collectables);
    step();
    auto records = dc->instancesBuffer, args = dc->argsBuffer;
    dc->SetEnabled(false);
    EXPECT_TRUE(records->released());
    EXPECT_TRUE(args->released());
    EXPECT_FALSE(dc->instancesBuffer);
    EXPECT_FALSE(dc->argsBuffer);
    EXPECT_FALSE(dc->renderFlag);

    dc->SetEnabled(true);
    // A's registration outlives the disabling: switching it on again is enough to rebuild all
    // three records, without another UpdateCollectable.
    dc->RendererActivate(a.node(), true);
    EXPECT_TRUE(dc->renderFlag);
    EXPECT_EQ(Drawn(), 3u);
    EXPECT_FALSE(dc->instancesBuffer->released());
}

TEST_F(DrawCubes, ADestroyedObjectIsLeftOutWithoutReadingItsList) {
    TestObject a = MakeObject("A", 3), b = MakeObject("B", 2, {5, 0, 0});
    step();
    dc->UpdateCollectable(a.node(), a.parent->collectables);
    // Takes effect during the next step. After that the registered pointer leads to a list that no
    // longer exists, so the rebuild caused by B has to check the node before it touches the list.
    scene().Destroy(a.parent->gameObject());
    step();  // gone, and its list with it
    dc->UpdateCollectable(b.node(), b.parent->collectables);
    EXPECT_EQ(Drawn(), 2u);
    step(3);
    EXPECT_TRUE(b.handedOver());
}

TEST_F(DrawCubes, ABareInstanceIsMadeOnDemandAndStaysIdle) {
    // Removed at once and not at the end of the frame, so that Instance() finds no controller and
    // has to make one.
    scene().DestroyImmediate(dc->gameObject());
    DrawCubeController* made = DrawCubeController::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject()->name(), "(singleton) DrawCubeController");
    step(2);
    EXPECT_FALSE(made->renderFlag);
    EXPECT_TRUE(made->collectableParentInfos.empty());
    EXPECT_TRUE(made->ReceiveShadows);
}

TEST_F(DrawCubes, TheGameSceneHasOneSetUpWithAnInstancedMaterial) {
    LoadGame();
    DrawCubeController* d = DrawCubeController::Instance();
    ASSERT_NE(d, nullptr);
    // A name without "(singleton)" shows that this one was not made on demand.
    EXPECT_EQ(d->gameObject()->name(), "DrawCubeController");
    ASSERT_TRUE(d->cubeMesh);
    EXPECT_EQ(d->cubeMesh->name(), "Cube");
    ASSERT_TRUE(d->cubeMaterial);
    EXPECT_EQ(d->ShadowCasting, br::ShadowCastingMode::Off);
    step(3);
    EXPECT_FALSE(d->renderFlag) << "idle until something registers";
}

}  // namespace
