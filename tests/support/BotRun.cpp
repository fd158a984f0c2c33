/*
 * Starts the game with the bot in a separate process, parses its printed lines as JSON and answers
 * questions about them. It also hands out temp folders named after the running test, and finds a
 * level's file and time limit through the level list.
 */
#include "support/BotRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "support/EventLines.h"
#include "support/Process.h"
#include "support/ShippedLevels.h"

namespace br::test {

int64_t BotRun::FrameOf(const std::string& key, const std::string& value) const {
    // The test:: prefix is needed: inside this member, a bare FrameOf would find the member itself
    // and not the free function.
    return test::FrameOf(lines, {{key, value}});
}

// Gives the peak, not the last count, and 0 when no line reports one.
int BotRun::MaxBallCubes() const {
    int cubes = 0;
    for (const auto& l : lines)
        if (l.contains("ballCubes")) cubes = std::max(cubes, l["ballCubes"].get<int>());
    return cubes;
}

namespace {
// The folders handed out, removed when the test process ends: a test reads its files while it runs.
struct MadeDirs {
    std::vector<std::filesystem::path> dirs;
    ~MadeDirs() {
        // The error_code form of remove_all reports failure without a filesystem exception, which
        // must not escape a destructor.
        std::error_code ec;
        for (const auto& d : dirs) std::filesystem::remove_all(d, ec);
    }
};
MadeDirs& Made() {
    static MadeDirs made;
    return made;
}
}  // namespace

std::filesystem::path TempDir(const std::string& tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    // Names of parameterized tests contain slashes, which would otherwise split the name into
    // nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    const auto dir = std::filesystem::temp_directory_path() /
                     ("br-bot-" + tag + "-" + std::to_string(::getpid()) + "-" + name);
    // The path depends on tag, process and test, so a second call with the same tag in one test
    // empties the folder the first call gave out. PlayWithBot uses the tag "data"; a test that
    // calls it needs another tag for its own files.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Made().dirs.push_back(dir);
    return dir;
}

BotRun PlayWithBot(int level, int frames, const BotOptions& options) {
    const auto data = TempDir("data");
    std::vector<std::string> args = {"--headless", "--level", std::to_string(level), "--autoplay", "--events",
                                     "--seed", "7", "--frames", std::to_string(frames), "--data-dir", data.string()};
    if (!options.assets.empty()) args.insert(args.end(), {"--assets", options.assets.string()});
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    auto r = RunProcess(options.binary.empty() ? GameBinary() : options.binary, args);
    std::filesystem::remove_all(data);
    BotRun run;
    run.exitCode = r.exitCode;
    run.err = r.err;
    // This parse throws on a line that is not JSON.
    for (const auto& l : r.Lines()) run.lines.push_back(nlohmann::json::parse(l));
    return run;
}

nlohmann::json LevelFile(const std::filesystem::path& assets, int level) {
    // Level K plays the template that the K-th entry of the level list names.
    const LevelLists lists = ReadLevelLists(assets);
    if (level < 1 || level > static_cast<int>(lists.order.size())) return nlohmann::json::object();
    // Levels count from 1 and the list from 0: level 3 reads order[2], and if that holds 7, the
    // file is the one named by levels[7].
    const int t = lists.order[static_cast<size_t>(level - 1)];
    if (t < 0 || t >= static_cast<int>(lists.levels.size())) return nlohmann::json::object();
    std::ifstream in(assets / "Resources" / (lists.levels[static_cast<size_t>(t)] + ".json"));
    // Parses without exceptions: a missing or broken file gives a discarded value, which is no
    // object, so LevelTime returns 0 for it.
    return nlohmann::json::parse(in, nullptr, false);
}

float LevelTime(const nlohmann::json& file) {
    if (!file.is_object() || !file.contains("components")) return 0.0f;
    for (const auto& c : file["components"])
        if (c.value("type", "") == "Level") return c.value("levelTime", 0.0f);
    return 0.0f;
}

}  // namespace br::test
