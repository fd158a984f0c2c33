// The app around the engine: a headless run with no display at all, and a real window under a
// virtual X server (started here when none is running) that gets input, pause and quit from SDL.
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Renderer.h"
#include "samples/CubeField.h"
#include "engine/scene/Scene.h"

extern char** environ;

// The session bus library keeps one buffer for the life of the process once SDL has touched it;
// Mesa's GLX side keeps a few small records per display it has seen.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libgallium\n";
}

namespace br {
namespace {

// Writes the app notices it gets, in order.
struct NoticeProbe : Component {
    std::vector<std::string>* log = nullptr;
    void OnApplicationPause(bool paused) override { log->push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { log->push_back("quit"); }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Input::Reset();
    }
    void TearDown() override {
        Engine::Reset();
        Input::Reset();
    }
    NoticeProbe* AddProbe(Scene& s) {
        auto* p = s.CreateGameObject("Probe")->AddComponent<NoticeProbe>();
        p->log = &notices;
        return p;
    }
    std::vector<std::string> notices;
};

TEST_F(AppTest, HeadlessRunNeedsNoDisplayAndTakesTheScreenshotAtItsFrame) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const auto shot = std::filesystem::path(BR_SCREENSHOT_DIR) / "app_headless.png";
    std::filesystem::remove(shot);
    App app;
    AppConfig cfg;
    cfg.headless = true;
    cfg.width = 270;
    cfg.height = 480;
    cfg.screenshotPath = shot.string();
    cfg.screenshotFrame = 3;
    ASSERT_TRUE(app.Open(cfg));
    EXPECT_FALSE(app.windowed());
    EXPECT_EQ(Input::screenSize(), glm::vec2(270, 480));
    EXPECT_FLOAT_EQ(app.FrameDelta(), 1.0f / 60.0f);
    Scene& scene = Engine::Get().NewEmptyScene("Test");
    samples::BuildCubeField(scene, {.columns = 6, .rows = 6});
    AddProbe(scene);
    EXPECT_EQ(app.Run(5), 5);
    EXPECT_EQ(notices, std::vector<std::string>{"quit"});
    app.NotifyQuitOnce();  // a second call runs nothing
    EXPECT_EQ(notices.size(), 1u);
    if (!GraphicsDevice::HasGL()) GTEST_SKIP() << "no headless OpenGL: " << GraphicsDevice::LastError();
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_EQ(Renderer::CurrentTargetSize(), glm::ivec2(270, 480));
}

// A virtual X server of our own on a free display, unless one is already set.
class VirtualDisplay {
public:
    VirtualDisplay() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            ok_ = true;
            return;
        }
        for (int n = 91; n < 120 && !ok_; ++n) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            const std::string display = ":" + std::to_string(n);
            std::vector<std::string> args = {"Xvfb", display, "-screen", "0", "720x1280x24", "-nolisten", "tcp"};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) return;
            for (int i = 0; i < 100; ++i) {
                if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
                    setenv("DISPLAY", display.c_str(), 1);
                    ok_ = true;
                    break;
                }
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) {  // lost a race for the display
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            unsetenv("DISPLAY");
        }
    }
    bool ok() const { return ok_; }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
};

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
}
SDL_Event MouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST_F(AppTest, WindowRunsFramesTakesInputAndQuitsOnClose) {
    VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no X display and no Xvfb";
    // Keep Mesa's GLX library loaded to the end of the process (it is unloaded with the X
    // connection otherwise), so what it keeps is reported by name and suppressed above.
    dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    App app;
    AppConfig cfg;  // 540 x 960 portrait
    ASSERT_TRUE(app.Open(cfg));
    if (!app.windowed()) GTEST_SKIP() << "no OpenGL window on this display";
    EXPECT_EQ(GraphicsDevice::Backend(), GraphicsBackend::Window);
    EXPECT_EQ(Renderer::CurrentTargetSize(), glm::ivec2(540, 960));
    EXPECT_EQ(Input::screenSize(), glm::vec2(540, 960));
    Scene& scene = Engine::Get().NewEmptyScene("Test");
    auto field = samples::BuildCubeField(scene, {.columns = 10, .rows = 10});
    AddProbe(scene);
    Application::targetFrameRate = 60;

    auto frame = [&] {
        bool go = app.BeginFrame();
        if (go) {
            Engine::Get().RunFrame(app.FrameDelta());
            app.EndFrame();
        }
        return go;
    };
    ASSERT_TRUE(frame());
    ASSERT_TRUE(frame());
    // What was drawn is the scene: the cube field's middle is not the sky.
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    Engine::Get().RunFrame(1.0f / 60.0f);
    ASSERT_TRUE(Renderer::Get().ReadPixels(rgba, w, h));
    EXPECT_TRUE(Renderer::Get().SaveScreenshot(std::string(BR_SCREENSHOT_DIR) + "/app_window.png"));
    ASSERT_EQ(w, 540);
    const glm::vec3 mid = field.stage.camera->WorldToScreenPoint({0, 0.3f, 0});
    const uint8_t* px = &rgba[((h - 1 - static_cast<int>(mid.y)) * w + static_cast<int>(mid.x)) * 4];
    EXPECT_FALSE(px[0] == 135 && px[1] == 199 && px[2] == 242);
    app.EndFrame();

    // A press near the bottom-left corner arrives with y counted from the bottom.
    Push(MouseButton(SDL_MOUSEBUTTONDOWN, 40, 900));
    ASSERT_TRUE(app.BeginFrame());
    EXPECT_TRUE(Input::GetMouseButtonDown());
    EXPECT_EQ(Input::mousePosition(), glm::vec2(40, 60));
    Engine::Get().RunFrame(app.FrameDelta());
    app.EndFrame();
    Push(MouseButton(SDL_MOUSEBUTTONUP, 50, 890));
    ASSERT_TRUE(app.BeginFrame());
    EXPECT_FALSE(Input::GetMouseButtonDown());
    EXPECT_TRUE(Input::GetMouseButtonUp());
    Engine::Get().RunFrame(app.FrameDelta());
    app.EndFrame();

    // Focus lost, then back; minimised twice counts as one pause.
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    ASSERT_TRUE(frame());
    EXPECT_TRUE(app.paused());
    Push(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    ASSERT_TRUE(frame());
    EXPECT_FALSE(app.paused());

    // Closing: the loop stops and the quit handlers run once.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    const int64_t before = Time::frameCount;
    EXPECT_EQ(app.Run(), 0);  // stops before running a frame
    EXPECT_EQ(Time::frameCount, before);
    EXPECT_TRUE(app.quitRequested());
    EXPECT_EQ(notices, (std::vector<std::string>{"pause", "resume", "quit"}));
    app.Close();
    EXPECT_FALSE(GraphicsDevice::HasGL());
}

TEST_F(AppTest, FrameCapFollowsTheGamesTargetFrameRate) {
    EXPECT_EQ(App::FrameRateCap(), 60);
    Application::targetFrameRate = 30;
    EXPECT_EQ(App::FrameRateCap(), 30);
}

}  // namespace
}  // namespace br
