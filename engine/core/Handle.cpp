/*
 * Hands out object ids and recycles their slots, raising a slot's generation on release so that
 * older ids stop matching.
 */
#include "engine/core/Handle.h"

namespace br {
namespace {
std::vector<uint32_t> g_free;
size_t g_live = 0;
}  // namespace

std::vector<uint32_t>& HandleTable::Generations() {
    // Slot 0 is taken from the start, so the first id gets index 1.
    static std::vector<uint32_t> gens{0};
    return gens;
}

ObjectId HandleTable::Allocate() {
    auto& gens = Generations();
    ++g_live;
    if (!g_free.empty()) {
        uint32_t index = g_free.back();
        g_free.pop_back();
        return {index, gens[index]};
    }
    gens.push_back(1);
    return {static_cast<uint32_t>(gens.size() - 1), 1};
}

void HandleTable::Release(ObjectId id) {
    auto& gens = Generations();
    // Ignoring a stale id keeps a slot from entering g_free twice.
    if (!IsAlive(id)) return;
    // Skip 0 on wrap so a stale id never matches again.
    if (++gens[id.index] == 0) gens[id.index] = 1;
    g_free.push_back(id.index);
    --g_live;
}

size_t HandleTable::LiveCount() { return g_live; }

}  // namespace br
