/*
 * Helpers that turn space-separated hex text into byte vectors and back, load bytes into a
 * MemoryStream and copy them out of it, and find which coded block yields a given decoded byte.
 * ToHex writes two uppercase digits per byte, so its output reads back through Hex.
 */
#pragma once

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/MemoryStream.h"

namespace qmv::test {

using Bytes = std::vector<uint8_t>;

// "02 61 62" -> {0x02, 0x61, 0x62}
inline Bytes Hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        out.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return out;
}

inline std::string ToHex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

inline Bytes Repeat(uint8_t value, size_t count) { return Bytes(count, value); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Sequence(uint8_t from, uint8_t to) {
    Bytes out;
    for (int v = from; v <= to; ++v)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

inline void Load(MemoryStream& stream, const Bytes& bytes) { stream.Assign(bytes.data(), bytes.size()); }

inline Bytes Content(const MemoryStream& stream) {
    return Bytes(stream.Data(), stream.Data() + stream.Size());
}

// Offset in a coded file of the block that makes the given decoded byte:
// where to damage a file so that a chosen byte of its data changes.
inline size_t CodedOffsetOf(const Bytes& coded, size_t decodedOffset) {
    size_t pos = 0, out = 0;
    // The last 4 bytes are never read as a block header, and an offset past the decoded data
    // returns where the walk stopped.
    while (pos + 4 < coded.size()) {
        const auto c = static_cast<int8_t>(coded[pos]);
        // A control byte c of 0 or more yields c+1 bytes from a block c+2 long, e.g. 2 yields 3
        // from 4. A negative c yields 1-c bytes from a 2-byte block, e.g. 0xFD (-3) yields 4.
        const size_t produced = c >= 0 ? size_t(c) + 1 : size_t(1 - c);
        if (out + produced > decodedOffset)
            return pos;
        out += produced;
        pos += c >= 0 ? size_t(c) + 2 : 2;
    }
    return pos;
}

} // namespace qmv::test
