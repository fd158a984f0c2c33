#include "engine/render/GraphicsDevice.h"

#include "engine/render/GL.h"

#if !BR_GLES
#include <dlfcn.h>
#include <epoxy/egl.h>
#include <link.h>
#endif

#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace br {
#if BR_GLES
// In the browser the only context is the page's WebGL2 canvas, which the window brings.
bool GraphicsDevice::InitHeadless() {
    if (backend_ != GraphicsBackend::None) return true;
    error_ = "no headless OpenGL in the browser";
    return false;
}
void GraphicsDevice::ReleaseHeadless() {}
void GraphicsDevice::ShutdownHeadless() {}
#else
namespace {
EGLDisplay g_display = EGL_NO_DISPLAY;
EGLContext g_context = EGL_NO_CONTEXT;

bool Fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

EGLDisplay OpenSurfacelessDisplay() {
    // Needs only the client extensions: no X, no Wayland, no DRM device.
    const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const std::string exts = ext ? ext : "";
    if (exts.find("EGL_MESA_platform_surfaceless") == std::string::npos) return EGL_NO_DISPLAY;
    if (exts.find("EGL_EXT_platform_base") != std::string::npos)
        return eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// Takes a reference on the loaded GL driver modules, so terminating the display does not unload
// them: the few allocations the driver keeps for good must still be named by their module when
// the leak check at exit looks at them (it is told to leave the driver's alone).
void PinDriverModules() {
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos || name.find("libgallium") != std::string::npos ||
                name.find("libLLVM") != std::string::npos)
                static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &names);
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}
}  // namespace

bool GraphicsDevice::InitHeadless() {
    if (backend_ != GraphicsBackend::None) return true;
    if (g_context != EGL_NO_CONTEXT) {
        if (eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_context)) {
            backend_ = GraphicsBackend::Headless;
            ++generation_;
            return true;
        }
    }
    g_display = OpenSurfacelessDisplay();
    if (g_display == EGL_NO_DISPLAY) return Fail(error_, "EGL has no surfaceless platform");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(g_display, &major, &minor)) return Fail(error_, "eglInitialize failed");
    PinDriverModules();
    if (!eglBindAPI(EGL_OPENGL_API)) return Fail(error_, "EGL cannot bind desktop OpenGL");
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // A context with no config is fine too (we draw into our own framebuffer object).
    if (!eglChooseConfig(g_display, configAttribs, &config, 1, &count) || count == 0) config = nullptr;
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    g_context = eglCreateContext(g_display, config, EGL_NO_CONTEXT, contextAttribs);
    if (g_context == EGL_NO_CONTEXT) return Fail(error_, "no OpenGL 4.3 core context through EGL");
    if (!eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_context))
        return Fail(error_, "eglMakeCurrent without a surface failed");
    if (epoxy_gl_version() < 43) return Fail(error_, "OpenGL below 4.3");
    backend_ = GraphicsBackend::Headless;
    ++generation_;
    Log::Info("graphics: headless ", Describe());
    return true;
}

void GraphicsDevice::ReleaseHeadless() {
    if (backend_ != GraphicsBackend::Headless) return;
    eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    backend_ = GraphicsBackend::None;
}

void GraphicsDevice::ShutdownHeadless() {
    if (g_display == EGL_NO_DISPLAY) return;
    if (backend_ == GraphicsBackend::Headless) backend_ = GraphicsBackend::None;
    eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (g_context != EGL_NO_CONTEXT) eglDestroyContext(g_display, g_context);
    // Terminating the display is what stops the driver's threads.
    eglTerminate(g_display);
    eglReleaseThread();
    g_context = EGL_NO_CONTEXT;
    g_display = EGL_NO_DISPLAY;
    // Names of the old context are never deleted in a new one.
    ++generation_;
}

#endif

void GraphicsDevice::AdoptWindowContext() {
    backend_ = GraphicsBackend::Window;
    ++generation_;
    Log::Info("graphics: window ", Describe());
}

void GraphicsDevice::ReleaseWindowContext() {
    if (backend_ == GraphicsBackend::Window) backend_ = GraphicsBackend::None;
}

std::string GraphicsDevice::Describe() {
    if (backend_ == GraphicsBackend::None) return "none";
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(renderer ? renderer : "?") + " / " + (version ? version : "?");
}

}  // namespace br
