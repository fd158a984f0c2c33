#pragma once
// Scripted input for headless runs: a text file of timed steps, one per line ('#' starts a comment).
//
//   at 1.0 action start        # at 1.0 s of real time call the named action
//   frame 30 key Space         # in frame 30 press (and next frame release) a key
//   at 2.5 tap 270 300         # press and release the pointer at pixel (270, 300), origin bottom left
//   at 2.5 down 270 300        # ... or press, move and release separately
//   at 2.6 move 300 300
//   at 2.7 up 300 300
//   at 3.0 click PlayButton    # click a UI control by its object name
//   at 9.0 quit
//
// Actions are named by the game (ScriptActions::Register); "click" goes to the handler the UI sets.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/runtime/Engine.h"

namespace br {

class ScriptActions {
public:
    using Action = std::function<void(const std::string& argument)>;
    static void Register(const std::string& name, Action action);
    static bool Run(const std::string& name, const std::string& argument = {});
    static bool Has(const std::string& name);
    // Told of every action that runs (a replay records them as input).
    using Listener = std::function<void(const std::string& name, const std::string& argument)>;
    static void SetListener(Listener listener);
    // Where on screen a control is (the UI tells), so "click NAME" taps it like a finger would.
    using Locator = std::function<std::optional<glm::vec2>(const std::string& objectName)>;
    static void SetLocator(Locator locator);
    static std::optional<glm::vec2> Locate(const std::string& objectName);
};

struct ScriptStep {
    bool byFrame = false;
    double at = 0;      // seconds of real time, or the frame number
    int64_t frame = 0;  // the frame number, exactly
    std::string verb;
    std::string argument;  // the rest of the line
    glm::vec2 point{0.0f};
    Key key = Key::Space;
    int line = 0;
};

// Parses a script; nothing and `error` ("file:line: problem") on a bad line.
std::optional<std::vector<ScriptStep>> ParseScript(const std::string& text, const std::string& source,
                                                   std::string& error);

// Reads a script file: a regular file of at most kMaxScriptBytes; nothing and `error` otherwise.
inline constexpr size_t kMaxScriptBytes = 1u << 20;
std::optional<std::vector<ScriptStep>> LoadScriptFile(const std::filesystem::path& file, std::string& error);

// Plays a script into the frame loop (in the input phase). Unknown actions or controls log a line.
class ScriptPlayer : public Module {
public:
    void Load(std::vector<ScriptStep> steps);
    void OnPhase(FramePhase phase) override;
    bool Finished() const { return next_ >= steps_.size() && releases_.empty(); }

private:
    void Execute(const ScriptStep& s);
    std::vector<ScriptStep> steps_;
    size_t next_ = 0;
    std::vector<std::function<void()>> releases_;  // run one frame after a press
};

}  // namespace br
