/*
 * Runs the game binary as a separate process and checks its contract with scripts: exit codes,
 * which stream carries what, and one JSON value per output line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/Process.h"

namespace br::test {
namespace {

// Returns a path that does not exist yet, clearing leftovers of an earlier run; the process id
// keeps parallel runs apart.
std::string TempDir(const std::string& name) {
    auto d = std::filesystem::temp_directory_path() / ("br-e2e-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    return d.string();
}

TEST(CommandLineTest, HeadlessRunPrintsEventsAndFrameCount) {
    const std::string data = TempDir("cli");
    auto r = RunProcess(GameBinary(), {"--headless", "--frames", "30", "--events", "--data-dir", data, "--seed", "7"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = r.Lines();
    ASSERT_FALSE(lines.empty());
    // Parsing without exceptions turns a bad line into a discarded value, so the failure shows the
    // line itself.
    for (const auto& l : lines) EXPECT_FALSE(nlohmann::json::parse(l, nullptr, false).is_discarded()) << l;
    EXPECT_EQ(nlohmann::json::parse(lines.back()), (nlohmann::json{{"frames", 30}}));
    // Shows that the run used the folder given by --data-dir.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(data) / "settings.db"));
    std::filesystem::remove_all(data);
}

TEST(CommandLineTest, BadOptionsGiveUsageAndExitCode2) {
    // The last two pairs matter together: --no-render is refused without --headless, and also with
    // it once a screenshot is asked for.
    for (auto args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--frames"}, {"--frames", "ten"}, {"--fixed-dt", "0"}, {"--seed", "-1x"},
             {"--no-render"}, {"--headless", "--no-render", "--screenshot", "shot.png"}}) {
        auto r = RunProcess(GameBinary(), args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_NE(r.err.find("usage: blockroll"), std::string::npos) << r.err;
    }
    // Help that was asked for is a success and goes to standard output, while usage after a bad
    // option goes to standard error.
    auto help = RunProcess(GameBinary(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
}

}  // namespace
}  // namespace br::test
