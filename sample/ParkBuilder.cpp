/*
 * Builds the bytes of a synthetic saved game. Decoded lays out the 16 header bytes, then each
 * tile's 8-byte elements in tile order, then the trailing bytes, then the inner value. Encoded and
 * EncodeBytes pass those bytes through EncodeSavedGame. ElementOffset finds where an element lands
 * in that layout.
 */
#include "sample/ParkBuilder.h"

#include <stdexcept>

#include "platform/MemoryStream.h"
#include "savegame/SaveGame.h"
#include "scenery/Scenery.h"

namespace qmv::sample {

Element PlainElement(uint8_t kind, uint8_t b4, uint8_t b5, uint8_t b6) {
    return Element{kind, 0x00, 0x00, 0x00, b4, b5, b6, 0x00};
}

Element PathElement(uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b0) {
    return Element{b0, 0x00, 0x11, 0x22, b4, b5, b6, 0x33};
}

Element SceneryElement(uint8_t b4, uint8_t b0) { return Element{b0, 0x00, 0x44, 0x55, b4, 0x66, 0x77, 0x88}; }

// Each tile starts as one all-zero plain element, and the header bytes count up from 0xA0.
SavedGameBuilder::SavedGameBuilder() : tiles_(kMapTiles, std::vector<Element>{PlainElement()}) {
    for (size_t i = 0; i < header_.size(); ++i)
        header_[i] = static_cast<uint8_t>(0xA0 + i);
}

std::vector<uint8_t> SavedGameBuilder::Decoded() const {
    std::vector<uint8_t> out(header_.begin(), header_.end());
    for (const auto& tile : tiles_) {
        if (tile.empty())
            throw std::logic_error("a tile needs at least one element");
        for (size_t i = 0; i < tile.size(); ++i) {
            Element e = tile[i];
            // Only the last element of a tile has a high nibble of 8 in byte 1.
            const uint8_t low = e[1] & 0x0F;
            // Example: a byte 1 of 0x85 inside a tile becomes 0x05, so it cannot mark an end; 0x35
            // stays 0x35; the last element gets 0x80 with its low nibble.
            e[1] = i + 1 == tile.size() ? uint8_t(0x80 | low) : uint8_t(((e[1] >> 4) == 8 ? 0x00 : e[1] & 0xF0) | low);
            out.insert(out.end(), e.begin(), e.end());
        }
    }
    out.insert(out.end(), trailing_.begin(), trailing_.end());
    // Low byte first.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(inner_ >> (8 * i)));
    return out;
}

std::vector<uint8_t> SavedGameBuilder::Encoded(const std::string& fileName) const {
    return EncodeBytes(Decoded(), fileName);
}

size_t SavedGameBuilder::ElementOffset(int tile, size_t element) const {
    size_t offset = kMapStart;
    // at() throws for a tile index past the map; each earlier tile adds its element count times
    // kElementSize.
    for (int t = 0; t < tile; ++t)
        offset += tiles_.at(static_cast<size_t>(t)).size() * kElementSize;
    return offset + element * kElementSize;
}

std::vector<uint8_t> EncodeBytes(std::vector<uint8_t> decoded, const std::string& fileName) {
    MemoryStream stream;
    stream.Assign(decoded.data(), decoded.size());
    EncodeSavedGame(stream, fileName);
    // The result is read back out of the stream that EncodeSavedGame was given.
    return {stream.Data(), stream.Data() + stream.Size()};
}

} // namespace qmv::sample
