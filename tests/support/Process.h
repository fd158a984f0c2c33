#pragma once
// Runs the game's executable for whole-game tests and collects what it printed.
#include <string>
#include <vector>

namespace br::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::vector<std::string> Lines() const;
};

// Runs `program args...` with the given extra environment ("NAME=value"), waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {});
// The blockroll executable of this build.
std::string GameBinary();

}  // namespace br::test
