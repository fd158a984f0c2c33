#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Template.h"
#include "game/collection/CollectableController.h"
#include "game/collection/CollectableParent.h"
#include "game/collection/MaterialHelper.h"
#include "game/collection/VoxelTemplate.h"
#include "game/levels/Level.h"
#include "support/GameFixture.h"
#include "support/LogCapture.h"

namespace br::test {
namespace {

// A level on a scratch resources folder: item files written by the test, templates made in code.
class LevelTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        root_ = std::filesystem::temp_directory_path() / ("blockroll-levels-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Levels");
        Resources::SetRoot(root_);
        log_.emplace();
    }
    void TearDown() override {
        log_.reset();
        Material::ClearRegistry();
        Resources::SetRoot({});
        std::filesystem::remove_all(root_);
        GameFixture::TearDown();
    }

    // A plain template whose root is named after the folder it was found in, so tests can see which one won.
    void AddPlain(const std::string& path) {
        TemplateNode node;
        node.name = path;
        Resources::AddTemplate(path, Template::FromNodes(path, {node}));
    }
    void WriteItems(const std::string& text) { std::ofstream(root_ / "Levels" / "Test.json") << text; }
    void WriteItems(const std::vector<LevelItemAndTransform>& items) {
        WriteItems(LevelFiles::WriteLevelItems(SerializableWrapper(items)));
    }
    static std::vector<LevelItemAndTransform> Boxes(int n) {
        std::vector<LevelItemAndTransform> v;
        for (int i = 0; i < n; ++i)
            v.emplace_back("Box (" + std::to_string(i) + ")", glm::vec3(float(i), 0, 0), glm::quat(1, 0, 0, 0),
                           std::vector<std::string>{});
        return v;
    }
    // A level object that records its events by frame.
    Level* MakeLevel(int themeIndex = 0) {
        level = scene().CreateGameObject("Level")->AddComponent<Level>();
        level->levelData = "Levels/Test";
        level->themeIndex = themeIndex;
        level->OnProgress.Subscribe([this](float r) { progress.push_back(r); });
        level->OnLevelLoad.Subscribe([this] { loadFrames.push_back(frame); });
        level->OnLoadFailed.Subscribe([this](const std::string& e) { failures.push_back(e); });
        return level;
    }
    void Frame() {
        ++frame;
        step();
    }
    int Logged(const std::string& part) const {
        int n = 0;
        for (auto& l : logs())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }

    std::filesystem::path root_;
    std::optional<LogCapture> log_;
    std::vector<std::string>& logs() { return log_->lines; }
    const std::vector<std::string>& logs() const { return log_->lines; }
    Level* level = nullptr;
    std::vector<float> progress;
    std::vector<int> loadFrames;
    std::vector<std::string> failures;
    int frame = 0;
};

// Placing goes by cost: a frame builds about frameCost scene objects, small items share a frame,
// a big one is spread over several and joins `items` only once it is whole.
TEST_F(LevelTest, ItemsArePlacedByCostOverFrames) {
    // Template files, so that a load may read them (cold) or find them read before (warm).
    std::filesystem::create_directories(root_ / "Items" / "Base" / "MiniItems");
    std::ofstream(root_ / "Items" / "Base" / "MiniItems" / "Box.json") << R"({"name": "Box"})";
    {
        std::ofstream big(root_ / "Items" / "Base" / "MiniItems" / "Big.json");
        big << R"({"name": "Big", "children": [)";
        for (int i = 0; i < 200; ++i) big << (i ? "," : "") << R"({"name": "C"})";  // 201 objects
        big << "]}";
    }
    auto items = Boxes(3);
    items.insert(items.begin() + 1, LevelItemAndTransform("Big", {}, glm::quat(1, 0, 0, 0), {}));
    items.push_back(LevelItemAndTransform("Box", glm::vec3(9, 0, 0), glm::quat(1, 0, 0, 0), {}));
    WriteItems(items);  // Box, Big, Box, Box, Box: 205 objects
    struct Case {
        size_t frameCost;
        std::vector<size_t> placedAfterFrame;
        int loadFrame;
    };
    const std::vector<Case> cases = {
        // Looking up Box and Big (202 objects) fills the first frame; then the first box, Big
        // over frames; taking it in (a third of its 201 objects) does not fit the frame that
        // finishes it and gets its own; the last boxes come together.
        {60, {0, 1, 1, 1, 1, 1, 2, 5}, 8},
        {100, {0, 1, 1, 1, 5, 5, 5}, 5},
        {1000, {5, 5, 5, 5, 5, 5}, 1},
    };
    for (const Case& c : cases) {
        // The same frames whether the templates are read during the load or were read before.
        for (const bool cold : {true, false}) {
            SCOPED_TRACE(std::to_string(c.frameCost) + (cold ? " cold" : " warm"));
            if (cold) Resources::ClearCache();
            MakeLevel()->frameCost = c.frameCost;
            progress.clear();
            loadFrames.clear();
            frame = 0;
            for (size_t f = 0; f < c.placedAfterFrame.size(); ++f) {
                Frame();
                EXPECT_EQ(level->items.size(), c.placedAfterFrame[f]) << "after frame " << f + 1;
                for (auto& item : level->items) EXPECT_FALSE(item->activeSelf()) << "placed items stay hidden";
            }
            EXPECT_EQ(loadFrames, std::vector<int>{c.loadFrame});
            ASSERT_FALSE(progress.empty());
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "the bar only fills";
            EXPECT_FLOAT_EQ(progress.back(), 1.0f);
            if (c.frameCost < 201) {
                EXPECT_GT(progress.size(), 5u) << "the bar moves while Big is built";
            }
            EXPECT_EQ(level->items[1]->transform()->childCount(), 200u);
            EXPECT_EQ(level->items[4]->transform()->parent(), level->transform());
            EXPECT_EQ(level->items[4]->transform()->position(), glm::vec3(9, 0, 0));
            scene().DestroyImmediate(level->gameObject());
        }
    }
}

