/*
 * Tests reading and writing the two level files, the item list and the level list, as well as the
 * number parser and the builder of the exported list. The readers return an empty result and fill
 * the caller's error string when a text is refused, so the tests check both together. Well-formed
 * text may leave out fields or add unknown ones, while damaged or out-of-range input must be
 * refused with a message that says where. The export tests seed the random generator first, so
 * that their draws repeat.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/levels/LevelData.h"

namespace {

using LevelFiles::ReadLevelItems;
using LevelFiles::ReadLevelList;

TEST(LevelDataTest, ListReaderSkipsUnknownKeysKeepsDefaultsAndTakesAnyOrder) {
    std::string error;
    auto list = ReadLevelList(R"J({ "note": {"a": [1, 2]}, "levelLists": [
        {"levelIndex": 4, "fakeIndex": 9, "extra": "x"},
        {"fakeIndex": 2},
        {}
    ]})J",
                              "list.json", error);
    ASSERT_TRUE(list) << error;
    // The constructor takes levelIndex first and fakeIndex second, whatever order the keys had in
    // the text; a missing key counts as 0.
    EXPECT_EQ(list->levelLists, (std::vector<LevelList>{LevelList(4, 9), LevelList(0, 2), LevelList(0, 0)}));

    auto empty = ReadLevelList("{}", "empty.json", error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->levelLists.empty());
}

TEST(LevelDataTest, ItemReaderDefaultsAbsentFields) {
    std::string error;
    // Keys are out of order, x, y or z are partly left out, and an unknown key holds nested
    // arrays, which the reader has to step over whole.
    auto w = ReadLevelItems(R"J({"items": [
        {"rotation": {"w": 1, "y": 0.5}, "levelItemName": "Apple (2)", "position": {"z": 3, "x": -1.5},
         "materialNames": ["Red_A", "Green_B"], "unknown": [[[]]]},
        {"levelItemName": "Cone"}
    ]})J",
                            "items.json", error);
    ASSERT_TRUE(w) << error;
    ASSERT_EQ(w->items.size(), 2u);
    const auto& a = w->items[0];
    EXPECT_EQ(a.levelItemName, "Apple (2)");
    EXPECT_EQ(a.position, glm::vec3(-1.5f, 0.0f, 3.0f));
    EXPECT_EQ(a.rotation.w, 1.0f);
    EXPECT_EQ(a.rotation.y, 0.5f);
    EXPECT_EQ(a.rotation.x, 0.0f);
    EXPECT_EQ(a.materialNames, (std::vector<std::string>{"Red_A", "Green_B"}));
    const auto& b = w->items[1];
    EXPECT_EQ(b.position, glm::vec3(0.0f));
    EXPECT_EQ(b.rotation.w, 0.0f) << "an absent rotation is the all-zero quaternion";
    EXPECT_TRUE(b.materialNames.empty());
}

TEST(LevelDataTest, WriterOutputReadsBackInDeclarationOrder) {
    // The second item is all defaults, so the writer must also cope with an empty name and no
    // materials.
    SerializableWrapper w({LevelItemAndTransform("Tree (3)", {0.1f, -2.0f, 1e-3f}, glm::quat(1, 0, 0, 0), {"Green_Leaf"}),
                           LevelItemAndTransform()});
    const std::string text = LevelFiles::WriteLevelItems(w);
    EXPECT_LT(text.find("levelItemName"), text.find("position"));
    EXPECT_LT(text.find("rotation"), text.find("materialNames"));
    // Printed as a double, 0.1f would come out as 0.10000000149; the short form must still read
    // back to the same float, which the exact comparisons below check.
    EXPECT_NE(text.find("0.1,"), std::string::npos) << "floats are written in their shortest form:\n" << text;
    std::string error;
    auto back = ReadLevelItems(text, "w.json", error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->items.size(), 2u);
    EXPECT_EQ(back->items[0].position, w.items[0].position);
    EXPECT_EQ(back->items[0].rotation, w.items[0].rotation);
    EXPECT_EQ(back->items[0].materialNames, w.items[0].materialNames);

    LevellistSerializer list{{LevelList(5, 0), LevelList(1, 1)}};
    const std::string listText = LevelFiles::WriteLevelList(list);
    // In the text fakeIndex comes first, the reverse of the constructor's order.
    EXPECT_LT(listText.find("fakeIndex"), listText.find("levelIndex"));
    auto listBack = ReadLevelList(listText, "l.json", error);
    ASSERT_TRUE(listBack) << error;
    EXPECT_EQ(listBack->levelLists, list.levelLists);
}

struct BadCase {
    const char* what;
    std::string text;
    std::string expected;  // part of the error
    // Chooses the reader: true for the item list, false for the level list. Most cases leave it at
    // its default.
    bool itemFile = true;
};

// Opens and closes the same number of brackets, so the text is well-formed JSON and only a limit
// on depth can refuse it. The outer object, the array and the item add three levels of their own.
std::string Deep(int depth) {
    return "{\"items\": [{\"x\": " + std::string(depth, '[') + std::string(depth, ']') + "}]}";
}

TEST(LevelDataTest, HostileFilesFailWithAClearError) {
    // Texts with a raw NUL are given their length, since a string built from the bare literal
    // would end at that NUL. Errors in the syntax are located by line and column, errors in a
    // value by its path, such as /items/0/position/x. The oversized case is valid JSON too: its
    // padding alone equals the limit, and the brackets take it over.
    const std::vector<BadCase> cases = {
        {"not JSON", "{\"items\": [\n  {\"levelItemName\": oops}\n]}", "bad.json:2:21: syntax error"},
        {"truncated", "{\"items\": [", "bad.json:1:11: syntax error"},
        {"trailing text", "{} {}", "bad.json:1:4:"},
        {"raw NUL", std::string("{\"items\"\0: []}", 14), "bad.json:1:"},
        // The library's lexer takes a NUL for the end of the text: what follows would go unread.
        {"NUL after a whole document", std::string("{\"items\": []}\0garbage", 21), "bad.json:1:14: a NUL byte"},
        {"NUL after a whole list", std::string("{\"levelLists\": []}\0{", 20), "bad.json:1:19: a NUL byte", false},
        {"invalid UTF-8", "{\"items\": [{\"levelItemName\": \"\xC3\x28\"}]}", "bad.json:1:"},
        {"escaped NUL in a string", R"J({"items": [{"levelItemName": "Apple\u0000/../x"}]})J",
         "bad.json: /items/0/levelItemName: a string contains NUL"},
        {"escaped NUL in a key", R"J({"items\u0000": []})J", "a key contains NUL"},
        {"deep nesting", Deep(100000), "nested deeper than 16 levels"},
        {"float too big for a float field", R"J({"items": [{"position": {"x": 1e300}}]})J",
         "bad.json: /items/0/position/x: number 1e+300 is out of range for a 32-bit float"},
        {"overflowing literal", R"J({"items": [{"rotation": {"w": -1e400}}]})J", "bad.json:1:36: number overflow parsing '-1e400'"},
        {"int field given 1.2e29", R"J({"levelLists": [{"levelIndex": 1.2e29}]})J",
         "bad.json: /levelLists/0/levelIndex: number 1.2e+29 is out of range for a 32-bit integer", false},
        {"int field given 2^31", R"J({"levelLists": [{"fakeIndex": 2147483648}]})J", "out of range for a 32-bit integer",
         false},
        {"int field given a huge unsigned", R"J({"levelLists": [{"fakeIndex": 18446744073709551615}]})J",
         "out of range for a 32-bit integer", false},
        {"int field given a fraction", R"J({"levelLists": [{"fakeIndex": 2.5}]})J", "expected a whole number", false},
        {"wrong type", R"J({"items": [{"materialNames": "Red"}]})J", "/items/0/materialNames: expected an array"},
        {"root not an object", "[]", "bad.json: /: expected an object"},
        {"too big", "{\"items\": [" + std::string(LevelFiles::kMaxFileBytes, ' ') + "]}", "more than the limit"},
    };
    for (const BadCase& c : cases) {
        // A new string for each case, so a message left by the one before cannot satisfy the
        // search below.
        std::string error;
        const bool ok = c.itemFile ? ReadLevelItems(c.text, "bad.json", error).has_value()
                                   : ReadLevelList(c.text, "bad.json", error).has_value();
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": got '" << error << "'";
    }
}

TEST(LevelDataTest, IntegralFloatsAndTheInt32LimitsAreAccepted) {
    std::string error;
    // 3.0 is written as a float but is a whole number, so it is accepted, unlike the 2.5 refused
    // above; the other two values are the ends of the 32-bit range.
    auto list = ReadLevelList(R"J({"levelLists": [{"fakeIndex": 3.0, "levelIndex": -2147483648}, {"fakeIndex": 2147483647}]})J",
                              "ok.json", error);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ(list->levelLists[0], LevelList(-2147483648, 3));
    EXPECT_EQ(list->levelLists[1].fakeIndex, 2147483647);
}

TEST(LevelDataTest, ParseInt32FollowsTheDecimalRules) {
    // White space around the number is dropped and one sign is allowed, but the rest must be
    // digits to the end and fit in 32 bits. A failure is an empty result, never a 0 that could
    // pass for a parsed value.
    const std::vector<std::pair<std::string, std::optional<int32_t>>> cases = {
        {"12", 12},   {" 7 ", 7},      {"-3", -3},       {"+4", 4},      {"\t10\n", 10}, {"", std::nullopt},
        {"x1", std::nullopt}, {"1x", std::nullopt}, {"1 2", std::nullopt}, {"+-1", std::nullopt},
        {"2147483648", std::nullopt}, {"-2147483648", INT32_MIN}, {"1.5", std::nullopt}, {"+", std::nullopt},
    };
    for (auto& [text, want] : cases) EXPECT_EQ(LevelFiles::ParseInt32(text), want) << "'" << text << "'";
}

TEST(LevelDataTest, ExportOfThreeTemplatesHolds10003Entries) {
    br::Random::Seed(7);
    std::vector<LevelList> out;
    std::string error;
    ASSERT_TRUE(LevelFiles::BuildExportList(3, {"Level_0", "Level_1", "Level_2"}, out, error)) << error;
    // Three templates in their own order, then 10000 random draws.
    ASSERT_EQ(out.size(), 10003u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], LevelList(i, i));
    int drawnLast = 0;
    for (size_t i = 3; i < out.size(); ++i) {
        EXPECT_EQ(out[i].fakeIndex, static_cast<int>(i));
        if (out[i].levelIndex == 2) ++drawnLast;
        EXPECT_TRUE(out[i].levelIndex == 0 || out[i].levelIndex == 1 || out[i].levelIndex == 2);
    }
    // The draw leaves out the end of the pool. With all three in play about 3333 draws would give
    // the last one, so a count of 0 is no accident.
    EXPECT_EQ(drawnLast, 0) << "the pool's last template is never drawn";
}

TEST(LevelDataTest, ExportSkipsUnparsableNamesAndStopsOnShortOnes) {
    br::Random::Seed(3);
    std::vector<LevelList> out;
    std::string error;
    // Only the first two are drawn: one parses, one does not; fakeIndex keeps the gaps.
    ASSERT_TRUE(LevelFiles::BuildExportList(1, {"Level_ 5 ", "Level_five", "Level_9"}, out, error));
    // The first entry is fixed, and of the 10000 draws only those of "Level_ 5 " add one, so the
    // size lies strictly between 1 and 10001. The number is what follows the first six characters,
    // here " 5 ", which parses to 5.
    ASSERT_GT(out.size(), 1u);
    ASSERT_LT(out.size(), 10001u);
    // Entry 0 is not drawn, so the check of the level starts at 1 and that of the rising fakeIndex
    // at 2.
    for (size_t i = 1; i < out.size(); ++i) {
        EXPECT_EQ(out[i].levelIndex, 5);
        if (i > 1) {
            EXPECT_GT(out[i].fakeIndex, out[i - 1].fakeIndex);
        }
    }
    // Without gaps the last fakeIndex would be the size minus one.
    EXPECT_NE(out.back().fakeIndex, static_cast<int>(out.size()) - 1) << "gaps where a parse failed";

    // A pool of one always yields it.
    ASSERT_TRUE(LevelFiles::BuildExportList(0, {"Level_42"}, out, error));
    // No fixed entries this time, so fakeIndex runs from 0 to 9999. The size also shows that the
    // entries of the call before were cleared from the same vector.
    ASSERT_EQ(out.size(), 10000u);
    EXPECT_EQ(out.back(), LevelList(42, 9999));

    // "Lvl1" has four characters, too few to hold the six that come before the number, so the
    // build stops at the first draw.
    EXPECT_FALSE(LevelFiles::BuildExportList(2, {"Lvl1"}, out, error));
    EXPECT_NE(error.find("shorter than six"), std::string::npos);
    EXPECT_EQ(out.size(), 2u) << "the partial list is what is left";
    // An empty pool has nothing to draw and fails as well.
    EXPECT_FALSE(LevelFiles::BuildExportList(2, {}, out, error));
}

}  // namespace
