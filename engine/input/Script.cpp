/*
 * Turns script text into timed steps and plays them into Input during the input phase.
 * LoadScriptFile reads the text and ParseScript checks it line by line, so a bad verb, key or
 * position is reported before anything plays. ScriptPlayer then runs each step once its moment has
 * come and queues the releases that belong to presses for the next frame. Actions, listener and
 * locator are shared by the whole process and must be set before a step that needs them runs.
 */
#include "engine/input/Script.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace br {
namespace {
// Built on the first call, so an action can be registered from another file's static initializer
// whatever the initialization order.
std::map<std::string, ScriptActions::Action>& Actions() {
    static std::map<std::string, ScriptActions::Action> a;
    return a;
}
ScriptActions::Listener& TheListener() {
    static ScriptActions::Listener l;
    return l;
}
ScriptActions::Locator& TheLocator() {
    static ScriptActions::Locator l;
    return l;
}
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}
}  // namespace

void ScriptActions::Register(const std::string& name, Action action) { Actions()[name] = std::move(action); }
bool ScriptActions::Has(const std::string& name) { return Actions().count(name) > 0; }
bool ScriptActions::Run(const std::string& name, const std::string& argument) {
    auto it = Actions().find(name);
    if (it == Actions().end()) return false;
    // Told before the action runs, so an action that starts another one is reported first, in call
    // order.
    if (TheListener()) TheListener()(name, argument);
    it->second(argument);
    return true;
}
void ScriptActions::SetListener(Listener listener) { TheListener() = std::move(listener); }
void ScriptActions::SetLocator(Locator locator) { TheLocator() = std::move(locator); }
std::optional<glm::vec2> ScriptActions::Locate(const std::string& objectName) {
    return TheLocator() ? TheLocator()(objectName) : std::nullopt;
}

std::optional<std::vector<ScriptStep>> ParseScript(const std::string& text, const std::string& source,
                                                   std::string& error) {
    std::vector<ScriptStep> steps;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = source + ":" + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        // The comment is cut before trimming, so a '#' ends the line even inside an argument.
        // Without one, find gives npos and substr keeps the whole line. Trim also removes the '\r'
        // of Windows line endings.
        std::string line = Trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        std::istringstream words(line);
        ScriptStep s;
        s.line = lineNo;
        std::string when;
        words >> when;
        if (when == "at") {
            s.byFrame = false;
        } else if (when == "frame") {
            s.byFrame = true;
        } else {
            return fail("a step starts with 'at SECONDS' or 'frame N'");
        }
        std::string moment;
        words >> moment;
        if (s.byFrame) {
            // A whole number that fits the frame counter: "frame 1e30" or one beyond 64 bits would
            // otherwise wrap to some early frame.
            int64_t frame = 0;
            auto [end, ec] = std::from_chars(moment.data(), moment.data() + moment.size(), frame);
            // The end check refuses text that only starts with a number, such as "12x", where
            // from_chars stops at the x without an error.
            if (moment.empty() || ec != std::errc() || end != moment.data() + moment.size() || frame < 0)
                return fail("expected a frame number from 0 to " + std::to_string(INT64_MAX) + ", not '" +
                            moment.substr(0, 40) + "'");
            s.frame = frame;
            s.at = static_cast<double>(frame);
        } else {
            // strtod, not from_chars: the browser build's library has no floating-point from_chars.
            char* end = nullptr;
            const double at = moment.empty() ? -1.0 : std::strtod(moment.c_str(), &end);
            // strtod also accepts "nan" and "inf": !(at >= 0) is true for NaN, where at < 0 would
            // let it pass, and isfinite stops infinity.
            if (moment.empty() || end != moment.c_str() + moment.size() || !(at >= 0) || !std::isfinite(at))
                return fail("expected a time in seconds, not '" + moment.substr(0, 40) + "'");
            s.at = at;
        }
        if (!(words >> s.verb)) return fail("expected what to do");
        std::string rest;
        // For a verb with nothing after it, as in "at 9.0 quit", this leaves rest empty, and the
        // checks below decide whether that is allowed.
        std::getline(words, rest);
        s.argument = Trim(rest);
        if (s.verb == "tap" || s.verb == "down" || s.verb == "move" || s.verb == "up") {
            std::istringstream xy(s.argument);
            if (!(xy >> s.point.x >> s.point.y) || !std::isfinite(s.point.x) || !std::isfinite(s.point.y))
                return fail("'" + s.verb + "' takes a pixel position: x y");
        } else if (s.verb == "key") {
            if (!Input::KeyFromName(s.argument, s.key)) return fail("unknown key '" + s.argument + "'");
        } else if (s.verb == "action" || s.verb == "click") {
            if (s.argument.empty()) return fail("'" + s.verb + "' needs a name");
        } else if (s.verb != "quit") {
            return fail("unknown step '" + s.verb + "'");
        }
        steps.push_back(s);
    }
    return steps;
}

