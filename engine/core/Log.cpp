/*
 * Routes log lines and failed assertions. Write drops quieted Info lines, escapes control
 * characters, then hands the line to the installed sink or, with none, to stderr. The sink, quiet
 * flag and assertion hook are process-wide.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>

namespace br {
namespace {
Log::Sink& CurrentSink() {
    // Built on first use, so logging also works while other files' statics are being initialised.
    static Log::Sink sink;
    return sink;
}
bool g_quiet = false;
AssertHook g_assertHook = nullptr;
}  // namespace

std::string Log::Escape(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so UTF-8 bytes from 0x80 up pass the test below and are copied unchanged.
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7f) {
            out += static_cast<char>(c);
            continue;
        }
        out += '\\';
        switch (c) {
            case '\n': out += 'n'; break;
            case '\r': out += 'r'; break;
            case '\t': out += 't'; break;
            default:
                out += 'x';
                // High digit first: byte 0x1b gives 1, then b.
                out += hex[c >> 4];
                out += hex[c & 15];
        }
    }
    return out;
}

void Log::Write(LogLevel level, std::string_view raw) {
    if (level == LogLevel::Info && g_quiet) return;
    // Lines carry names from data (item names, file names); a newline or other control character
    // in one must never start a forged line of its own, so every such byte is written escaped.
    std::string escaped;
    // Views raw unless something needs escaping; escaped is declared outside the loop because line
    // may point into it until the end.
    std::string_view line = raw;
    for (unsigned char c : raw)
        if (c < 0x20 || c == 0x7f) {
            escaped = Escape(raw);
            line = escaped;
            break;
        }
    if (auto& sink = CurrentSink()) {
        sink(level, line);
        return;
    }
    const char* prefix = level == LogLevel::Info ? "" : level == LogLevel::Warning ? "warning: " : "error: ";
    // The explicit length is needed because a string_view need not end in NUL.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
}

Log::Sink Log::SetSink(Sink sink) {
    Sink old = std::move(CurrentSink());
    // Setting an empty sink brings back stderr output.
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
        // If the hook returns, execution continues after the failed assertion.
        g_assertHook(expr, file, line, message);
        return;
    }
    AssertFailed(expr, file, line, message);
}

}  // namespace br
