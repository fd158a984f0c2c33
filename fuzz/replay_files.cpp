// libFuzzer target for the replay reader. Whatever a file holds, reading must end in a replay or
// an error line, never a crash, a hang or a huge allocation; a replay that was read must write
// and read again to the same bytes.
//
//   cmake --build build-fuzz --target fuzz_replay_files
//   scripts/fuzz build-fuzz 1000000 replay_files
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/replay/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto replay = ParseReplay(bytes, error);
    if (!replay) {
        if (error.empty()) {
            std::fprintf(stderr, "refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    const std::string once = EncodeReplay(*replay);
    auto again = ParseReplay(once, error);
    if (!again || EncodeReplay(*again) != once) {
        std::fprintf(stderr, "round trip broken: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
