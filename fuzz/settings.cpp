// Stored settings as the game reads them back. The first byte picks the stored type (int, float
// or text) of each of the lives keys; the rest holds their values: 8 bytes for a number, a line
// for a text. Whatever the store holds, the lives read on start-up are 0 to 5 with a missing time
// of 0 to the regain time, never more than the stored count plus what the time since closing
// earns, and every getter returns without a sanitizer report.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/WallClock.h"
#include "engine/storage/Settings.h"
#include "fuzz/FuzzSupport.h"
#include "game/economy/LivesManager.h"

namespace {
struct Reader {
    const uint8_t* p;
    size_t n;
    template <class T>
    T Raw() {
        T v{};
        const size_t k = std::min(n, sizeof v);
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
    std::string Line() {
        size_t k = 0;
        while (k < n && p[k] != '\n') ++k;
        std::string s(reinterpret_cast<const char*>(p), k);
        const size_t used = k < n ? k + 1 : k;
        p += used;
        n -= used;
        return s;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    static const bool open = br::Settings::Open(fuzz::ScratchRoot().parent_path() / "settings.db");
    if (!open || size == 0) return 0;
    br::Settings::DeleteAll();
    Reader r{data + 1, size - 1};
    const char* keys[] = {"PlayerLives", "RemainingTimeForNextLife", "LastClosedTime"};
    for (int k = 0; k < 3; ++k) {
        switch ((data[0] >> (2 * k)) & 3) {
            case 0: break;  // missing
            case 1: br::Settings::SetInt(keys[k], r.Raw<int32_t>()); break;
            case 2: br::Settings::SetFloat(keys[k], r.Raw<float>()); break;
            case 3: br::Settings::SetString(keys[k], r.Line()); break;
        }
    }
    constexpr double T = 300;
    const auto now = br::WallClock::TimePoint(std::chrono::seconds(1798135200));  // a fixed day in 2026
    const int stored = std::clamp(br::Settings::GetInt("PlayerLives", 5), 0, 5);
    const auto c = LivesManager::ReadStored(T, now, 0.0f);
    if (c.lives < 0 || c.lives > 5) fuzz::Broken("lives outside 0...5");
    if (!(c.missing >= 0 && c.missing <= T)) fuzz::Broken("a missing time outside 0...T");
    if (c.lives < stored) fuzz::Broken("reading the store cost a life");
    if (c.lives > stored) {
        // Lives were gained: the close time read as a time before now, and no more than it earns.
        const auto binary = br::WallClock::ParseBinary(br::Settings::GetString("LastClosedTime"));
        const double e = binary ? std::max(0.0, br::WallClock::SecondsSince(*binary, now)) : 0.0;
        if (c.lives > stored + 1 + std::floor(e / T)) fuzz::Broken("more lives than the time earns");
    }
    for (const char* key : keys) {
        (void)br::Settings::GetInt(key, 7);
        (void)br::Settings::GetFloat(key, 7.0f);
        (void)br::Settings::GetString(key, "x");
    }
    return 0;
}
