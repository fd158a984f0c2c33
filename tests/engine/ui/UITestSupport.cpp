/*
 * Gives tests an OpenGL context that needs no window or display, and reads back what they draw.
 * The context is made on the first request, kept for the rest of the process and left current on
 * the thread that asked. Drawing then goes to one framebuffer backed by a renderbuffer. A target
 * has to be made before clearing or reading, since both bind it and reading relies on its stored
 * size.
 */
#include "UITestSupport.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace br::test {

HeadlessGL* HeadlessGL::Get(std::string& error) {
    static HeadlessGL* instance = nullptr;
    static std::string failure;
    static bool tried = false;
    // The first attempt settles the result: later calls return the same pointer, or null with the
    // same stored reason.
    if (!tried) {
        tried = true;
        [&] {
            if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
                failure = "EGL_MESA_platform_surfaceless is not available";
                return;
            }
            EGLDisplay dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            EGLint major = 0, minor = 0;
            if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
                failure = "eglInitialize failed";
                return;
            }
            eglBindAPI(EGL_OPENGL_API);
            const EGLint ctxAttr[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
            EGLContext ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ctxAttr);
            // The context is current without a surface, so it has no default framebuffer to draw
            // into until MakeTarget binds one.
            if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
                failure = "no GL 4.3 core context through EGL";
                return;
            }
            instance = new HeadlessGL();
        }();
    }
    error = failure;
    return instance;
}

void HeadlessGL::MakeTarget(int width, int height) {
    // Zero means no target yet. A later call deletes the old pair first, so changing the size does
    // not leak it.
    if (fbo_) {
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &color_);
    }
    width_ = width;
    height_ = height;
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glViewport(0, 0, width, height);
}

void HeadlessGL::Clear(float r, float g, float b, float a) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

std::vector<uint8_t> HeadlessGL::ReadPixels() const {
    std::vector<uint8_t> bottomUp(size_t(width_) * size_t(height_) * 4), out(bottomUp.size());
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t row = size_t(width_) * 4;
    // GL hands back the bottom row first. With a height of 3, output row 0 comes from row 2 and
    // row 2 from row 0.
    for (int y = 0; y < height_; ++y)
        std::copy_n(bottomUp.data() + size_t(height_ - 1 - y) * row, row, out.data() + size_t(y) * row);
    return out;
}

}  // namespace br::test
