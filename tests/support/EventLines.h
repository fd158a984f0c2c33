#pragma once
// Reading back what a run printed under --events: one JSON object a line, each with its "frame".
//
//   const int64_t start = FrameOf(run.lines, {{"state", "PLAY"}});
//   EXPECT_EQ(CountLines(run.lines, {{"bomb", "exploded"}}), 1);
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace br::test {

// The n-th line (1-based) that has every key of `match` with its value, or null.
const nlohmann::json* FindLine(const std::vector<nlohmann::json>& lines, const nlohmann::json& match, int nth = 1);
// The frame of that line, or -1.
int64_t FrameOf(const std::vector<nlohmann::json>& lines, const nlohmann::json& match, int nth = 1);
// How many lines match.
int CountLines(const std::vector<nlohmann::json>& lines, const nlohmann::json& match);

}  // namespace br::test
