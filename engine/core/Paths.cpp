/*
 * Chooses, creates and remembers the data folder. The first DataDir call settles on a default
 * unless SetDataDir has already stored a path.
 */
#include "engine/core/Paths.h"

#include <cstdlib>
#include <system_error>

#include "engine/core/Log.h"

namespace br {
namespace {
std::filesystem::path g_dir;

std::filesystem::path DefaultDir() {
    // An unset, empty or relative value falls through to HOME, then to the temporary folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "blockroll";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "blockroll";
    return std::filesystem::temp_directory_path() / "blockroll";
}
}  // namespace

const std::filesystem::path& Paths::DataDir() {
    if (g_dir.empty()) SetDataDir(DefaultDir());
    return g_dir;
}

void Paths::SetDataDir(std::filesystem::path dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Failure only warns; the path is stored anyway.
    if (ec) Log::Warning("could not create data folder ", dir.string(), ": ", ec.message());
    g_dir = std::move(dir);
}

}  // namespace br
