#pragma once
// The one OpenGL context of the process: a window's (the platform layer hands it over) or a
// headless one made through EGL surfaceless, with no display at all. Everything in engine/render
// asks HasGL() before touching GL, so a machine without GL still runs the game, undrawn.
//
//   if (!br::GraphicsDevice::InitHeadless()) br::Log::Warning("no GL, so nothing is drawn: ", br::GraphicsDevice::LastError());
#include <cstdint>
#include <string>

namespace br {

enum class GraphicsBackend { None, Headless, Window };

class GraphicsDevice {
public:
    // Makes (once) a GL 4.3 core context through EGL surfaceless Mesa and makes it current.
    // True when a context is current afterwards (also when one already was).
    [[nodiscard]] static bool InitHeadless();
    // Lets go of the headless context (InitHeadless makes it current again). Tests use it to
    // see the no-GL path.
    static void ReleaseHeadless();
    // Ends the headless context and display, so the driver's worker threads
    // are joined before the process exits (InitHeadless would make a new one). Call it once
    // nothing draws any more.
    static void ShutdownHeadless();
    // The window's context is current: record it (called by the platform layer).
    static void AdoptWindowContext();
    // The window is going away with its context: GL objects must not be touched any more.
    static void ReleaseWindowContext();

    static bool HasGL() { return backend_ != GraphicsBackend::None; }
    // Changes whenever another context becomes current. GL names belong to one context: an
    // object made under an older generation makes its GL side anew, and never deletes names
    // that are not its context's.
    static uint32_t Generation() { return generation_; }
    // True when names made under `generation` may be used (and deleted) now.
    static bool Owns(uint32_t generation) { return HasGL() && generation == generation_; }
    static GraphicsBackend Backend() { return backend_; }
    static const std::string& LastError() { return error_; }
    // "llvmpipe (LLVM 15.0.6, 256 bits) / 4.5 (Core Profile) Mesa 22.3.6", for logs and benches.
    static std::string Describe();

private:
    static inline GraphicsBackend backend_ = GraphicsBackend::None;
    static inline std::string error_;
    static inline uint32_t generation_ = 0;
};

}  // namespace br
