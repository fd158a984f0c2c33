#pragma once
// Development log and the programmer-error hook.
//
// Recoverable problems (a bad file, a missing device) log one clear line and return a result.
// Programmer errors go through BR_ASSERT, whose hook tests may replace.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace br {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    template <class... A> static void Info(const A&... a) { Write(LogLevel::Info, Join(a...)); }
    template <class... A> static void Warning(const A&... a) { Write(LogLevel::Warning, Join(a...)); }
    template <class... A> static void Error(const A&... a) { Write(LogLevel::Error, Join(a...)); }

    // One line: control characters in it (a newline inside a name read from a file) are escaped.
    static void Write(LogLevel level, std::string_view line);
    // Control characters as \n, \r, \t or \xNN; every other byte as it is.
    static std::string Escape(std::string_view text);
    // Replaces where lines go (stderr by default); returns the previous sink.
    static Sink SetSink(Sink sink);
    // Drops Info lines (the headless runner keeps stdout for events, stderr quiet).
    static void SetQuiet(bool quiet);

    template <class... A> static std::string Join(const A&... a) {
        std::ostringstream s;
        (s << ... << a);
        return s.str();
    }
};

using AssertHook = void (*)(const char* expr, const char* file, int line, const std::string& message);
// The hook that a failed assertion calls; the default prints and aborts.
AssertHook SetAssertHook(AssertHook hook);
[[noreturn]] void AssertFailed(const char* expr, const char* file, int line, const std::string& message);
void CallAssertHook(const char* expr, const char* file, int line, const std::string& message);

}  // namespace br

#define BR_ASSERT(cond, ...)                                                              \
    do {                                                                                  \
        if (!(cond)) ::br::CallAssertHook(#cond, __FILE__, __LINE__, ::br::Log::Join("" __VA_OPT__(, ) __VA_ARGS__)); \
    } while (0)
