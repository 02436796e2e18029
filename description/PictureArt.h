#pragma once

#include <cstddef>

namespace qmv {

// The picture files of description/pictures, built into the program.
struct ArtFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

extern const ArtFile kArtFiles[];
extern const std::size_t kArtFileCount;

} // namespace qmv
