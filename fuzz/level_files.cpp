// libFuzzer target for the level list and level item readers. The first byte picks the reader;
// the rest is the file. Whatever a file holds, reading must end in a record or an error line,
// and a record that was read must survive being written and read again unchanged.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DBR_FUZZ=ON \
//         -DBR_TESTS=OFF -DBR_BENCH=OFF
//   cmake --build build-fuzz --target fuzz_level_files
//   ./build-fuzz/fuzz_level_files -runs=1000000 fuzz/corpus/level_files
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "game/levels/LevelData.h"

namespace {
[[noreturn]] void Broken(const char* what, const std::string& error) {
    std::fprintf(stderr, "round trip broken: %s %s\n", what, error.c_str());
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    if (data[0] & 1) {
        auto list = LevelFiles::ReadLevelList(text, "fuzz.json", error);
        if (!list) {
            if (error.empty()) Broken("list failed without an error", error);
            return 0;
        }
        auto again = LevelFiles::ReadLevelList(LevelFiles::WriteLevelList(*list), "again.json", error);
        if (!again || again->levelLists != list->levelLists) Broken("list", error);
    } else {
        auto items = LevelFiles::ReadLevelItems(text, "fuzz.json", error);
        if (!items) {
            if (error.empty()) Broken("items failed without an error", error);
            return 0;
        }
        auto again = LevelFiles::ReadLevelItems(LevelFiles::WriteLevelItems(*items), "again.json", error);
        if (!again || again->items.size() != items->items.size()) Broken("items", error);
        for (size_t i = 0; i < items->items.size(); ++i) {
            const auto &a = items->items[i], &b = again->items[i];
            if (a.levelItemName != b.levelItemName || a.position != b.position || a.rotation != b.rotation ||
                a.materialNames != b.materialNames)
                Broken("item fields", a.levelItemName);
        }
    }
    return 0;
}
