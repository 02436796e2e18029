#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qmv::sample {

using Element = std::array<uint8_t, 8>;

// Elements by role. Byte 1 is filled in by the builder (end-of-tile mark),
// so what is given here for it only keeps its low nibble.
Element PlainElement(uint8_t kind = 0x00, uint8_t b4 = 0, uint8_t b5 = 0, uint8_t b6 = 0);
Element PathElement(uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b0 = 0x04);
Element SceneryElement(uint8_t b4, uint8_t b0 = 0x18);

// A saved game: 16 bytes in front of the map, 16,384 tiles of elements,
// trailing park data and an inner value.
class SavedGameBuilder {
public:
    SavedGameBuilder();

    std::array<uint8_t, 16>& Header() { return header_; }
    // The elements of one tile (row * 128 + column). Every tile starts with
    // one plain element; a tile must keep at least one.
    std::vector<Element>& Tile(int index) { return tiles_.at(static_cast<size_t>(index)); }
    std::vector<uint8_t>& Trailing() { return trailing_; }
    // 0 stays 0; anything else is replaced by the data checksum on encoding.
    void SetInnerValue(uint32_t value) { inner_ = value; }

    // The decoded data, with the inner value as set (not yet refreshed).
    std::vector<uint8_t> Decoded() const;
    // The saved game as the encoder writes it for a file of that name.
    std::vector<uint8_t> Encoded(const std::string& fileName = "park.SV4") const;

    // Byte offset of element e of a tile in the decoded data.
    size_t ElementOffset(int tile, size_t element) const;

private:
    std::array<uint8_t, 16> header_{};
    std::vector<std::vector<Element>> tiles_;
    std::vector<uint8_t> trailing_;
    uint32_t inner_ = 1;
};

// Encodes decoded data as the program does, for a file of that name.
std::vector<uint8_t> EncodeBytes(std::vector<uint8_t> decoded, const std::string& fileName = "park.SV4");

} // namespace qmv::sample
