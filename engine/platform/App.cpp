#include "engine/platform/App.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/render/GL.h"
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/UISystem.h"

namespace br {
namespace {
bool MapKey(SDL_Keycode code, Key& out) {
    switch (code) {
        case SDLK_SPACE: out = Key::Space; return true;
        case SDLK_s: out = Key::S; return true;
        case SDLK_ESCAPE: out = Key::Escape; return true;
        case SDLK_RETURN: out = Key::Return; return true;
        case SDLK_LEFT: out = Key::Left; return true;
        case SDLK_RIGHT: out = Key::Right; return true;
        case SDLK_UP: out = Key::Up; return true;
        case SDLK_DOWN: out = Key::Down; return true;
        case SDLK_p: out = Key::P; return true;
        case SDLK_r: out = Key::R; return true;
        case SDLK_n: out = Key::N; return true;
        default: return false;
    }
}
#if defined(__EMSCRIPTEN__)
// The canvas in the page: the browser window's height, and as wide as a portrait screen of that
// height (the whole width on a phone held upright), in CSS pixels.
glm::ivec2 PageSize() {
    const int w = EM_ASM_INT({ return window.innerWidth; }), h = EM_ASM_INT({ return window.innerHeight; });
    return {std::max(1, std::min(w, h * 9 / 16)), std::max(1, h)};
}

EM_BOOL OnPageResize(int, const EmscriptenUiEvent*, void* app) {
    static_cast<App*>(app)->FitToPage();
    return EM_FALSE;
}
#endif
}  // namespace

App::~App() { Close(); }

void App::FitToPage() {
#if defined(__EMSCRIPTEN__)
    if (!window_) return;
    const glm::ivec2 size = PageSize();
    // SDL sizes the canvas in CSS pixels and its drawing buffer in device pixels.
    SDL_SetWindowSize(window_, size.x, size.y);
    UpdateDrawableSize();
#endif
}

bool App::hasGL() const { return GraphicsDevice::HasGL(); }

bool App::Open(const AppConfig& config) {
    if (config.width <= 0 || config.height <= 0) {
        Log::Error("app: bad window size ", config.width, " x ", config.height);
        return false;
    }
    config_ = config;
    quit_ = paused_ = quitNotified_ = screenshotTaken_ = screenshotWritten_ = false;
    Renderer& renderer = Renderer::Get();

    if (!config.headless) {
        // A finger is a finger: no synthetic mouse events on top of the touch events, and no
        // synthetic touches from the mouse.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
        // One context per thread: a headless one made earlier steps aside for the window's.
        GraphicsDevice::ReleaseHeadless();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Log::Warning("app: no display (", SDL_GetError(), "): running headless");
        } else {
            sdlVideo_ = true;
#if defined(__EMSCRIPTEN__)
            // WebGL2, on a canvas that fills the page's height (FitToPage), at the device's pixel ratio.
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            const glm::ivec2 page = PageSize();
            const int width = page.x, height = page.y;
            Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
#else
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            const int width = config.width, height = config.height;
            Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
            window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                       height, flags);
            if (window_) glContext_ = SDL_GL_CreateContext(window_);
            if (!window_ || !glContext_) {
                Log::Warning("app: no OpenGL 4.3 window (", SDL_GetError(), "): running headless");
                if (window_) SDL_DestroyWindow(window_);
                window_ = nullptr;
                glContext_ = nullptr;
            } else {
                SDL_GL_MakeCurrent(window_, glContext_);
                // The loop holds the cap itself; a blocking swap would stack on top of it.
                SDL_GL_SetSwapInterval(0);
                GraphicsDevice::AdoptWindowContext();
                UpdateDrawableSize();
#if defined(__EMSCRIPTEN__)
                emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnPageResize);
#endif
            }
        }
    }
    if (!window_) {
        config_.headless = true;
        if (!config.draw)
            Log::Info("app: running headless without drawing");
        else if (!GraphicsDevice::InitHeadless())
            Log::Warning("app: no OpenGL (", GraphicsDevice::LastError(), "): running headless without drawing");
        renderer.SetOffscreenTarget(config.width, config.height);
        Input::SetScreenSize({static_cast<float>(config.width), static_cast<float>(config.height)});
    }
    lastCounter_ = SDL_GetPerformanceCounter();
    frameStart_ = lastCounter_;
    return true;
}

void App::Close() {
#if defined(__EMSCRIPTEN__)
    if (window_) emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
#endif
    if (glContext_) {
        // GL objects still alive after this must not touch GL any more.
        GraphicsDevice::ReleaseWindowContext();
        SDL_GL_DeleteContext(glContext_);
        glContext_ = nullptr;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (sdlVideo_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        // The last one out also shuts SDL's own helpers (its session bus connection).
        if (SDL_WasInit(0) == 0) SDL_Quit();
        sdlVideo_ = false;
    }
}

void App::UpdateDrawableSize() {
    SDL_GetWindowSize(window_, &windowW_, &windowH_);
    SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
    if (drawableW_ <= 0 || drawableH_ <= 0) return;  // minimised
    Renderer::Get().SetWindowTarget(drawableW_, drawableH_);
    Input::SetScreenSize({static_cast<float>(drawableW_), static_cast<float>(drawableH_)});
}

void App::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    Engine::Get().NotifyPause(paused);
}

