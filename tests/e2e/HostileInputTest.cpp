// The game run with hostile command lines and data folders: files that are no files, a full
// disk, names past every limit. Each gives a clear line and an exit code, never a hang, a crash
// or a success that did not happen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/Process.h"

namespace br::test {
namespace {

namespace fs = std::filesystem;

// Gives an empty folder of this process's own, clearing whatever an earlier process with the same
// id left there. The caller removes it.
fs::path Scratch(const std::string& name) {
    auto d = fs::temp_directory_path() / ("br-hostile-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search goes on one character after each match, so overlapping matches count too: "aa" is
    // in "aaa" twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(HostileInputTest, ScriptsAreRegularFilesOfWholeSteps) {
    const fs::path dir = Scratch("script");
    int scripts = 0;
    // Each call writes a new numbered file. The whole table below is built before the first run,
    // so one shared name would leave every case with the last text.
    auto script = [&](const std::string& text) {
        const fs::path p = dir / ("s" + std::to_string(++scripts) + ".txt");
        std::ofstream(p) << text;
        return p.string();
    };
    struct Case {
        std::string file;
        const char* said;
    };
    // The numbers fail in different ways: twenty nines pass the 64-bit range, 1e400 is past the
    // largest double, 2.5 is a number but no whole frame, and nan and inf are words that common
    // number parsers accept. /dev/zero never ends, so reading it to the end would hang.
    const Case cases[] = {
        {"/dev/zero", "not a regular file"},
        {dir.string(), "not a regular file"},
        {(dir / "none.txt").string(), "no such script"},
        {script("frame 99999999999999999999 quit\n"), "expected a frame number"},
        {script("frame 1e30 quit\n"), "expected a frame number"},
        {script("frame 2.5 quit\n"), "expected a frame number"},
        {script("at 1e400 quit\n"), "expected a time in seconds"},
        {script("at nan quit\n"), "expected a time in seconds"},
        {script("at 1 tap inf 3\n"), "takes a pixel position"},
    };
    for (const Case& c : cases) {
        auto r = RunProcess(GameBinary(), {"--headless", "--no-render", "--frames", "5", "--data-dir",
                                           (dir / "data").string(), "--script", c.file});
        // Exit code 2 marks arguments or scripts that are refused; a run that starts but can't
        // deliver its screenshot ends with 1 in the test further down.
        EXPECT_EQ(r.exitCode, 2) << c.file;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.file << ": " << r.err;
    }
    fs::remove_all(dir);
}

TEST(HostileInputTest, AFifoAtTheAnalyticsFileNeitherBlocksNorIsWritten) {
    const fs::path data = Scratch("fifo");
    // Opening a FIFO for writing normally waits for a reader, and there is none here, so a plain
    // open would hang the game.
    ASSERT_EQ(::mkfifo((data / "analytics.jsonl").c_str(), 0600), 0);
    auto r = RunProcess(GameBinary(), {"--headless", "--no-render", "--frames", "5", "--data-dir", data.string()});
    // Dropped analytics are reported but do not fail the run.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("analytics.jsonl is not a regular file; events are dropped"), std::string::npos) << r.err;
    fs::remove_all(data);
}

TEST(HostileInputTest, ScreenshotsThatAreNotWrittenSaySoAndFail) {
    const fs::path dir = Scratch("shot");
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    // /dev/full opens normally and fails on writing with "no space left", so the error shows up
    // only if the result of the write is checked. In the last case the run ends after 10 frames
    // and never reaches frame 50.
    const Case cases[] = {
        {{"--screenshot", "/dev/full"}, "screenshot '/dev/full' not written"},
        {{"--screenshot", (dir / "missing" / "x.png").string()}, "not written: no folder"},
        {{"--screenshot", (dir / "late.png").string(), "--at-frame", "50"}, "before frame 50"},
    };
    for (const Case& c : cases) {
        // There is no --no-render here, unlike in the other tests, because a screenshot needs a
        // drawn frame.
        std::vector<std::string> args = {"--headless", "--frames", "10", "--data-dir", (dir / "data").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = RunProcess(GameBinary(), args);
        if (r.err.find("without drawing") != std::string::npos) GTEST_SKIP() << "no GL on this machine";
        EXPECT_EQ(r.exitCode, 1) << c.said << ": " << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // An error line alone is not enough: the success line must be absent as well.
        EXPECT_EQ(r.err.find("screenshot written"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "missing")) << "no folder is made";
    EXPECT_FALSE(fs::exists(dir / "late.png"));
    // An empty name is refused as a bad argument, hence 2 and not the 1 of a failed write.
    auto empty = RunProcess(GameBinary(), {"--headless", "--screenshot", ""});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_NE(empty.err.find("--screenshot takes a file name"), std::string::npos) << empty.err;
    fs::remove_all(dir);
}

TEST(HostileInputTest, LevelNumbersNearTheIntegerLimit) {
    const fs::path data = Scratch("level");
    // The largest 32-bit int, the one below it and the first number over the limit. Adding one to
    // the largest would overflow.
    for (const char* level : {"2147483647", "2147483646", "1000001"}) {
        auto r = RunProcess(GameBinary(), {"--headless", "--level", level});
        EXPECT_EQ(r.exitCode, 2) << level;
        EXPECT_NE(r.err.find("--level takes a level number from 1 to 1000000"), std::string::npos) << r.err;
    }
    // The last level kept plays and starts again as often as wanted.
    for (int run = 0; run < 2; ++run) {
        // Both runs share one data folder, so the second starts on what the first stored.
        auto r = RunProcess(GameBinary(), {"--headless", "--no-render", "--level", "1000000", "--frames", "30",
                                           "--events", "--data-dir", data.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("{\"frames\":30}"), std::string::npos) << r.out;
    }
    fs::remove_all(data);
}

TEST(HostileInputTest, ScriptedStartsOnlyFromTheGameMenu) {
    const fs::path dir = Scratch("start");
    // At 60 frames a second, 2 s and 2.01 s are less than a frame apart, so the third start comes
    // before the second has led to play, which takes 0.05 s. The fourth, at frame 240 of 300,
    // comes well into the level.
    std::ofstream(dir / "s.txt") << "frame 1 action start\nat 2 action start\nat 2.01 action start\nat 4 action start\n";
    // From the boot scene: the first start has no game to start and makes no managers.
    auto r = RunProcess(GameBinary(), {"--headless", "--no-render", "--frames", "300", "--events", "--data-dir",
                                       (dir / "data").string(), "--script", (dir / "s.txt").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("'start' ignored: the game scene is not loaded"), std::string::npos) << r.err;
    // Three starts reach the game scene, but one alone may take effect; a repeated one would show
    // up as a second line here.
    EXPECT_EQ(Count(r.out, "\"gameplay started\""), 1) << r.out;
    EXPECT_EQ(Count(r.out, "\"level started\""), 1) << r.out;
    EXPECT_NE(r.err.find("'start' ignored: a level is already under way"), std::string::npos) << r.err;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace br::test
