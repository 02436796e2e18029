/*
 * Builds saved games for tests. RealisticPark fills every map tile with randomly drawn elements,
 * then pads with trailing bytes up to the size asked for, all from one seeded generator.
 * ParkToConvert gives each conversion its own tiles, and DecodeBytes runs the decoder over coded
 * bytes.
 */
#include "testkit/SavedGameBuilder.h"

#include <random>

#include "savegame/SaveGame.h"
#include "scenery/Scenery.h"

namespace qmv::testkit {

// Decodes with the default kernels and long-block choice and returns the stream's whole content.
std::vector<uint8_t> DecodeBytes(const std::vector<uint8_t>& coded) {
    MemoryStream stream;
    stream.Assign(coded.data(), coded.size());
    DecodeSavedGame(stream);
    return {stream.Data(), stream.Data() + stream.Size()};
}

SavedGameBuilder RealisticPark(size_t decodedSize, uint32_t seed) {
    std::mt19937 rng(seed);
    // One draw per expression, so that every compiler makes the same park.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    SavedGameBuilder park;
    // Each of the 16,384 tiles gets a surface element. With chance 6 in 10 it gets nothing more;
    // otherwise it gets 1 to 3 extra elements.
    for (int t = 0; t < kMapTiles; ++t) {
        auto& tile = park.Tile(t);
        tile.clear();
        // Surface first, as in real parks, then up to three more elements.
        const int slope = pick(4);
        const int style = pick(2);
        tile.push_back(PlainElement(0x00, uint8_t(slope), 0x00, uint8_t(style * 0x10)));
        const int extra = pick(10) < 6 ? 0 : 1 + pick(3);
        for (int k = 0; k < extra; ++k) {
            // Cases 0 and 1 give tarmac paths, 2 a vandalized path, 3 a Sphinx, 4 a mine shaft, 5
            // other scenery, and 6 and 7 a plain element.
            switch (pick(8)) {
            case 0:
            case 1: { // tarmac path, often of a road-able shape
                // The first four are the high nibbles 3, 6, 9 and 12 that kRoadRule accepts; the
                // other four are not.
                static const uint8_t highs[] = {0x30, 0x60, 0x90, 0xC0, 0x10, 0x20, 0x50, 0xF0};
                const uint8_t surface = pick(3) ? 0x10 : 0x20;
                const int b5 = pick(16);
                const uint8_t high = highs[pick(8)];
                const int low = pick(16);
                tile.push_back(PathElement(surface, uint8_t(b5), uint8_t(high | low)));
                break;
            }
            case 2: { // vandalized path
                const int b4 = pick(256);
                const int low = pick(8);
                const int high = pick(16);
                const int b6 = pick(256);
                // 0x08 + low gives a low nibble of 8 to 15, the range that kRepairRule accepts.
                tile.push_back(PathElement(uint8_t(b4), uint8_t(0x08 + low + 0x10 * high), uint8_t(b6)));
                break;
            }
            case 3:
                tile.push_back(SceneryElement(kSphinx));
                break;
            case 4:
                tile.push_back(SceneryElement(kMineShaft));
                break;
            case 5:
                tile.push_back(SceneryElement(uint8_t(pick(16))));
                break;
            default: {
                const int kind = pick(12);
                const int b4 = pick(256);
                const int b5 = pick(256);
                const int b6 = pick(256);
                // The kind runs from 0x08 to 0x34 in steps of 4. It can be scenery (0x18) but
                // never the path kind 0x04.
                tile.push_back(PlainElement(uint8_t(0x08 + 4 * kind) & 0x3C, uint8_t(b4), uint8_t(b5), uint8_t(b6)));
                break;
            }
            }
        }
    }
    std::vector<uint8_t> mapPart = park.Decoded();
    const size_t used = mapPart.size();
    auto& rest = park.Trailing();
    // Adds zero runs, repeated 24-byte records and noise until 4 bytes short of decodedSize.
    // Nothing is added when the map already reaches that.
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
            // Copies the record 1 to 40 times and stops before a copy would pass the limit. With
            // less than 24 bytes of room it adds nothing, and the loop draws again.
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
    // The | 1 keeps the inner value odd, so it is never zero.
    park.SetInnerValue(seed | 1);
    return park;
}

SavedGameBuilder ParkToConvert(int roads, int sphinxes, int mineShafts, int repairs) {
    SavedGameBuilder park;
    int tile = 0;
    for (int i = 0; i < roads; ++i)
        park.Tile(tile++) = {PathElement(0x10, 0x00, 0x30)};
    for (int i = 0; i < sphinxes; ++i)
        park.Tile(tile++) = {SceneryElement(kSphinx)};
    for (int i = 0; i < mineShafts; ++i)
        park.Tile(tile++) = {SceneryElement(kMineShaft)};
    for (int i = 0; i < repairs; ++i)
        park.Tile(tile++) = {PathElement(0x20, 0x0C, 0x30)};
    return park;
}

} // namespace qmv::testkit
