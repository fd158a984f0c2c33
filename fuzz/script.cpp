// The headless script reader. Every step read has a moment that can be waited for: a finite time
// or a whole frame number, never negative.
#include <cmath>
#include <cstdint>

#include "engine/input/Script.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto steps = br::ParseScript(text, "fuzz.txt", error);
    if (!steps) {
        if (error.empty()) fuzz::Broken("script refused without an error");
        return 0;
    }
    for (const br::ScriptStep& s : *steps) {
        if (!std::isfinite(s.at) || s.at < 0) fuzz::Broken("a step without a moment", s.verb);
        if (s.byFrame && (s.at != std::floor(s.at) || s.at > 9.2e18)) fuzz::Broken("a frame that is no 64-bit number");
        if (!std::isfinite(s.point.x) || !std::isfinite(s.point.y)) fuzz::Broken("a point off every screen");
    }
    return 0;
}