TEST_F(LevelTest, EmptyFileLoadsAtOnceWithoutProgress) {
    WriteItems("{\"items\": []}");
    MakeLevel();
    Frame();
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(loadFrames, std::vector<int>{1});
    EXPECT_TRUE(level->isLoaded());
}

TEST_F(LevelTest, NameCleanUpRemovesEveryCopyCounter) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"X (3)", "X"},       {"X(12)", "X"},        {"X", "X"},           {"X (3) Y", "X  Y"},
        {"X (a)", "X (a)"},   {"X ()", "X ()"},      {"((3))", "()"},      {"X (3)(4) \t", "X"},
        {"(7)Tree", "Tree"},  {"X (-1)", "X (-1)"},  {"X (3", "X (3"},     {"", ""},
    };
    for (auto& [in, want] : cases) EXPECT_EQ(Level::CleanItemName(in), want) << "'" << in << "'";

    AddPlain("Items/Base/MiniItems/X");
    MakeLevel();
    for (const char* name : {"X (3)", "X(12)", "X"}) {
        auto tpl = level->GetItem(name);
        ASSERT_TRUE(tpl) << name;
        EXPECT_EQ(tpl->roots()[0].name, "Items/Base/MiniItems/X");
    }
}

TEST_F(LevelTest, ThemeFolderComesFirstThenTheOtherFoldersInOrder) {
    for (const char* p : {"Items/Base/Theme0/A", "Items/Base/MiniItems/A", "Items/Base/Theme2/B", "Items/Theme_1/B",
                          "Items/Platforms/C", "Items/CustomElements/C", "Items/BasePatterns/D"})
        AddPlain(p);
    MakeLevel(0);
    EXPECT_EQ(level->GetItem("A (1)")->roots()[0].name, "Items/Base/Theme0/A");
    EXPECT_EQ(level->GetItem("B")->roots()[0].name, "Items/Theme_1/B") << "theme 0 does not see Theme2";
    EXPECT_EQ(level->GetItem("C")->roots()[0].name, "Items/Platforms/C");
    EXPECT_EQ(level->GetItem("D")->roots()[0].name, "Items/BasePatterns/D");
    Level* themed = MakeLevel(2);
    EXPECT_EQ(themed->GetItem("B")->roots()[0].name, "Items/Base/Theme2/B");
    EXPECT_EQ(themed->GetItem("A")->roots()[0].name, "Items/Base/MiniItems/A");
}

