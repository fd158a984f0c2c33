#include "engine/core/WallClock.h"

#include <charconv>
#include <limits>

namespace br {
namespace {
using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
// 100-ns ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t kEpochTicks = 621355968000000000LL;
constexpr uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFULL;
constexpr uint64_t kLocalKind = 0x8000000000000000ULL;

// Ticks since 0001-01-01: 0 ... 2^62 - 1.
int64_t TicksOf(int64_t binary) { return static_cast<int64_t>(static_cast<uint64_t>(binary) & kTicksMask); }
}  // namespace

int64_t WallClock::ToBinary(TimePoint t) {
    const int64_t ticks100ns = std::chrono::duration_cast<Ticks>(t.time_since_epoch()).count();
    const uint64_t ticks = static_cast<uint64_t>(ticks100ns + kEpochTicks) & kTicksMask;
    return static_cast<int64_t>(ticks | kLocalKind);
}

std::optional<WallClock::TimePoint> WallClock::FromBinary(int64_t binary) {
    // Both in range: ticks are below 2^62 and the epoch offset is positive.
    const int64_t sinceEpoch = TicksOf(binary) - kEpochTicks;
    using Rep = TimePoint::duration::rep;
    using Period = TimePoint::duration::period;
    static_assert(Period::num == 1);
    // A clock finer than the ticks (nanoseconds) multiplies and may overflow; a coarser one
    // (microseconds, as in the browser) only divides.
    if constexpr (Period::den > Ticks::period::den) {
        constexpr int64_t perTick = Period::den / Ticks::period::den;
        if (sinceEpoch > std::numeric_limits<Rep>::max() / perTick ||
            sinceEpoch < std::numeric_limits<Rep>::min() / perTick)
            return std::nullopt;
    }
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(Ticks(sinceEpoch)));
}

std::optional<int64_t> WallClock::ParseBinary(std::string_view text) {
    int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
}

double WallClock::SecondsSince(int64_t binary, TimePoint now) {
    const int64_t nowTicks = TicksOf(ToBinary(now));
    // Both below 2^62: the difference fits.
    return static_cast<double>(nowTicks - TicksOf(binary)) / static_cast<double>(Ticks::period::den);
}

}  // namespace br
