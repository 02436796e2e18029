#pragma once

#include <cstddef>
#include <string>

namespace qmv {

// "1 path tile", "464 path tiles": a count with the word that fits it, for
// the summaries and the map's line of counts.
inline std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace qmv
