#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/storage/Settings.h"
#include "support/Process.h"

namespace br::test {
namespace {

// A real window on a virtual X display: boot bar, main menu, a tap on PLAY, then closing.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
        dir_ = std::filesystem::temp_directory_path() / ("br-window-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        display_ = ":" + std::to_string(90 + ::getpid() % 400);
        xvfb_ = fork();
        if (xvfb_ == 0) {
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execl("/usr/bin/Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "720x1280x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
        for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!std::filesystem::exists(socket)) GTEST_SKIP() << "Xvfb did not start";
    }
    void TearDown() override {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::string display_;
    pid_t xvfb_ = -1;
};

TEST_F(WindowTest, BootMenuPlayAndClose) {
    const auto script = dir_ / "script.txt";
    // Boot takes 1.5 s; then the menu, a tap on PLAY, one on the level pop-up's START, and the
    // window is closed.
    std::ofstream(script) << "at 3.0 click PlayButton\nat 4.5 click LevelStartButton\nat 5.5 quit\n";
    auto r = RunProcess(GameBinary(), {"--events", "--data-dir", (dir_ / "data").string(), "--script", script.string()},
                        // The GL driver and X libraries keep allocations until exit and their stacks cannot be
                        // unwound to suppress them; our own leaks are checked by the headless runs.
                        {"DISPLAY=" + display_, "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("graphics: window"), std::string::npos) << r.err;
    std::vector<nlohmann::json> lines;
    for (auto& l : r.Lines()) lines.push_back(nlohmann::json::parse(l));
    auto has = [&](const char* key, const char* value) {
        for (auto& l : lines)
            if (l.contains(key) && l[key] == value) return true;
        return false;
    };
    EXPECT_TRUE(has("scene", "load next")) << "the boot bar filled";
    EXPECT_TRUE(has("panel", "menu"));
    EXPECT_TRUE(has("popup", "LevelPanel")) << "the tap on PLAY opened the level pop-up";
    EXPECT_TRUE(has("panel", "game")) << "the tap on START switched to the in-game panel";
    EXPECT_TRUE(has("event", "gameplay started"));
    ASSERT_TRUE(Settings::Open(dir_ / "data" / "settings.db"));
    EXPECT_TRUE(Settings::HasKey("LastClosedTime")) << "the quit handler saved the lives";
    Settings::Close();
}

}  // namespace
}  // namespace br::test
