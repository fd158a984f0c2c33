#pragma once
#include <filesystem>

namespace br {

// Where the player's data lives: $XDG_DATA_HOME/blockroll (or ~/.local/share/blockroll),
// unless --data-dir (or a test) sets another folder. Created on first use.
class Paths {
public:
    static const std::filesystem::path& DataDir();
    static void SetDataDir(std::filesystem::path dir);
};

}  // namespace br
