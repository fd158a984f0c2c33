#include "engine/core/WallClock.h"

namespace br {
namespace {
// 100-ns ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t kEpochTicks = 621355968000000000LL;
constexpr uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFULL;
constexpr uint64_t kLocalKind = 0x8000000000000000ULL;
}  // namespace

int64_t WallClock::ToBinary(TimePoint t) {
    const auto ticks100ns = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
                                t.time_since_epoch())
                                .count();
    const uint64_t ticks = static_cast<uint64_t>(ticks100ns + kEpochTicks) & kTicksMask;
    return static_cast<int64_t>(ticks | kLocalKind);
}

WallClock::TimePoint WallClock::FromBinary(int64_t binary) {
    const int64_t ticks = static_cast<int64_t>(static_cast<uint64_t>(binary) & kTicksMask);
    const std::chrono::duration<int64_t, std::ratio<1, 10000000>> since(ticks - kEpochTicks);
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(since));
}

}  // namespace br
