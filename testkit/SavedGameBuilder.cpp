#include "testkit/SavedGameBuilder.h"

#include <random>
#include <stdexcept>

#include "savegame/SaveGame.h"
#include "scenery/Scenery.h"

namespace qmv::testkit {

Element PlainElement(uint8_t kind, uint8_t b4, uint8_t b5, uint8_t b6) {
    return Element{kind, 0x00, 0x00, 0x00, b4, b5, b6, 0x00};
}

Element PathElement(uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b0) {
    return Element{b0, 0x00, 0x11, 0x22, b4, b5, b6, 0x33};
}

Element SceneryElement(uint8_t b4, uint8_t b0) { return Element{b0, 0x00, 0x44, 0x55, b4, 0x66, 0x77, 0x88}; }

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
            e[1] = i + 1 == tile.size() ? uint8_t(0x80 | low) : uint8_t(((e[1] >> 4) == 8 ? 0x00 : e[1] & 0xF0) | low);
            out.insert(out.end(), e.begin(), e.end());
        }
    }
    out.insert(out.end(), trailing_.begin(), trailing_.end());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(inner_ >> (8 * i)));
    return out;
}

std::vector<uint8_t> SavedGameBuilder::Encoded(const std::string& fileName) const {
    return EncodeBytes(Decoded(), fileName);
}

size_t SavedGameBuilder::ElementOffset(int tile, size_t element) const {
    size_t offset = kMapStart;
    for (int t = 0; t < tile; ++t)
        offset += tiles_.at(static_cast<size_t>(t)).size() * kElementSize;
    return offset + element * kElementSize;
}

std::vector<uint8_t> EncodeBytes(std::vector<uint8_t> decoded, const std::string& fileName) {
    MemoryStream stream;
    stream.Assign(decoded.data(), decoded.size());
    EncodeSavedGame(stream, fileName);
    return {stream.Data(), stream.Data() + stream.Size()};
}

std::vector<uint8_t> DecodeBytes(const std::vector<uint8_t>& coded) {
    MemoryStream stream;
    stream.Assign(coded.data(), coded.size());
    DecodeSavedGame(stream);
    return {stream.Data(), stream.Data() + stream.Size()};
}

SavedGameBuilder RealisticPark(size_t decodedSize, uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    SavedGameBuilder park;
    for (int t = 0; t < kMapTiles; ++t) {
        auto& tile = park.Tile(t);
        tile.clear();
        // Surface first, as in real parks, then up to three more elements.
        tile.push_back(PlainElement(0x00, uint8_t(pick(4)), 0x00, uint8_t(pick(2) * 0x10)));
        const int extra = pick(10) < 6 ? 0 : 1 + pick(3);
        for (int k = 0; k < extra; ++k) {
            switch (pick(8)) {
            case 0:
            case 1: { // tarmac path, often of a road-able shape
                static const uint8_t highs[] = {0x30, 0x60, 0x90, 0xC0, 0x10, 0x20, 0x50, 0xF0};
                tile.push_back(PathElement(pick(3) ? 0x10 : 0x20, uint8_t(pick(16)), uint8_t(highs[pick(8)] | pick(16))));
                break;
            }
            case 2: // vandalized path
                tile.push_back(PathElement(uint8_t(pick(256)), uint8_t(0x08 + pick(8) + 0x10 * pick(16)), uint8_t(pick(256))));
                break;
            case 3:
                tile.push_back(SceneryElement(kSphinx));
                break;
            case 4:
                tile.push_back(SceneryElement(kMineShaft));
                break;
            case 5:
                tile.push_back(SceneryElement(uint8_t(pick(16))));
                break;
            default:
                tile.push_back(PlainElement(uint8_t(0x08 + 4 * pick(12)) & 0x3C, uint8_t(pick(256)), uint8_t(pick(256)),
                                            uint8_t(pick(256))));
                break;
            }
        }
    }
    std::vector<uint8_t> mapPart = park.Decoded();
    const size_t used = mapPart.size();
    auto& rest = park.Trailing();
    while (used + rest.size() + 4 < decodedSize) {
        const size_t room = decodedSize - 4 - used - rest.size();
        switch (pick(3)) {
        case 0: // a zero run
            rest.insert(rest.end(), std::min<size_t>(room, 16 + pick(2000)), 0);
            break;
        case 1: { // repeated records
            uint8_t record[24];
            for (auto& b : record)
                b = uint8_t(pick(4) ? 0 : pick(256));
            for (int r = pick(40); r >= 0 && rest.size() + 24 <= decodedSize - 4 - used; --r)
                rest.insert(rest.end(), record, record + 24);
            break;
        }
        default: // noise
            for (size_t n = std::min<size_t>(room, 8 + pick(600)); n > 0; --n)
                rest.push_back(uint8_t(rng()));
            break;
        }
    }
    park.SetInnerValue(seed | 1);
    return park;
}

} // namespace qmv::testkit
