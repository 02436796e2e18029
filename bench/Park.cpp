#include "bench/Park.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "scenery/Scenery.h"
#include "testkit/SavedGameBuilder.h"

namespace qmv::bench {

Park MakePark(size_t decodedSize, uint32_t seed) {
    if (decodedSize < kMapArea + 4)
        throw std::invalid_argument("a benchmark park needs room for its map area");
    const std::vector<uint8_t> plain = testkit::RealisticPark(decodedSize, seed).Decoded();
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
    const size_t rest = decodedSize - 4 - kMapArea;
    d.insert(d.end(), plain.begin() + static_cast<std::ptrdiff_t>(mapEnd),
             plain.begin() + static_cast<std::ptrdiff_t>(mapEnd + rest));
    d.insert(d.end(), plain.end() - 4, plain.end());

    park.coded = testkit::EncodeBytes(d, "Park.SV4");
    park.decoded = testkit::DecodeBytes(park.coded); // with the refreshed inner value
    return park;
}

const Park& CachedPark(size_t decodedSize) {
    static std::map<size_t, Park> parks;
    auto it = parks.find(decodedSize);
    if (it == parks.end())
        it = parks.emplace(decodedSize, MakePark(decodedSize)).first;
    return it->second;
}

} // namespace qmv::bench
