#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/runtime/Engine.h"

#if defined(__SANITIZE_ADDRESS__)
// The GL driver keeps its thread-locals in blocks made when it is loaded. The sanitizer runtime's
// hook on the lookup of such blocks takes some of them (those that happen to start 16 bytes into a
// page) for an older C library's layout and hands the leak check a made-up range, in which its
// tracer then crashes at exit ("Tracer caught signal 11") after every test passed. Without the hook
// those blocks are not searched for pointers; nothing of ours lives there.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // No sound card in CI: the real OpenAL path, into nothing, without ALSA complaining.
    setenv("ALSOFT_DRIVERS", "null", 0);
    // Tests never touch the player's real data folder.
    auto dir = std::filesystem::temp_directory_path() / ("blockroll-test-" + std::to_string(::getpid()));
    br::Paths::SetDataDir(dir);
    br::Log::SetQuiet(true);
    // Screenshots go into a folder that exists (they make none of their own).
    std::error_code made;
    std::filesystem::create_directories(BR_SCREENSHOT_DIR, made);
    int rc = RUN_ALL_TESTS();
    // The sound mixer's and the GL driver's threads end before the leak check at exit, which
    // cannot always stop threads that are still winding down.
    br::Engine::Reset();
    br::GraphicsDevice::ShutdownHeadless();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