void App::HandleEvent(const SDL_Event& e) {
    // Window points to drawable pixels, (0, 0) at the bottom left.
    auto toPixels = [this](float x, float y) {
        const float sx = windowW_ > 0 ? static_cast<float>(drawableW_) / windowW_ : 1.0f;
        const float sy = windowH_ > 0 ? static_cast<float>(drawableH_) / windowH_ : 1.0f;
        return glm::vec2(x * sx, static_cast<float>(drawableH_) - y * sy);
    };
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: quit_ = true; break;
        case SDL_APP_WILLENTERBACKGROUND: SetPaused(true); break;
        case SDL_APP_DIDENTERFOREGROUND: SetPaused(false); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: SetPaused(true); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED: SetPaused(false); break;
#if defined(__EMSCRIPTEN__)
                // The page's tab shown again (SDL tells of `visibilitychange` as hidden and shown).
                case SDL_WINDOWEVENT_SHOWN: SetPaused(false); break;
#endif
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    if (window_) UpdateDrawableSize();
                    break;
                case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Input::PointerDown(toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Input::PointerUp(toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                Input::PointerMove(toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Only the first finger down steers; the others are ignored until it lifts.
            const glm::vec2 p(e.tfinger.x * static_cast<float>(drawableW_), (1.0f - e.tfinger.y) * static_cast<float>(drawableH_));
            if (e.type == SDL_FINGERDOWN && !fingerDown_) {
                fingerDown_ = true;
                fingerId_ = e.tfinger.fingerId;
                Input::PointerDown(p);
            } else if (fingerDown_ && e.tfinger.fingerId == fingerId_) {
                if (e.type == SDL_FINGERMOTION) {
                    Input::PointerMove(p);
                } else if (e.type == SDL_FINGERUP) {
                    fingerDown_ = false;
                    Input::PointerUp(p);
                }
            }
            break;
        }
        case SDL_TEXTINPUT:
            if (UISystem* ui = Engine::Get().FindModule<UISystem>()) ui->TypeText(e.text.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Editing keys for a focused text field; Backspace repeats while held.
            if (UISystem* ui = Engine::Get().FindModule<UISystem>(); ui && e.type == SDL_KEYDOWN && ui->focused()) {
                if (e.key.keysym.sym == SDLK_BACKSPACE) ui->Backspace();
                else if (!e.key.repeat && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) ui->Submit();
            }
            Key k;
            if (e.key.repeat || !MapKey(e.key.keysym.sym, k)) break;
            if (e.type == SDL_KEYDOWN) Input::KeyDown(k);
            else Input::KeyUp(k);
            break;
        }
        default: break;
    }
}

bool App::BeginFrame() {
    frameStart_ = SDL_GetPerformanceCounter();
    Input::BeginFrame();
    if (window_) {
        // Text input (and a phone's on-screen keyboard) only while a text field has the focus.
        const UISystem* ui = Engine::Get().FindModule<UISystem>();
        const bool typing = ui && ui->focused();
        if (typing != (SDL_IsTextInputActive() == SDL_TRUE)) typing ? SDL_StartTextInput() : SDL_StopTextInput();
        SDL_Event e;
        while (SDL_PollEvent(&e)) HandleEvent(e);
    }
    return !quit_ && !Engine::Get().QuitRequested();
}

float App::FrameDelta() {
    float dt = config_.fixedDt;
    if (window_) {
        const uint64_t now = SDL_GetPerformanceCounter();
        const double real = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
        lastCounter_ = now;
        dt = static_cast<float>(std::clamp(real, 0.0, 0.25));
    }
    return config_.frameTime ? config_.frameTime(dt) : dt;
}

int App::FrameRateCap() { return Application::targetFrameRate > 0 ? Application::targetFrameRate : 60; }

void App::TakeScreenshot() {
    if (config_.screenshotPath.empty() || screenshotTaken_) return;
    screenshotTaken_ = true;
    screenshotWritten_ = Renderer::Get().SaveScreenshot(config_.screenshotPath);
}

void App::EndFrame() {
    if (config_.screenshotFrame >= 0 && Time::frameCount == config_.screenshotFrame) TakeScreenshot();
    if (!window_) return;
    SDL_GL_SwapWindow(window_);
#if defined(__EMSCRIPTEN__)
    return;  // the browser paces the frames: one per animation frame, never a sleep
#endif
    // Sleep away what is left of this frame's share of a second.
    const double period = 1.0 / FrameRateCap();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart_) / freq;
    if (spent < period) std::this_thread::sleep_for(std::chrono::duration<double>(period - spent));
}

void App::NotifyQuitOnce() {
    if (quitNotified_) return;
    quitNotified_ = true;
    Engine::Get().NotifyQuit();
}

int64_t App::Run(int64_t maxFrames, const std::function<bool()>& stop) {
    int64_t frames = 0;
    Engine& engine = Engine::Get();
#if defined(__EMSCRIPTEN__)
    if (window_) {
        // The browser calls each frame on its animation frame; this never returns (what is on the
        // stack stays, the code after the call does not run), as a phone's app never quits.
        static App* app;
        app = this;
        emscripten_set_main_loop(
            [] {
                if (!app->BeginFrame()) {
                    emscripten_cancel_main_loop();
                    app->NotifyQuitOnce();
                    return;
                }
                Engine::Get().RunFrame(app->FrameDelta());
                app->EndFrame();
            },
            0, 1);
    }
#endif
    while ((maxFrames < 0 || frames < maxFrames) && BeginFrame()) {
        engine.RunFrame(FrameDelta());
        EndFrame();
        ++frames;
        if (stop && stop()) break;
    }
    if (config_.screenshotFrame < 0) TakeScreenshot();
    if (!config_.screenshotPath.empty() && !screenshotTaken_)
        Log::Error("screenshot '", config_.screenshotPath, "' not written: the run ended after ", Time::frameCount,
                   " frames, before frame ", config_.screenshotFrame);
    NotifyQuitOnce();
    return frames;
}

}  // namespace br
