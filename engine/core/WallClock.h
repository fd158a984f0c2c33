#pragma once
// The calendar clock, for the few things that must count time while the game is closed (lives
// coming back). Everything else reads br::Time. Tests set a fake clock.
#include <chrono>
#include <cstdint>
#include <functional>

namespace br {

class WallClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static TimePoint Now() { return fake_ ? fake_() : std::chrono::system_clock::now(); }
    static void SetFake(std::function<TimePoint()> fake) { fake_ = std::move(fake); }

    // A local date-time as a signed 64-bit number: bit 63 set (a local time), bits 0-61 the
    // instant in UTC as 100-nanosecond ticks since 0001-01-01 00:00:00. Stored files use it.
    static int64_t ToBinary(TimePoint t);
    static TimePoint FromBinary(int64_t binary);

private:
    static inline std::function<TimePoint()> fake_;
};

}  // namespace br
