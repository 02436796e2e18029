/*
 * Lays out an nlohmann ordered_json value as sv4tool's text, by recursion. An object gets one
 * member per line. An array stays on one line when it holds no object or array, and gets one
 * element per line otherwise. Scalars are written by the library's dump, with bytes that are not
 * UTF-8 replaced. indent is the value's own depth, and its members go one level, two spaces,
 * deeper.
 */
#include "cli/JsonText.h"

#include <algorithm>

namespace qmv::cli {

std::string JsonText(const Json& value, int indent) {
    const std::string pad(static_cast<size_t>(indent) * 2, ' ');
    const std::string inner(static_cast<size_t>(indent + 1) * 2, ' ');
    if (value.is_object()) {
        if (value.empty())
            return "{}";
        std::string out = "{\n";
        size_t i = 0;
        for (const auto& [key, member] : value.items()) {
            // A key is dumped with the replace handler too, so a key that is not UTF-8 gives text
            // instead of a thrown type_error.
            out += inner + Json(key).dump(-1, ' ', false, Json::error_handler_t::replace) + ": " +
                   JsonText(member, indent + 1);
            // Every member but the last is followed by a comma: with three members, i becomes 1
            // and 2 (comma), then 3 (none).
            out += ++i < value.size() ? ",\n" : "\n";
        }
        return out + pad + "}";
    }
    if (value.is_array()) {
        if (value.empty())
            return "[]";
        // Plain lists stay on one line: ["a","b"] prints as ["a", "b"], while [{"x":1}] puts the
        // object on its own indented line.
        const bool flat = std::none_of(value.begin(), value.end(), [](const Json& v) { return v.is_structured(); });
        std::string out = "[";
        for (size_t i = 0; i < value.size(); ++i) {
            if (flat)
                out += (i ? ", " : "") + JsonText(value[i], indent + 1);
            else
                out += (i ? ",\n" : "\n") + inner + JsonText(value[i], indent + 1);
        }
        return out + (flat ? "]" : "\n" + pad + "]");
    }
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace qmv::cli
