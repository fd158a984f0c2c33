/*
 * Passes each analytics event to the sink, the observer and the tap, in that order, before Report
 * returns. Game events go the same way to their own observer and tap, but reach no sink. The
 * receivers are globals that stay in place until replaced, and an empty one is skipped.
 */
#include "engine/services/Analytics.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace br {
namespace {
std::unique_ptr<AnalyticsSink> g_sink;
Analytics::Observer g_observer;
Analytics::Observer g_tap;
GameEvents::Observer g_gameObserver;
GameEvents::Observer g_gameTap;
}  // namespace

namespace {
// Opening a FIFO for writing waits for a reader, and a device is no log: only a regular file (or
// none yet) is opened.
bool IsFileOrAbsent(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // If the status cannot be read, its type is neither of these and the file is refused.
    return status.type() == std::filesystem::file_type::not_found || std::filesystem::is_regular_file(status);
}
}  // namespace

JsonLinesSink::JsonLinesSink(const std::filesystem::path& file) {
    if (!IsFileOrAbsent(file)) {
        Log::Warning("analytics: ", file.string(), " is not a regular file; events are dropped");
        return;
    }
    out_.open(file, std::ios::app);
    if (!out_) Log::Warning("analytics: cannot write ", file.string(), "; events are dropped");
}

void JsonLinesSink::Send(const AnalyticsEvent& e) {
    // A stream that was never opened still tests as good, hence is_open(); after a failed write
    // the second test drops later events.
    if (!out_.is_open() || !out_) return;
    nlohmann::json line = {{"event", e.name}, {"frame", e.frame}, {"time", e.time}};
    if (!e.args.empty()) line["args"] = e.args;
    out_ << line.dump() << '\n';
    out_.flush();
}

void Analytics::Report(const std::string& name, nlohmann::json args) {
    AnalyticsEvent e{name, std::move(args), Time::frameCount, Time::time};
    if (g_sink) g_sink->Send(e);
    if (g_observer) g_observer(e);
    if (g_tap) g_tap(e);
}

std::unique_ptr<AnalyticsSink> Analytics::SetSink(std::unique_ptr<AnalyticsSink> sink) {
    // The swap leaves the old sink in the parameter, so the caller now owns it.
    std::swap(g_sink, sink);
    return sink;
}

AnalyticsSink* Analytics::Sink() { return g_sink.get(); }
void Analytics::SetObserver(Observer o) { g_observer = std::move(o); }
void Analytics::SetTap(Observer o) { g_tap = std::move(o); }

void GameEvents::Emit(nlohmann::json event) {
    if (!g_gameObserver && !g_gameTap) return;
    // Replaces any "frame" the caller set; a null event becomes an object here.
    event["frame"] = Time::frameCount;
    if (g_gameObserver) g_gameObserver(event);
    if (g_gameTap) g_gameTap(event);
}

void GameEvents::SetObserver(Observer o) { g_gameObserver = std::move(o); }
void GameEvents::SetTap(Observer o) { g_gameTap = std::move(o); }

}  // namespace br