std::optional<std::vector<ScriptStep>> LoadScriptFile(const std::filesystem::path& file, std::string& error) {
    // Only a regular file, and only up to the cap: a folder, a FIFO or /dev/zero would be taken as
    // an empty script, block the start or be read until memory runs out.
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = file.string() + ": no such script";
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = file.string() + ": not a regular file";
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxScriptBytes) {
        error = file.string() + ": " + (ec ? ec.message() : std::to_string(size) + " bytes, more than the limit of " +
                                                            std::to_string(kMaxScriptBytes));
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    // Fails when the file could not be opened or ends before the size taken above. An empty file
    // reads zero bytes and becomes a script without steps.
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    return ParseScript(text, file.string(), error);
}

// Releases still queued from an earlier script are kept, so a key or pointer it pressed is let go
// in the next input phase.
void ScriptPlayer::Load(std::vector<ScriptStep> steps) {
    steps_ = std::move(steps);
    next_ = 0;
}

void ScriptPlayer::OnPhase(FramePhase phase) {
    if (phase != FramePhase::Input) return;
    // Last frame's releases go before this frame's steps: with a key tapped in two frames running,
    // the second KeyDown would otherwise find it still held and make no edge. Taking the list out
    // first leaves releases_ free for the presses below, which then wait a full frame.
    auto pending = std::move(releases_);
    releases_.clear();
    for (auto& r : pending) r();
    // Steps run in file order; each waits for its moment.
    while (next_ < steps_.size()) {
        const ScriptStep& s = steps_[next_];
        // "frame 30" is due once the counter reads 29, and frames 0 and 1 are both due at 0. The
        // small slack in the time test absorbs rounding: ten additions of 0.1 give
        // 0.9999999999999999, which still counts as 1.0.
        const bool due = s.byFrame ? Time::frameCount >= s.frame - 1
                                   : Time::realtimeSinceStartup + 1e-9 >= s.at;
        // A waiting step also holds back those after it, even if their own moment has passed; once
        // it is due, they follow in the same frame.
        if (!due) break;
        ++next_;
        Execute(s);
    }
}

void ScriptPlayer::Execute(const ScriptStep& s) {
    if (s.verb == "action") {
        const size_t space = s.argument.find(' ');
        std::string name = s.argument, arg;
        // The whole text is tried as a name first, so names may contain spaces. If "load level 3"
        // is not registered, "load" runs with the argument "level 3"; only the first space is
        // tried as a split.
        if (!ScriptActions::Has(name) && space != std::string::npos) {
            name = s.argument.substr(0, space);
            arg = Trim(s.argument.substr(space + 1));
        }
        if (!ScriptActions::Run(name, arg)) Log::Error("script line ", s.line, ": no action '", s.argument, "'");
    } else if (s.verb == "click") {
        // Looked up when the step runs, not when the script is parsed, so the control need only be
        // there at that moment. With no locator set this finds nothing either, and the step logs
        // an error without pressing.
        auto at = ScriptActions::Locate(s.argument);
        if (!at) {
            Log::Error("script line ", s.line, ": no control '", s.argument, "' on screen to click");
            return;
        }
        Input::PointerDown(*at);
        glm::vec2 p = *at;
        // Captures a copy, because the local point is gone when this runs a frame later. Until
        // then Finished() stays false, so the last click is not cut off before its release.
        releases_.push_back([p] { Input::PointerUp(p); });
    } else if (s.verb == "key") {
        Input::KeyDown(s.key);
        Key k = s.key;
        releases_.push_back([k] { Input::KeyUp(k); });
    } else if (s.verb == "tap") {
        Input::PointerDown(s.point);
        glm::vec2 p = s.point;
        releases_.push_back([p] { Input::PointerUp(p); });
    } else if (s.verb == "down") {
        // Queues no release: the pointer stays held over the following frames until an "up" step,
        // which is how a drag is written.
        Input::PointerDown(s.point);
    } else if (s.verb == "move") {
        Input::PointerMove(s.point);
    } else if (s.verb == "up") {
        Input::PointerUp(s.point);
    } else if (s.verb == "quit") {
        // The loop in OnPhase does not stop here, so later steps that are already due still run in
        // this frame.
        Engine::Get().RequestQuit();
    }
}

}  // namespace br
