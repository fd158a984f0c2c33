/*
 * Checks which resource names are accepted, first by the name check alone and then through loading
 * from a temporary root. The second test sets the shared root, captures the log while it loads,
 * then clears the root and deletes its folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "tests/support/LogCapture.h"

namespace br::test {
namespace {

TEST(ResourcesTest, NamesFromDataAreChecked) {
    struct Case {
        std::string name;
        bool ok;
    };
    // The name with a NUL passes its length, 9, since a string built from the bare literal would
    // end at "Items/A" and test an ordinary name.
    const Case cases[] = {
        {"Items/Base/Theme1/Tree", true},
        {"Levels/level_12", true},
        {"a..b", true},
        {"", false},
        {"/etc/passwd", false},
        {"../secret", false},
        {"Items/../../x", false},
        {"Items/..", false},
        {"Items\\Base", false},
        {std::string("Items/A\0B", 9), false},
        {"Items/\nTree", false},
        {"C:/x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Resources::IsSafeName(c.name), c.ok) << "'" << c.name << "'";
}

TEST(ResourcesTest, RefusedNamesOpenNothingAndSayWhy) {
    auto dir = std::filesystem::temp_directory_path() / "br-res-test" / "Resources";
    std::filesystem::create_directories(dir / "Levels");
    std::ofstream(dir / "Levels" / "One.json") << "{\"a\": 1}";
    // This file exists one level above the root, so the failed load of "../outside" cannot be put
    // down to a missing file.
    std::ofstream(dir.parent_path() / "outside.json") << "secret";
    Resources::SetRoot(dir);
    LogCapture log;
    const std::vector<std::string>& lines = log.lines;
    EXPECT_EQ(Resources::LoadText("Levels/One").value_or(""), "{\"a\": 1}");
    EXPECT_FALSE(Resources::LoadText("../outside"));
    EXPECT_FALSE(Resources::LoadText("Levels/Two"));
    log.Stop();
    ASSERT_EQ(lines.size(), 1u) << "one line for the refused name, none for a missing one";
    EXPECT_NE(lines[0].find("refused"), std::string::npos);
    Resources::SetRoot({});
    std::filesystem::remove_all(dir.parent_path());
}

}  // namespace
}  // namespace br::test
