#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace qmv::cli {

using Json = nlohmann::ordered_json;

// The JSON text sv4tool prints: objects one member per line, indented by
// two spaces a level, lists of plain values on one line, keys in the order
// they were added. Scalars are written by the library, text that is not
// UTF-8 with the replacement character, so the output always parses.
std::string JsonText(const Json& value, int indent = 0);

} // namespace qmv::cli
