#pragma once
// The one strict reader for JSON that comes from files (templates, scenes, materials, levels).
// It never throws and never builds a document deeper or larger than its limits; every failure is
// one error text: "<source>:<line>:<column>: <problem>" for text that is not JSON (a NUL byte
// anywhere, which the library would take as the end of the document, counts as not JSON) and
// "<source>: <JSON path>: <problem>" for a value refused while parsing (a number beyond a double,
// a NUL inside a string, nesting too deep).
//
//   // given: std::string_view text
//   std::string error;
//   auto doc = br::ReadJson(text, "Materials/Red.json", error);
//   if (!doc) { br::Log::Error(error); return; }
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace br {

struct JsonLimits {
    size_t maxBytes = 16u << 20;
    int maxDepth = 64;  // arrays and objects inside each other
};

[[nodiscard]] std::optional<nlohmann::json> ReadJson(std::string_view text, const std::string& source, std::string& error,
                                       const JsonLimits& limits = {});

}  // namespace br
