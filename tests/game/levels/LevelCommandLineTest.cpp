// --level K and --describe-levels, through the real executable where it matters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "support/Process.h"

namespace br::test {
namespace {

// A refused value must also leave an error that names the option, and the option as the last
// argument, with no value after it, is refused too.
TEST(LevelCommandLineTest, LevelTakesANumberFromOne) {
    std::string error;
    auto o = app::ParseCommandLine({"--level", "12", "--describe-levels"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->level, 12);
    EXPECT_TRUE(o->describeLevels);
    for (const char* bad : {"0", "-1", "x", "1.5", ""}) {
        EXPECT_FALSE(app::ParseCommandLine({"--level", bad}, error)) << bad;
        EXPECT_NE(error.find("--level"), std::string::npos);
    }
    EXPECT_FALSE(app::ParseCommandLine({"--level"}, error));
}

TEST(LevelCommandLineTest, LevelKStartsTheGameOnThatLevel) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("br-levels-cli-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto script = dir / "start.txt";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the game starts.
    std::ofstream(script) << "at 0.5 action start\n";
    auto r = RunProcess(GameBinary(), {"--headless", "--level", "3", "--frames", "90", "--events", "--data-dir",
                                       dir.string(), "--script", script.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int started = 0;
    for (const auto& l : r.Lines()) {
        // With exceptions turned off, a line that is not JSON gives a discarded value, which
        // is_object() rejects, so plain text among the events is skipped.
        auto j = nlohmann::json::parse(l, nullptr, false);
        if (j.is_object() && j.value("event", "") == "level started") {
            EXPECT_EQ(j["args"]["level"], 3) << l;
            ++started;
        }
    }
    // Exactly one start: a game that began on another level first and then moved to 3 would be
    // caught here or by the level check above.
    EXPECT_EQ(started, 1) << r.out;
    std::filesystem::remove_all(dir);
}

// Every level is described by the shipped-levels test in process; here one level, end to end.
TEST(LevelCommandLineTest, DescribeLevelsPrintsTheLevelsLine) {
    const auto dir = std::filesystem::temp_directory_path() / ("br-levels-describe-" + std::to_string(::getpid()));
    auto r = RunProcess(GameBinary(), {"--describe-levels", "--level", "2", "--data-dir", dir.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 1u) << r.out << r.err;
    // Finding the text at position 0 makes this a test of how the line begins.
    EXPECT_EQ(lines[0].rfind("level 2 template ", 0), 0u) << lines[0];
    for (const char* part : {" items ", " cubes ", " reach size ", " targets ", " time "})
        EXPECT_NE(lines[0].find(part), std::string::npos) << part << " in " << lines[0];
    EXPECT_EQ(lines[0].find("missing"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("UNREACHABLE"), std::string::npos) << lines[0];

    // A number beyond the level list is an answer and not a failure: the exit code stays 0 and the
    // output says so.
    r = RunProcess(GameBinary(), {"--describe-levels", "--level", "100000", "--data-dir", dir.string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("past the list"), std::string::npos) << r.out;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace br::test
