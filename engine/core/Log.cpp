#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>

namespace br {
namespace {
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
bool g_quiet = false;
AssertHook g_assertHook = nullptr;
}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
    if (level == LogLevel::Info && g_quiet) return;
    if (auto& sink = CurrentSink()) {
        sink(level, line);
        return;
    }
    const char* prefix = level == LogLevel::Info ? "" : level == LogLevel::Warning ? "warning: " : "error: ";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
}

Log::Sink Log::SetSink(Sink sink) {
    Sink old = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return old;
}

void Log::SetQuiet(bool quiet) { g_quiet = quiet; }

AssertHook SetAssertHook(AssertHook hook) {
    AssertHook old = g_assertHook;
    g_assertHook = hook;
    return old;
}

void AssertFailed(const char* expr, const char* file, int line, const std::string& message) {
    std::fprintf(stderr, "assertion failed: %s at %s:%d %s\n", expr, file, line, message.c_str());
    std::abort();
}

void CallAssertHook(const char* expr, const char* file, int line, const std::string& message) {
    if (g_assertHook) {
        g_assertHook(expr, file, line, message);
        return;
    }
    AssertFailed(expr, file, line, message);
}

}  // namespace br
