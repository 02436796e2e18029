#pragma once

#include <string>
#include <vector>

#include "platform/Language.h"

namespace qmv {

// Two parts of a list of things, and the last two: "a, b" and "a and b",
// which together say "a, b and c".
inline std::string ListPair(const std::string& a, const std::string& b) {
    // TRANSLATORS: two of the things a list names, not the last two ("1 path
    // tile, 2 Sphinxes").
    return Format(Tr("%1$s, %2$s"), a, b);
}
inline std::string ListLastPair(const std::string& a, const std::string& b) {
    // TRANSLATORS: the last two things a list names ("1 path tile and 2
    // Sphinxes"); the first may be a list itself.
    return Format(Tr("%1$s and %2$s"), a, b);
}

// "a, b and c".
inline std::string JoinList(const std::vector<std::string>& parts) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text = i == 0 ? parts[i] : i + 1 == parts.size() ? ListLastPair(text, parts[i]) : ListPair(text, parts[i]);
    return text;
}

} // namespace qmv
