#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/runtime/Engine.h"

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
