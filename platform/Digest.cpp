#include "platform/Files.h"

#include <cstring>

namespace qmv {

// Eight bytes at a time with a multiply-and-rotate mix: fast enough to run
// over a whole park at every Save, and the same on every platform.
uint64_t DigestOf(const uint8_t* data, size_t size) {
    constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
    constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t h = kPrime2 ^ (static_cast<uint64_t>(size) * kPrime1);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        h ^= word * kPrime2;
        h = ((h << 31) | (h >> 33)) * kPrime1;
    }
    uint64_t tail = 0;
    if (size > i) // an empty buffer may have no storage at all
        std::memcpy(&tail, data + i, size - i);
    h ^= (tail + (size - i)) * kPrime2;
    h ^= h >> 29;
    h *= kPrime1;
    h ^= h >> 32;
    return h;
}

} // namespace qmv