TEST_F(LevelTest, MissingAndRefusedNamesAreLoggedAndSkipped) {
    AddPlain("Items/Base/MiniItems/Box");
    // A real file outside the item folders that an escaping name would reach.
    std::ofstream(root_ / "Secret.json") << R"({"name": "Secret"})";
    auto items = Boxes(2);
    for (const char* bad : {"Nothing (2)", "../../Secret", "/etc/passwd", "a\\b", "Box\x01", "Bo\nx", "(1)"})
        items.insert(items.begin() + 1, LevelItemAndTransform(bad, {}, {}, {}));
    WriteItems(items);
    MakeLevel();
    Frame();
    EXPECT_EQ(loadFrames, std::vector<int>{1}) << "loading goes on past a missing item";
    ASSERT_EQ(level->items.size(), 2u);
    EXPECT_EQ(progress.size(), 9u) << "progress still counts every entry of the file";
    EXPECT_EQ(Logged("Obje Bulunamadi! "), 7);
    EXPECT_EQ(Logged("Obje Bulunamadi! Nothing"), 1) << "the cleaned name is logged";
    EXPECT_EQ(Logged("item name refused"), 6);
    for (auto& l : logs()) EXPECT_EQ(l.find("Secret.json"), std::string::npos) << l;
}

TEST_F(LevelTest, BadItemFileRaisesAFailureNamingFileLineAndColumn) {
    WriteItems("{\"items\": [\n  {\"levelItemName\": \"Box\",}\n]}");
    MakeLevel();
    Frame();
    Frame();
    EXPECT_TRUE(loadFrames.empty());
    EXPECT_TRUE(level->items.empty());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Test.json:2:"), std::string::npos) << failures[0];
    EXPECT_FALSE(level->isLoaded());

    Level* missing = MakeLevel();
    missing->levelData = "Levels/Nope";
    failures.clear();
    Frame();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Levels/Nope"), std::string::npos);
}

TEST_F(LevelTest, OpenAndCloseSwitchTheItems) {
    AddPlain("Items/Base/MiniItems/Box");
    WriteItems(Boxes(3));
    MakeLevel();
    Frame();
    level->OpenItems();
    for (auto& item : level->items) EXPECT_TRUE(item->activeSelf());
    level->CloseItems();
    level->OpenItems();
    level->CloseItems();
    for (auto& item : level->items) EXPECT_FALSE(item->activeSelf());
}

TEST(MaterialHelperTest, NamedMaterialsComeFirstThenTheWholeLibrary) {
    MaterialHelper helper;
    auto red = std::make_shared<Material>("Red_A"), blue = std::make_shared<Material>("Blue_B"),
         red2 = std::make_shared<Material>("Red_A");
    helper.materials = {red, blue, red2};
    using List = std::vector<std::shared_ptr<Material>>;
    EXPECT_EQ(helper.GetMaterialByNameList({"Blue_B", "Red_A"}), (List{blue, red, red, blue, red2}))
        << "the first material of a name; a name can appear twice";
    EXPECT_EQ(helper.GetMaterialByNameList({"red_a", "Nope", ""}), (List{red, blue, red2})) << "exact, case-sensitive";
    EXPECT_EQ(helper.GetMaterialByNameList({}), (List{red, blue, red2}));
    helper.materials.clear();
    EXPECT_TRUE(helper.GetMaterialByNameList({"Red_A"}).empty());
}

// Collectable objects from the voxel format, coloured by the file's material names.
class LevelColourTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        for (const char* name : {"Red_A", "Blue_B", "Green_C", "Grey"}) {
            auto m = std::make_shared<Material>(name);
            Material::Register(name, m);
            library.push_back(m);
        }
        std::string error;
        auto vox = VoxelTemplate::Parse(
            R"({"voxels": 1, "name": "Crate", "level": 2, "cubeSize": 0.5, "materials": ["Red_A", "Blue_B"],
                "runs": [0, 0, 0, 2, 0,  0, 1, 0, 2, 1]})",
            "Crate.vox.json", error);
        ASSERT_TRUE(vox) << error;
        auto tpl = VoxelTemplate::Build(*vox, "Items/Base/MiniItems/Crate", "Crate.vox.json", error);
        ASSERT_TRUE(tpl) << error;
        Resources::AddTemplate("Items/Base/MiniItems/Crate", tpl);
        // A group holding two objects: both are collected from its descendants.
        TemplateNode group;
        group.name = "Pair";
        for (int i = 0; i < 2; ++i) {
            TemplateNode child;
            child.nested = tpl;
            child.position = {float(i), 0, 0};
            child.hasPosition = true;
            group.children.push_back(child);
        }
        Resources::AddTemplate("Items/BasePatterns/Pair", Template::FromNodes("Pair", {group}));
        auto* helper = scene().CreateGameObject("MaterialHelper")->AddComponent<MaterialHelper>();
        helper->materials = library;
        helper->greyMaterial = library.back();
    }
    static std::vector<std::string> Names(const std::vector<std::shared_ptr<Material>>& mats) {
        std::vector<std::string> out;
        for (auto& m : mats) out.push_back(m ? m->name() : "null");
        return out;
    }
    std::vector<std::shared_ptr<Material>> library;
};

