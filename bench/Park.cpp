/*
 * Builds the benchmark's saved-game data in several shapes, each as a decoded buffer and its coded
 * file. MakePark takes a park from testkit and reshapes it so its tiles sit at the start of a
 * fixed map area padded with zeros. The other makers fill a buffer from a seeded generator and
 * hand it to Finish, which cuts it to size and appends the four trailing bytes. Each maker codes
 * its bytes with testkit and decodes them again, so decoded is exactly what the decoder returns
 * from coded. CachedPark keeps one MakePark result per size for the whole process.
 */
#include "bench/Park.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "scenery/Scenery.h"
#include "testkit/SavedGameBuilder.h"

namespace qmv::bench {

Park MakePark(size_t decodedSize, uint32_t seed) {
    // rest below is decodedSize - 4 - kMapArea, so the output must hold the whole map area plus
    // the four trailing bytes.
    if (decodedSize < kMapArea + 4)
        throw std::invalid_argument("a benchmark park needs room for its map area");
    const std::vector<uint8_t> plain = testkit::RealisticPark(decodedSize, seed).Decoded();
    // The walk is run only for the offset it returns, the end of the last tile's elements; 0
    // counts as a failed walk.
    const size_t mapEnd = WalkMap(plain.data(), plain.size(), [](int, const uint8_t*) {});
    if (mapEnd == 0 || mapEnd > kMapArea)
        throw std::logic_error("the tiles do not fit the map area");

    // Zeros from the last element to the end of the map area; the park data
    // that follows keeps its order and is cut to keep the size.
    Park park;
    auto& d = park.decoded;
    d.reserve(decodedSize);
    d.insert(d.end(), plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(mapEnd));
    d.resize(kMapArea, 0);
    // The sizes add up to decodedSize: for 512 KiB, rest = 524288 - 4 - 393232 = 131052, and
    // 393232 + 131052 + 4 = 524288. Since mapEnd is at most kMapArea, mapEnd + rest reaches no
    // further than decodedSize - 4 into plain.
    const size_t rest = decodedSize - 4 - kMapArea;
    d.insert(d.end(), plain.begin() + static_cast<std::ptrdiff_t>(mapEnd),
             plain.begin() + static_cast<std::ptrdiff_t>(mapEnd + rest));
    d.insert(d.end(), plain.end() - 4, plain.end());

    park.coded = testkit::EncodeBytes(d, "Park.SV4");
    park.decoded = testkit::DecodeBytes(park.coded); // with the refreshed inner value
    return park;
}

namespace {

// Seeded, so the same seed always gives the same bytes; in Below, the product shifted right by 32
// scales into 0 to n - 1, e.g. n = 86 and Next() = 0x80000000 give 43.
struct Random {
    uint32_t x;
    uint32_t Next() { return x = x * 1664525u + 1013904223u; }
    // 0 to n - 1, from the high bits.
    uint32_t Below(uint32_t n) { return uint32_t((uint64_t(Next()) * n) >> 32); }
};

Park Finish(std::vector<uint8_t> d, size_t decodedSize) {
    // The generating loops overshoot by up to one block; this cuts back so the four appended bytes
    // make exactly decodedSize.
    d.resize(decodedSize - 4);
    d.insert(d.end(), {1, 0, 0, 0}); // a nonzero inner value, refreshed on coding
    Park park;
    park.coded = testkit::EncodeBytes(d, "Park.SV4");
    park.decoded = testkit::DecodeBytes(park.coded);
    return park;
}

} // namespace

Park MakeLongBlocks(size_t decodedSize, uint32_t seed) {
    Random r{seed};
    std::vector<uint8_t> d;
    // A block adds at most 125 bytes, so the extra 256 keeps the overshoot from reallocating.
    d.reserve(decodedSize + 256);
    while (d.size() < decodedSize) {
        const size_t length = 40 + r.Below(86);
        if (r.Below(2) == 0) {
            d.insert(d.end(), length, static_cast<uint8_t>(r.Next() >> 24));
        } else {
            // No two neighbours equal, so the encoder keeps it one literal.
            for (size_t k = 0; k < length; ++k) {
                uint8_t b = static_cast<uint8_t>(r.Next() >> 24);
                // Checking against the last byte already in d also keeps a literal's first byte
                // from extending the run before it.
                if (!d.empty() && b == d.back())
                    b = static_cast<uint8_t>(b + 1);
                d.push_back(b);
            }
        }
    }
    return Finish(std::move(d), decodedSize);
}

Park MakeNoisy(size_t decodedSize, uint32_t seed) {
    Random r{seed};
    std::vector<uint8_t> d;
    d.reserve(decodedSize + 512);
    while (d.size() < decodedSize) {
        switch (r.Below(4)) {
        case 0:
            d.insert(d.end(), 1 + r.Below(300), 0);
            break;
        case 1:
            d.insert(d.end(), 2 + r.Below(39), static_cast<uint8_t>(r.Next() >> 24));
            break;
        case 2:
            // Copies need history; the range of from keeps from + length within bytes already
            // written, so each copied byte exists before it is read.
            if (d.size() >= 64) {
                const size_t length = 16 + r.Below(49);
                const size_t from = r.Below(static_cast<uint32_t>(d.size() - length));
                for (size_t k = 0; k < length; ++k)
                    d.push_back(d[from + k]);
            }
            break;
        default:
            for (size_t k = 1 + r.Below(200); k > 0; --k)
                d.push_back(static_cast<uint8_t>(r.Next() >> 24));
            break;
        }
    }
    return Finish(std::move(d), decodedSize);
}

Park MakeSmallPark(size_t decodedSize, uint32_t seed) {
    Random r{seed};
    testkit::SavedGameBuilder park;
    // Each tile is rebuilt: one plain element, and in about one tile of ten a second one, a path
    // or a scenery element.
    for (int t = 0; t < kMapTiles; ++t) {
        auto& tile = park.Tile(t);
        tile.clear();
        tile.push_back(testkit::PlainElement(0x00, uint8_t(r.Below(4)), 0x00, uint8_t(r.Below(2) * 0x10)));
        if (r.Below(10) == 0) {
            if (r.Below(2) == 0)
                tile.push_back(testkit::PathElement(0x10, uint8_t(r.Below(16)), uint8_t(0x30 * (1 + r.Below(4)))));
            else
                tile.push_back(testkit::SceneryElement(uint8_t(r.Below(16))));
        }
    }
    const size_t mapSize = park.Decoded().size();
    if (decodedSize < mapSize + 4)
        throw std::invalid_argument("a small park needs room for its map");
    auto& rest = park.Trailing();
    // Each block is trimmed to the room left, so the total lands exactly on decodedSize - 4 before
    // the inner value.
    while (mapSize + rest.size() + 4 < decodedSize) {
        const size_t room = decodedSize - 4 - mapSize - rest.size();
        if (r.Below(2) == 0) {
            rest.insert(rest.end(), std::min<size_t>(room, 16 + r.Below(500)), 0);
        } else {
            for (size_t n = std::min<size_t>(room, 8 + r.Below(200)); n > 0; --n)
                rest.push_back(uint8_t(r.Below(4) == 0 ? r.Next() >> 24 : 0));
        }
    }
    // seed | 1 sets the low bit, so the inner value is never zero.
    park.SetInnerValue(seed | 1);
    Park out;
    out.coded = park.Encoded("Park.SV4");
    out.decoded = testkit::DecodeBytes(out.coded);
    return out;
}

Park MakeRecords(size_t decodedSize, uint32_t seed) {
    Random r{seed};
    // A dozen records, each byte from a few values, as map elements are.
    static const uint8_t kValues[8][4] = {{0x00, 0x04, 0x18, 0x08}, {0x00, 0x80, 0x01, 0x81}, {0x00, 0x00, 0x02, 0x04},
                                          {0x00, 0x00, 0x00, 0x10}, {0x10, 0x02, 0x09, 0x00}, {0x00, 0x2F, 0x08, 0x66},
                                          {0x30, 0x3A, 0x00, 0x90}, {0x00, 0x00, 0x00, 0x00}};
    // Byte k of every record is drawn from row k of kValues, so each position takes at most four
    // values.
    uint8_t pool[12][8];
    for (auto& record : pool)
        for (size_t k = 0; k < 8; ++k)
            record[k] = kValues[k][r.Below(4)];
    std::vector<uint8_t> d;
    d.reserve(decodedSize + 8);
    while (d.size() < decodedSize) {
        const uint8_t* record = pool[r.Below(12)];
        d.insert(d.end(), record, record + 8);
    }
    return Finish(std::move(d), decodedSize);
}

Park MakeSparse(size_t decodedSize, uint32_t seed) {
    Random r{seed};
    std::vector<uint8_t> d;
    d.reserve(decodedSize + 32);
    while (d.size() < decodedSize) {
        // The byte after each zero run lies in 1 to 255, so runs stay separated.
        d.insert(d.end(), 2 + r.Below(19), 0);
        d.push_back(static_cast<uint8_t>(1 + r.Below(255)));
    }
    return Finish(std::move(d), decodedSize);
}

Park MakeMixedLong(size_t decodedSize, uint32_t seed) {
    Random r{seed};
    std::vector<uint8_t> d;
    d.reserve(decodedSize + 256);
    // Only the first block's kind is random; run flips after every block, so runs and literals
    // alternate strictly.
    bool run = r.Below(2) == 0;
    while (d.size() < decodedSize) {
        const size_t length = 40 + r.Below(86);
        if (run) {
            d.insert(d.end(), length, static_cast<uint8_t>(r.Next() >> 24));
        } else {
            for (size_t k = 0; k < length; ++k)
                d.push_back(static_cast<uint8_t>(r.Next() >> 24));
        }
        run = !run;
    }
    return Finish(std::move(d), decodedSize);
}

const Park& CachedPark(size_t decodedSize) {
    // std::map nodes never move, so a reference returned for one size stays valid when later sizes
    // are added.
    static std::map<size_t, Park> parks;
    auto it = parks.find(decodedSize);
    if (it == parks.end())
        it = parks.emplace(decodedSize, MakePark(decodedSize)).first;
    return it->second;
}

} // namespace qmv::bench
