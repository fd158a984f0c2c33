#pragma once
// Shared by the fuzz targets: a quiet log, a scratch resources folder and the one rule every
// reader keeps (a refusal always says why).
#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace fuzz {

[[noreturn]] inline void Broken(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz: broken: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// Log lines are dropped: a reader under attack logs a lot, and printing them is most of the time.
inline void QuietLog() {
    static const bool done = [] {
        br::Log::SetSink([](br::LogLevel, std::string_view) {});
        setenv("ALSOFT_DRIVERS", "null", 0);  // templates may hold audio sources: never a real device
        return true;
    }();
    (void)done;
}

// A resources root of our own under the temporary folder, so inputs can be read as files.
inline const std::filesystem::path& ScratchRoot() {
    static const std::filesystem::path root = [] {
        auto r = std::filesystem::temp_directory_path() / ("br-fuzz-" + std::to_string(::getpid())) / "Resources";
        std::filesystem::create_directories(r);
        br::Resources::SetRoot(r);
        return r;
    }();
    return root;
}

inline void WriteScratch(const std::string& name, std::string_view bytes) {
    const auto p = ScratchRoot() / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz
