#pragma once
// The calendar clock, for the few things that must count time while the game is closed (lives
// coming back). Everything else reads br::Time. Tests set a fake clock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace br {

class WallClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static TimePoint Now() { return fake_ ? fake_() : std::chrono::system_clock::now(); }
    static void SetFake(std::function<TimePoint()> fake) { fake_ = std::move(fake); }

    // A local date-time as a signed 64-bit number: bit 63 set (a local time), bits 0-61 the
    // instant in UTC as 100-nanosecond ticks since 0001-01-01 00:00:00. Stored files use it.
    static int64_t ToBinary(TimePoint t);
    // The time point of a binary value; none when it lies outside what a TimePoint holds
    // (nanoseconds cover only the years 1678 to 2262, the encoding 0001 to beyond 9999).
    static std::optional<TimePoint> FromBinary(int64_t binary);
    // The decimal text of a binary value, as stored; none for anything else (garbage, a number
    // that does not fit 64 bits, trailing characters).
    static std::optional<int64_t> ParseBinary(std::string_view text);
    // Seconds from a binary value to `now`, negative when it lies after `now` (a clock set back).
    // Counted in ticks, so every value of the encoding works without overflow.
    static double SecondsSince(int64_t binary, TimePoint now);

private:
    static inline std::function<TimePoint()> fake_;
};

}  // namespace br
