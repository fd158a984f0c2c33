#pragma once
// Catches the log lines written while it lives (or until Stop), then puts the previous sink back.
// Fixtures that catch for a whole test hold one in a std::optional, made in SetUp.
//
//   LogCapture log(LogLevel::Warning);   // warnings and errors only
//   EXPECT_FALSE(LoadClip("Sounds/Float"));
//   ASSERT_EQ(log.lines.size(), 1u);
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace br::test {

class LogCapture {
public:
    explicit LogCapture(LogLevel least = LogLevel::Info) {
        previous_ = Log::SetSink([this, least](LogLevel level, std::string_view line) {
            if (level >= least) lines.emplace_back(line);
        });
    }
    ~LogCapture() { Stop(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Back to the previous sink now; later lines are not caught.
    void Stop() {
        if (!stopped_) Log::SetSink(std::move(previous_));
        stopped_ = true;
    }

    std::vector<std::string> lines;

private:
    Log::Sink previous_;
    bool stopped_ = false;
};

}  // namespace br::test
