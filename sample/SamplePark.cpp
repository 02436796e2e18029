#include "sample/SamplePark.h"

#include <random>

#include "scenery/Scenery.h"

namespace qmv::sample {

SavedGameBuilder BuildSamplePark(uint32_t seed) {
    // mt19937's sequence is fixed by the standard; distributions are not, so
    // only its raw output is used. No expression makes two draws: C++ leaves
    // the order of operands and arguments open, and compilers differ.
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    auto tileAt = [](int row, int column) { return row * kMapSide + column; };

    SavedGameBuilder park;
    for (int t = 0; t < kMapTiles; ++t) {
        const int slope = pick(4);
        const int style = pick(2);
        park.Tile(t) = {PlainElement(0x00, uint8_t(slope), 0x00, uint8_t(style * 0x10))};
    }

    const int top = 16 + pick(16), left = 16 + pick(16);
    const int height = 56 + pick(24), width = 56 + pick(24);
    const int bottom = top + height, right = left + width; // last rows/columns of the ring: bottom, right
    const int middle = top + height / 2;

    auto path = [&](int row, int column, bool roadShape) {
        static const uint8_t roadHighs[] = {0x30, 0x60, 0x90, 0xC0};
        static const uint8_t otherHighs[] = {0x00, 0x10, 0x20, 0x40, 0x50, 0x70, 0x80, 0xA0, 0xB0, 0xD0, 0xE0, 0xF0};
        const uint8_t high6 = roadShape ? roadHighs[pick(4)] : otherHighs[pick(12)];
        const uint8_t b6 = uint8_t(high6 | pick(16));
        // Now and then a vandalized stretch: low nibble of byte 5 from 8 up.
        const int high5 = pick(16);
        const int low5 = pick(30) == 0 ? 8 + pick(8) : pick(8);
        const uint8_t b5 = uint8_t(high5 << 4 | low5);
        park.Tile(tileAt(row, column)).push_back(PathElement(0x10, b5, b6));
    };

    // The double wide ring.
    for (int c = left; c <= right; ++c)
        for (int r : {top, top + 1, bottom - 1, bottom})
            path(r, c, true);
    for (int r = top + 2; r <= bottom - 2; ++r)
        for (int c : {left, left + 1, right - 1, right})
            path(r, c, true);
    // A single path across, of a shape the road conversion leaves alone.
    for (int c = left + 2; c <= right - 2; ++c)
        path(middle, c, false);
    // One vandalized tile for certain, so that every conversion has work.
    park.Tile(tileAt(top, left)).back()[5] = 0x0C;

    // The Sphinx above the cross path, the mine shafts below it.
    auto inside = [&](int fromRow, int toRow) {
        const int row = fromRow + pick(toRow - fromRow + 1);
        const int column = left + 3 + pick(width - 5);
        return tileAt(row, column);
    };
    park.Tile(inside(top + 3, middle - 2)).push_back(SceneryElement(kSphinx));
    for (int n = 2 + pick(3); n > 0; --n)
        park.Tile(inside(middle + 2, bottom - 3)).push_back(SceneryElement(kMineShaft));

    // Trees, benches and the like: other scenery and elements of other kinds.
    for (int n = 0; n < 700; ++n) {
        auto& tile = park.Tile(pick(kMapTiles));
        static const uint8_t sceneryKinds[] = {0, 1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 0x10};
        if (pick(2)) {
            tile.push_back(SceneryElement(sceneryKinds[pick(12)]));
        } else {
            const int kind = pick(4);
            const int b4 = pick(256);
            const int b5 = pick(256);
            tile.push_back(PlainElement(uint8_t(0x08 + 4 * kind), uint8_t(b4), uint8_t(b5)));
        }
    }

    // Park data after the map: zero runs, repeated records and noise.
    auto& rest = park.Trailing();
    for (int block = 0; block < 24; ++block) {
        switch (pick(3)) {
        case 0:
            rest.insert(rest.end(), size_t(32 + pick(400)), 0);
            break;
        case 1: {
            uint8_t record[16];
            for (auto& b : record)
                b = uint8_t(pick(3) ? 0 : pick(256));
            for (int r = 4 + pick(12); r > 0; --r)
                rest.insert(rest.end(), record, record + sizeof record);
            break;
        }
        default:
            for (int k = 16 + pick(200); k > 0; --k)
                rest.push_back(uint8_t(rng()));
            break;
        }
    }
    park.SetInnerValue(1);
    return park;
}

} // namespace qmv::sample
