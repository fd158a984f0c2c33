/*
 * Searches parsed event lines for those that hold a given set of keys and values; finding, frame
 * lookup and counting share one matching rule. An empty match fits every line.
 */
#include "support/EventLines.h"

namespace br::test {
namespace {
bool Matches(const nlohmann::json& line, const nlohmann::json& match) {
    for (auto it = match.begin(); it != match.end(); ++it)
        if (!line.contains(it.key()) || line[it.key()] != it.value()) return false;
    return true;
}
}  // namespace

const nlohmann::json* FindLine(const std::vector<nlohmann::json>& lines, const nlohmann::json& match, int nth) {
    // nth drops by one per match, so with 2 the first match leaves 1 and the second returns. The
    // pointer refers into the caller's vector and is good only while that is unchanged.
    for (const auto& l : lines)
        if (Matches(l, match) && --nth == 0) return &l;
    return nullptr;
}

int64_t FrameOf(const std::vector<nlohmann::json>& lines, const nlohmann::json& match, int nth) {
    const nlohmann::json* l = FindLine(lines, match, nth);
    // A matching line without a frame also gives -1.
    return l ? l->value("frame", int64_t{-1}) : -1;
}

int CountLines(const std::vector<nlohmann::json>& lines, const nlohmann::json& match) {
    int n = 0;
    for (const auto& l : lines) n += Matches(l, match);
    return n;
}

}  // namespace br::test
