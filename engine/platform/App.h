#pragma once
// The app around the engine: a window (SDL2, OpenGL 4.3 core) or a headless run (EGL
// offscreen, or no GL at all), input from SDL into br::Input, the app notices (pause when
// focus is lost, minimised or sent to the background; resume on return; quit on close), the
// frame-rate cap of the windowed loop and screenshots at a given frame.
//
//   br::AppConfig config;
//   config.headless = true;
//   config.screenshotPath = "shot.png"; config.screenshotFrame = 30;
//   br::App app;
//   if (!app.Open(config) || !Engine::Get().LoadScene("Boot")) return;  // each logs why
//   app.Run(300);              // frames (or until closed); the quit notice runs once at the end
//
// A runner that feeds scripted input goes frame by frame instead:
//   // given: br::App& app, br::Engine& engine, void (*FeedScript)()
//   while (app.BeginFrame()) { FeedScript(); engine.RunFrame(app.FrameDelta()); app.EndFrame(); }
//   app.NotifyQuitOnce();
#include <cstdint>
#include <functional>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace br {

struct AppConfig {
    bool headless = false;
    bool fullscreen = false;
    int width = 540;  // window size in points (pixels where the screen has no scaling)
    int height = 960;
    std::string title = "Blockroll";
    float fixedDt = 1.0f / 60.0f;  // the frame time of headless runs
    std::string screenshotPath;    // empty: none
    // The frame count after which to take it; -1: after the last frame of Run (headless only:
    // a window's back buffer is gone once swapped).
    int64_t screenshotFrame = -1;
    // Headless only: false runs without any GL context, the way a machine without GL runs.
    bool draw = true;
    // When set, every frame's time passes through it (a replay hands back the recorded times).
    std::function<float(float frameTime)> frameTime;
};

class App {
public:
    App() = default;
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens the window (or, headless, the offscreen context) and sets up the renderer module.
    // Never fatal: with no display a windowed run goes on headless, with no GL it runs without
    // drawing; each says so in one log line. False only for a bad size.
    [[nodiscard]] bool Open(const AppConfig& config);
    void Close();

    bool windowed() const { return window_ != nullptr; }
    bool hasGL() const;
    const AppConfig& config() const { return config_; }

    // ---- frame by frame
    // Clears last frame's input edges and polls window events. False once the app should stop
    // (closed, or the engine asked to quit).
    bool BeginFrame();
    // The real time since the last frame (windowed), or the fixed frame time (headless).
    float FrameDelta();
    // Screenshot when due, present the frame, then sleep to hold the frame-rate cap (windowed).
    void EndFrame();
    // The quit handlers run once, whatever way the run ends.
    void NotifyQuitOnce();

    // ---- or all at once: frames until `maxFrames` (-1: until closed or quit), then the quit
    // notice and the pending screenshot. `stop`, when given, ends the run after any frame it
    // answers true for. Returns the number of frames run.
    int64_t Run(int64_t maxFrames = -1, const std::function<bool()>& stop = {});

    // The frame cap of the windowed loop: Application::targetFrameRate, or 60 when unset.
    static int FrameRateCap();

    // Handles one SDL event as the window loop does (exposed so tests can feed events).
    void HandleEvent(const SDL_Event& e);
    bool quitRequested() const { return quit_; }
    // Browser: sizes the window to the page (a portrait canvas filling its height).
    void FitToPage();
    bool paused() const { return paused_; }
    // A screenshot was asked for and did not reach its file (write failed, or the run ended first).
    bool screenshotFailed() const { return !config_.screenshotPath.empty() && !screenshotWritten_; }

private:
    void SetPaused(bool paused);
    void UpdateDrawableSize();
    void TakeScreenshot();

    AppConfig config_;
    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;
    bool sdlVideo_ = false;
    int drawableW_ = 0, drawableH_ = 0, windowW_ = 0, windowH_ = 0;
    bool quit_ = false;
    bool paused_ = false;
    bool quitNotified_ = false;
    bool screenshotTaken_ = false;
    bool screenshotWritten_ = false;
    int64_t fingerId_ = -1;
    bool fingerDown_ = false;
    uint64_t lastCounter_ = 0;
    uint64_t frameStart_ = 0;
};

}  // namespace br
