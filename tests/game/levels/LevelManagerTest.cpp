/*
 * Checks how the level manager turns a stored index into a level: which template it takes, what
 * the five-slot strip shows, how progress and errors reach the loading screen, and what is written
 * back to the settings. The fixture writes templates, icons and a level list to disk; `Make` then
 * builds the scene objects and switches the manager on, which picks the level at once. So
 * settings, list and files have to be in place before `Make`, while item placing waits for the
 * next `step`. Tests that build several managers open a new scene and, in most cases, reset the
 * singletons in between.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameManager.h"
#include "game/levels/LevelManager.h"
#include "game/levels/SetLevel.h"
#include "support/GameFixture.h"
#include "support/LogCapture.h"

namespace br::test {
namespace {

// Level templates, icons and the level list on a scratch resources folder. Template k of
// `levels` has type NORMAL, HARD or EXTREME by k mod 3, so the strip shows which entry it used.
class LevelManagerTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The process id keeps test processes that run side by side out of each other's folder;
        // clearing it first drops what an earlier run with the same id may have left.
        root_ = std::filesystem::temp_directory_path() / ("blockroll-levelmanager-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Levels");
        std::filesystem::create_directories(root_ / "UI");
        Resources::SetRoot(root_);
        log_.emplace();
        Write("Levels/Empty.json", R"({"items": []})");
        // Both names resolve to the one Box item file, since the copy counter "(1)" is stripped,
        // so a level has two items and each is half of the progress.
        Write("Levels/Two.json", R"J({"items": [{"levelItemName": "Box"}, {"levelItemName": "Box (1)"}]})J");
        Write("Items/Base/MiniItems/Box.json", R"({"name": "Box"})");
        const char* types[] = {"NORMAL", "HARD", "EXTREME"};
        // The two target entries are what `targetItemCount` is compared with later. Types repeat
        // every three templates: 3 is NORMAL, 4 is HARD, 5 is EXTREME.
        for (int k = 0; k < 12; ++k) {
            Write("Levels/Level_" + std::to_string(k) + ".json",
                  std::string(R"({"name": "L)") + std::to_string(k) +
                      R"J(", "components": [{"type": "Level", "levelData": "Levels/Two", "levelType": ")J" +
                      types[k % 3] + R"J(", "targetItems": [{"colorType": "RED", "count": 3}, {"colorType": "MULTI", "count": 9}]}]})J");
        }
        // Kind has to come before Number: `Strip` takes the second Text it finds as the level
        // number. The root carries the Image whose colour is checked.
        for (const char* t : types)
            Write(std::string("UI/Icon") + t + ".json",
                  std::string(R"({"name": "Icon)") + t + R"J(", "components": [{"type": "RectTransform"}, {"type": "Image"}],
                      "children": [{"name": "Kind", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
                                   {"name": "Number", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})J");
        // Ten entries are the default; a test that needs another length calls `WriteList` again
        // before `Make`.
        WriteList(10);
    }
    // Undoes the setup in reverse, with the base fixture last. Resetting the input keeps a key
    // that a test left pressed from reaching the next one.
    void TearDown() override {
        Input::Reset();
        log_.reset();
        Resources::SetRoot({});
        std::filesystem::remove_all(root_);
        GameFixture::TearDown();
    }
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((root_ / name).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // anything reads it. An existing file is replaced, which the tests use to swap in broken
        // versions.
        std::ofstream(root_ / name) << text;
    }
    // Entry k plays template k mod 12.
    void WriteList(int entries) {
        LevellistSerializer list;
        for (int k = 0; k < entries; ++k) list.levelLists.emplace_back(k % 12, k);
        Write("Levels/LevelList.json", LevelFiles::WriteLevelList(list));
    }

    // The scene's managers, filled in before the level manager's creation steps run.
    LevelManager* Make(int testLevelIndex = -1, std::vector<std::string> random = {"Levels/Level_9", "Levels/Level_10",
                                                                                  "Levels/Level_11"}) {
        // Without a game manager nothing is built and null comes back, hence the null checks on
        // the result in several tests.
        if (!GameManager::Instance()) return nullptr;
        GameObject* ui = scene().CreateGameObject("Canvas");
        loading = scene().CreateGameObject("Loading", ui->transform());
        // Hidden at first, so a test that finds it active knows the manager switched it on.
        loading->SetActive(false);
        fill = scene().CreateGameObject("Fill", loading->transform())->AddComponent<Image>();
        label = scene().CreateGameObject("Text", loading->transform())->AddComponent<Text>();
        strip = scene().CreateGameObject("Strip", ui->transform());
        strip->AddComponent<RectTransform>();

        GameObject* go = scene().CreateGameObject("LevelManager");
        // An inactive object holds back the component's creation steps. On an active one they
        // would run inside `AddComponent`, with the template list, icons and loading screen still
        // unset.
        go->SetActive(false);
        auto* lm = go->AddComponent<LevelManager>();
        // The position in this list is the number that a level list entry refers to, so it has to
        // match the number in the file name.
        for (int k = 0; k < 12; ++k) lm->levels.push_back("Levels/Level_" + std::to_string(k));
        lm->randomLevels = std::move(random);
        lm->levelListTextAsset = "Levels/LevelList";
        lm->testLevelIndex = testLevelIndex;
        lm->loadingScreen = loading;
        lm->fillImage = fill;
        lm->loadingText = label;
        lm->levelParent = strip;
        lm->levelImageAndTypes = {{LevelType::NORMAL, "UI/IconNORMAL"}, {LevelType::HARD, "UI/IconHARD"},
                                  {LevelType::EXTREME, "UI/IconEXTREME"}};
        go->SetActive(true);  // the creation steps
        return lm;
    }

    // One child of the strip as the tests see it. A placeholder without texts or image keeps the
    // blank number and `black` false.
    struct Slot {
        std::string name;  // "EmptyObjet" or the icon's root name
        std::string number;
        float scale = 0;
        bool black = false;
    };
    // Reads the strip afresh on each call, in child order from left to right, so index 2 is the
    // middle slot with the current level.
    std::vector<Slot> Strip() const {
        std::vector<Slot> out;
        for (Transform* t : strip->transform()->children()) {
            Slot s{t->gameObject()->name()};
            s.scale = t->localScale().x;
            auto texts = t->gameObject()->GetComponentsInChildren<Text>();
            // Texts come in child order, Kind and then Number; with fewer than two there is no
            // number to read.
            if (texts.size() >= 2) s.number = texts[1]->text();
            if (auto* img = t->gameObject()->GetComponent<Image>()) s.black = img->color() == Color(0, 0, 0, 1);
            out.push_back(s);
        }
        return out;
    }
    // Counts matching lines, not matches: a line that holds the text twice adds one.
    int Logged(const std::string& part) const {
        int n = 0;
        for (auto& l : logs())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }

    std::filesystem::path root_;
    // Optional so that capturing starts in `SetUp` and stops in `TearDown`, not with the fixture's
    // own lifetime.
    std::optional<LogCapture> log_;
    std::vector<std::string>& logs() { return log_->lines; }
    const std::vector<std::string>& logs() const { return log_->lines; }
    // These four point into the current scene and are set by `Make`. After `NewEmptyScene` they
    // are stale until `Make` has run again.
    GameObject* loading = nullptr;
    GameObject* strip = nullptr;
    Image* fill = nullptr;
    Text* label = nullptr;
};

TEST_F(LevelManagerTest, StripAroundTheStoredIndex) {
    struct Case {
        int stored;
        int listSize;
        std::vector<std::string> slots;  // icon names (by type) or EmptyObjet
        std::vector<std::string> numbers;
        int current;  // slot of the current level
    };
    // Slot i stands for index stored - 2 + i and shows that index plus one; indexes below zero
    // give a placeholder. With 45 stored, slot 0 is index 43, which wraps in the 30-entry list to
    // entry 13, template 1, HARD. The strip follows the list even there, where the level itself is
    // drawn from the random pool.
    const std::vector<Case> cases = {
        {0, 10, {"EmptyObjet", "EmptyObjet", "IconNORMAL", "IconHARD", "IconEXTREME"}, {"", "", "1", "2", "3"}, 2},
        {1, 10, {"EmptyObjet", "IconNORMAL", "IconHARD", "IconEXTREME", "IconNORMAL"}, {"", "1", "2", "3", "4"}, 2},
        {7, 10, {"IconEXTREME", "IconNORMAL", "IconHARD", "IconEXTREME", "IconNORMAL"}, {"6", "7", "8", "9", "10"}, 2},
        // Past the end of a 30-entry list: the types of entries 13 ... 17, numbered 44 ... 48.
        {45, 30, {"IconHARD", "IconEXTREME", "IconNORMAL", "IconHARD", "IconEXTREME"}, {"44", "45", "46", "47", "48"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // A new scene and an empty registry keep the managers of the previous case from being
        // picked up again. The index is stored before `Make` because the manager reads it while
        // being created.
        Engine::Get().NewEmptyScene("Test");
        SingletonRegistry::ResetAll();
        WriteList(c.listSize);
        Settings::SetInt("LevelIndex", c.stored);
        LevelManager* lm = Make();
        ASSERT_TRUE(lm && lm->currentLevel) << lm->loadError();
        EXPECT_EQ(lm->levelIndex, c.stored);
        auto slots = Strip();
        ASSERT_EQ(slots.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(slots[i].name, c.slots[i]) << i;
            EXPECT_EQ(slots[i].number, c.numbers[i]) << i;
            // Placeholders have no size or tint rule, so just name and blank number are checked.
            if (slots[i].name == "EmptyObjet") continue;
            const bool current = static_cast<int>(i) == c.current;
            EXPECT_FLOAT_EQ(slots[i].scale, current ? 1.2f : 0.75f) << i;
            EXPECT_EQ(slots[i].black, !current) << i;
        }
        EXPECT_LT(strip->transform()->GetChild(0)->gameObject()->GetComponent<RectTransform>()->anchoredPosition().x,
                  strip->transform()->GetChild(4)->gameObject()->GetComponent<RectTransform>()->anchoredPosition().x)
            << "the slots are laid out left to right";
    }
}

TEST_F(LevelManagerTest, ListEntryPicksTheTemplateAndPastTheEndTheRandomPoolButNeverItsLast) {
    Settings::SetInt("LevelIndex", 3);
    // Five entries cover indexes 0 to 4, so 3 is taken from the list and 5, used below, is the
    // first index past its end.
    WriteList(5);
    LevelManager* lm = Make();
    ASSERT_TRUE(lm->currentLevel);
    EXPECT_EQ(lm->currentLevelTemplate(), "Levels/Level_3");
    EXPECT_EQ(lm->targetItemCount, 2);
    EXPECT_EQ(lm->currentLevel->levelType, LevelType::NORMAL);
    // The level is a root object of the scene, not a child of the manager or the canvas.
    EXPECT_EQ(lm->currentLevel->transform()->parent(), nullptr);

    std::set<std::string> drawn;
    // Seeding before `Make` fixes the draw made inside it, so the outcome is the same on each run.
    // Thirty seeds are enough to see both Level_9 and Level_10, while Level_11, the last of the
    // pool, must not turn up.
    for (int seed = 0; seed < 30; ++seed) {
        Engine::Get().NewEmptyScene("Test");
        SingletonRegistry::ResetAll();
        Random::Seed(static_cast<uint64_t>(seed));
        Settings::SetInt("LevelIndex", 5);
        drawn.insert(Make()->currentLevelTemplate());
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"Levels/Level_9", "Levels/Level_10"}));

    Engine::Get().NewEmptyScene("Test");
    SingletonRegistry::ResetAll();
    // The stored index is still 5 from the loop, so this draws from the pool too. Leaving out the
    // last entry would leave nothing to draw here.
    EXPECT_EQ(Make(-1, {"Levels/Level_11"})->currentLevelTemplate(), "Levels/Level_11") << "a pool of one yields it";
}

TEST_F(LevelManagerTest, NegativeStoredIndexPlaysLevelOne) {
    Settings::SetInt("LevelIndex", -3);
    LevelManager* lm = Make();
    EXPECT_EQ(lm->levelIndex, 0);
    EXPECT_EQ(lm->currentLevelTemplate(), "Levels/Level_0");
    EXPECT_EQ(Strip()[2].number, "1");
}

// Indexes near the 32-bit limit (from --level, the debug field or a damaged store) are held to
// the last level kept: the strip's index + 2 and a win's index + 1 would otherwise overflow.
TEST_F(LevelManagerTest, StoredIndexIsBoundedAndAWinNeverWraps) {
    // The largest int and its neighbour, then both sides of the bound: `kMaxLevelIndex` is kept as
    // it is, one more is brought back to it.
    for (int stored : {2147483646, 2147483647, kMaxLevelIndex, kMaxLevelIndex + 1}) {
        SCOPED_TRACE(stored);
        Engine::Get().NewEmptyScene("Test");
        SingletonRegistry::ResetAll();
        Settings::SetInt("LevelIndex", stored);
        LevelManager* lm = Make();
        ASSERT_TRUE(lm);
        EXPECT_EQ(lm->levelIndex, kMaxLevelIndex);
        ASSERT_EQ(Strip().size(), 5u);
        EXPECT_EQ(Strip()[2].number, std::to_string(kMaxLevelIndex + 1));
        GameManager* gm = GameManager::Instance();
        gm->StartGame();
        simulate(0.1f);
        gm->Success();
        EXPECT_EQ(Settings::GetInt("LevelIndex"), kMaxLevelIndex) << "a win past the last level stays there";
    }
    GameManager::Instance()->NextLevel();
    EXPECT_EQ(Settings::GetInt("LevelIndex"), kMaxLevelIndex);
}

// Level values that would make a level that never loads, can never be won or cannot be read are
// refused with one line naming the template file and the field; no level is built.
TEST_F(LevelManagerTest, BadLevelValuesAreRefusedNamingFileAndField) {
    struct Case {
        const char* level;  // the Level component's extra fields
        const char* expect;
    };
    // Two kinds of refusal: 0, -4 and -5 can be read but make no sense as values, so the message
    // gives the field's path and value; 2147483648 is one past the largest 32-bit int and fails
    // while being read. Positions in the path count from 0, so the second target is
    // `targetItems/1`.
    const Case cases[] = {
        {R"("targetItems": [{"colorType": "RED", "count": 0}])", "targetItems/0/count: 0"},
        {R"("targetItems": [{"colorType": "RED", "count": 3}, {"colorType": "BLUE", "count": -4}])", "targetItems/1/count: -4"},
        {R"("targetItems": [{"colorType": "RED", "count": 2147483648}])", "count: integer 2147483648 is out of range"},
        {R"("targetItems": [{"colorType": 99, "count": 3}])", "colorType: no enumeration value 99"},
        {R"("targetItems": [{"colorType": -1, "count": 3}])", "colorType: no enumeration value -1"},
        {R"("levelTime": 1e300)", "levelTime: number 1e+300 is out of range"},
        {R"("levelTime": -5)", "levelTime: -5"},
        {R"("enabled": false)", "Level is disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Engine::Get().NewEmptyScene("Test");
        SingletonRegistry::ResetAll();
        // Emptied for each case, since the count below expects exactly one line.
        logs().clear();
        Write("Levels/Level_0.json", std::string(R"({"name": "L0", "components": [{"type": "Level", "levelData": "Levels/Two", )") +
                                         c.level + "}]}");
        // Without this the template read in the previous case would be served from the cache and
        // the new text would go unseen.
        Resources::ClearCache();
        LevelManager* lm = Make();
        ASSERT_TRUE(lm);
        // Two frames pass so that a level built late, or a message repeated each frame, would show
        // up in the checks.
        step(2);
        EXPECT_FALSE(lm->currentLevel);
        EXPECT_NE(lm->loadError().find("Level_0.json"), std::string::npos) << lm->loadError();
        EXPECT_NE(lm->loadError().find(c.expect), std::string::npos) << lm->loadError();
        EXPECT_TRUE(loading->activeSelf()) << "the loading screen stays up with the error";
        EXPECT_EQ(Logged("level not built"), 1);
    }
    // An inactive level object says so too.
    Engine::Get().NewEmptyScene("Test");
    SingletonRegistry::ResetAll();
    Write("Levels/Level_0.json", R"({"name": "L0", "active": false, "components": [{"type": "Level", "levelData": "Levels/Two"}]})");
    Resources::ClearCache();
    LevelManager* lm = Make();
    ASSERT_TRUE(lm);
    EXPECT_NE(lm->loadError().find("Level_0.json: the level object is inactive"), std::string::npos) << lm->loadError();
}

TEST_F(LevelManagerTest, TestLevelIndexReplacesTheStoredIndexUntilNextLevel) {
    Settings::SetInt("LevelIndex", 20);
    WriteList(30);
    LevelManager* lm = Make(4);
    EXPECT_EQ(lm->levelIndex, 4);
    EXPECT_EQ(lm->currentLevelTemplate(), "Levels/Level_4");
    EXPECT_EQ(Strip()[2].number, "5");
    EXPECT_FLOAT_EQ(Strip()[2].scale, 1.2f);

    GameManager* gm = GameManager::Instance();
    gm->StartGame();
    simulate(0.1f);
    EXPECT_EQ(AnalyticsNames().back(), "level started");
    // Analytics gets the number the player sees: index 4 is level 5.
    EXPECT_EQ(analytics_->events.back().args["level"], 5);
    gm->Success();
    EXPECT_EQ(Settings::GetInt("LevelIndex"), 5) << "success stores the played index + 1";
    gm->NextLevel();
    // 21 is 20 + 1: the count goes on from the index stored before the test level, not from the 5
    // that `Success` has just written.
    EXPECT_EQ(Settings::GetInt("LevelIndex"), 21) << "NextLevel overwrites it from the stored index";
}

TEST_F(LevelManagerTest, LoadingScreenFollowsProgressAndGoesAwayOnLoad) {
    LevelManager* lm = Make();
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_EQ(label->text(), "Loading...%0");
    std::vector<std::string> texts;
    // Subscribed after the manager's own handler, so the label already holds the new text when
    // this one runs. It is not too late either, as items are placed from the next step on.
    lm->currentLevel->OnProgress.Subscribe([&](float) { texts.push_back(label->text()); });
    step();
    EXPECT_EQ(texts, (std::vector<std::string>{"Loading...%50", "Loading...%100"})) << "the work done after each item";
    EXPECT_FALSE(loading->activeSelf());
    lm->LevelLoadProgress(0.333f);
    EXPECT_EQ(label->text(), "Loading...%33");
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.333f);
    // 0.995 is 99.5 percent; cutting off the fraction would show 99.
    lm->LevelLoadProgress(0.995f);
    EXPECT_EQ(label->text(), "Loading...%100") << "rounded, not truncated";

    lm->OpenLevel();
    for (auto& item : lm->currentLevel->items) EXPECT_TRUE(item->activeSelf());
    lm->CloseLevel();
    for (auto& item : lm->currentLevel->items) EXPECT_FALSE(item->activeSelf());
}

TEST_F(LevelManagerTest, BrokenFilesLeaveTheLoadingScreenUpWithTheError) {
    // The stray comma stands on the second line of the file, which is the line number expected in
    // the message.
    Write("Levels/LevelList.json", "{\"levelLists\": [\n  {\"levelIndex\": 1,,}\n]}");
    LevelManager* lm = Make();
    EXPECT_FALSE(lm->currentLevel);
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_NE(label->text().find("LevelList.json:2:"), std::string::npos) << label->text();
    EXPECT_EQ(Logged("level not built"), 1);

    // A broken item file is found by the level a frame later.
    Engine::Get().NewEmptyScene("Test");
    SingletonRegistry::ResetAll();
    // Puts a readable list back, so that the item file is the one thing broken in this half.
    WriteList(3);
    Write("Levels/Two.json", "{\"items\": [}");
    lm = Make();
    ASSERT_TRUE(lm->currentLevel);
    step(3);
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_NE(label->text().find("Two.json:1:"), std::string::npos) << label->text();
}

TEST_F(LevelManagerTest, GreyModeOnWaitsOffReloads) {
    Make();
    // An object that exists just in the running scene; a reload drops it, which makes the reload
    // visible.
    GameObject* marker = scene().CreateGameObject("Marker");
    LevelManager* lm = LevelManager::Instance();
    lm->GreyModeChange(true);
    step();
    EXPECT_EQ(Settings::GetInt("GreyMode"), 1);
    EXPECT_EQ(lm->greyMode, 1);
    EXPECT_EQ(scene().Find("Marker"), marker) << "switching on leaves the scene as it is";
    lm->GreyModeChange(false);
    EXPECT_EQ(Settings::GetInt("GreyMode"), 0);
    // The setting changes at once, but the reload is looked for after a frame. `lm` belongs to the
    // old scene from here on and must not be used.
    step();
    EXPECT_EQ(scene().Find("Marker"), nullptr) << "switching off reloads the scene";
}

TEST_F(LevelManagerTest, DebugJumpStoresTheTypedLevel) {
    struct Case {
        const char* typed;
        int stored;  // -1: nothing written
    };
    // Players type numbers from 1 and the store counts from 0, so 12 becomes 11. Blanks around the
    // number are accepted, 0 and below end at index 0, and text, an empty field or a number too
    // big for an int store nothing.
    for (const Case& c : {Case{"12", 11}, Case{" 3 ", 2}, Case{"1", 0}, Case{"0", 0}, Case{"-7", 0}, Case{"abc", -1},
                          Case{"", -1}, Case{"99999999999", -1}}) {
        SCOPED_TRACE(c.typed);
        Engine::Get().NewEmptyScene("Test");
        // No case stores 42, so finding it afterwards proves that nothing was written.
        Settings::SetInt("LevelIndex", 42);
        GameObject* go = scene().CreateGameObject("SetLevel");
        auto* input = go->AddComponent<TextInput>();
        input->SetText(c.typed);
        auto* jump = go->AddComponent<SetLevel>();
        jump->levelInputField = input;
        jump->SetLevelButtonPressed();
        EXPECT_EQ(Settings::GetInt("LevelIndex"), c.stored < 0 ? 42 : c.stored);
        step();
        EXPECT_EQ(scene().Find("SetLevel") == nullptr, c.stored >= 0) << "reloaded only after a jump";
    }
}

TEST_F(LevelManagerTest, SpaceExportsTheLevelListInDebugRunsOnly) {
    LevelManager* lm = Make();
    // Three levels become the first three exported entries; the others come from draws in the
    // pool. Level_x has no number to export and Level_2 is last, so it is not drawn, which leaves
    // 7 as the sole index after the third entry.
    lm->levels.resize(3);
    lm->randomLevels = {"Levels/Random/Level_7", "Levels/Random/Level_x", "Levels/Random/Level_2"};
    const auto file = Paths::DataDir() / "levelListData.json";
    // A file from an earlier run would make the check for a missing export fail.
    std::filesystem::remove(file);
    GameManager::debugControls = false;
    Input::KeyDown(Key::Space);
    step();
    // The key is released and a frame passes, so that the second `KeyDown` counts as a new press.
    Input::KeyUp(Key::Space);
    step();
    EXPECT_FALSE(std::filesystem::exists(file)) << "a player's Space writes nothing";
    // Logging is let through for this one frame because the line with the saved path is checked
    // below. Both switches are global and are set back right after the step, so later tests are
    // not affected.
    Log::SetQuiet(false);
    GameManager::debugControls = true;
    Input::KeyDown(Key::Space);
    step();
    GameManager::debugControls = false;
    Log::SetQuiet(true);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto list = LevelFiles::ReadLevelList(text.str(), file.string(), error);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ(list->levelLists, lm->levelLists) << "the list in memory is the exported one";
    ASSERT_GT(list->levelLists.size(), 3u);
    EXPECT_LT(list->levelLists.size(), 10003u) << "draws of Level_x add nothing";
    for (size_t i = 3; i < list->levelLists.size(); ++i) EXPECT_EQ(list->levelLists[i].levelIndex, 7);
    EXPECT_EQ(Logged("Saved to: " + std::filesystem::absolute(file).string()), 1);

    Input::BeginFrame();
    // A name without a number gives the export nothing to add: it returns false and writes no
    // file, yet the three entries for the levels have already taken the old list's place in
    // memory.
    lm->randomLevels = {"Lvl"};
    std::filesystem::remove(file);
    EXPECT_FALSE(lm->ExportLevelList());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(lm->levelLists.size(), 3u) << "the partial list replaced the old one";
}

}  // namespace
}  // namespace br::test