TEST_F(LevelColourTest, ObjectsAreColouredFromTheirItemsMaterialNames) {
    WriteItems({LevelItemAndTransform("Crate (1)", {}, glm::quat(1, 0, 0, 0), {"Green_C", "Unknown", "Red_A"}),
                LevelItemAndTransform("Pair", {5, 0, 0}, glm::quat(1, 0, 0, 0), {"Blue_B", "Green_C"})});
    MakeLevel();
    Frame();
    ASSERT_EQ(level->totalCollectableParents.size(), 3u) << "the crate, then both objects of the pair";
    CollectableParent* crate = level->totalCollectableParents[0].Get();
    // The template's Red_A and Blue_B take the list's first two entries: Green_C, Red_A.
    EXPECT_EQ(Names(crate->totalMeshRenderer()->materials), (std::vector<std::string>{"Green_C", "Red_A"}));
    // Each object of the pair gets its own list: Blue_B keeps Blue_B, Red_A takes Green_C.
    for (size_t i : {1u, 2u})
        EXPECT_EQ(Names(level->totalCollectableParents[i]->totalMeshRenderer()->materials),
                  (std::vector<std::string>{"Green_C", "Blue_B"}));
    EXPECT_EQ(level->totalCollectableParents[2]->transform()->position().x, 6.0f);
}

// Bytes are capped by the reader; what a file makes the level build is capped here, with an error
// naming the file: too many items before any is placed, too many cubes as soon as they are there.
TEST_F(LevelColourTest, ItemsAndCubesPerLevelAreBounded) {
    std::vector<LevelItemAndTransform> crates(Level::kMaxItems + 1,
                                              LevelItemAndTransform("Crate", {}, glm::quat(1, 0, 0, 0), {}));
    WriteItems(crates);
    MakeLevel();
    Frame();
    EXPECT_TRUE(level->items.empty());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Levels/Test: 5001 items, more than the limit of 5000"), std::string::npos) << failures[0];

    // Four cubes a crate: the third crate passes a limit of ten.
    failures.clear();
    WriteItems(std::vector<LevelItemAndTransform>(4, LevelItemAndTransform("Crate", {}, glm::quat(1, 0, 0, 0), {})));
    MakeLevel()->cubeLimit = 10;
    Frame();
    Frame();
    EXPECT_TRUE(loadFrames.empty()) << "never reported as loaded";
    EXPECT_EQ(level->items.size(), 3u);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Levels/Test: /items/2: the level's items hold more than 10 cubes"), std::string::npos)
        << failures[0];
}

TEST_F(LevelColourTest, GreyModeGreysObjectsTheBallCannotTakeYet) {
    WriteItems({LevelItemAndTransform("Crate", {}, glm::quat(1, 0, 0, 0), {})});
    MakeLevel();
    Frame();
    CollectableParent* crate = level->totalCollectableParents.at(0).Get();
    const std::vector<std::string> colours = {"Red_A", "Blue_B"};
    EXPECT_EQ(Names(crate->totalMeshRenderer()->materials), colours) << "grey mode off at load";
    for (float l : {1.0f, 1.9f, 3.0f}) level->LevelUp(l, true);
    EXPECT_EQ(Names(crate->totalMeshRenderer()->materials), colours) << "off: no level-up changes a material";

    Settings::SetInt("GreyMode", 1);
    level->LevelUp(1.9f, true);  // truncated to 1, below the crate's level 2
    const std::vector<std::string> grey(2, crate->greyMaterial ? crate->greyMaterial->name() : "null");
    EXPECT_EQ(Names(crate->totalMeshRenderer()->materials), grey);
    level->LevelUp(2.0f, true);
    EXPECT_EQ(Names(crate->totalMeshRenderer()->materials), colours);
    // The ball's growth events reach the handler.
    CollectableController::Instance()->LevelUp.Invoke(1.0f, true);
    EXPECT_EQ(Names(crate->totalMeshRenderer()->materials), grey);
    CollectableController::Instance()->LevelUp.Invoke(3.0f, true);
    EXPECT_EQ(Names(crate->totalMeshRenderer()->materials), colours);

    // On at load: the handler runs with level 1 once every item is placed.
    Level* second = MakeLevel();
    Frame();
    EXPECT_EQ(Names(second->totalCollectableParents.at(0)->totalMeshRenderer()->materials), grey);
}

}  // namespace
}  // namespace br::test
