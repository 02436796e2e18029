#include "scenery/Scenery.h"

namespace qmv {

namespace {

// One walk: counts every conversion that the options switch on and, when
// apply is set, makes it. The element's copy is taken before any change,
// so the tests see the bytes as the element held them. The walk visits the
// elements from the map's start to its end one after another, so once the
// end is known a plain pass over them does the same without following the
// tiles.
template <bool Apply> void Convert(uint8_t* data, const SceneryOptions& options, SceneryReport& report) {
    // Locals: a store through the element could alias the options and the
    // counts, which would then be read again after every store.
    const SceneryOptions o = options;
    size_t roads = 0, repairs = 0, sphinxes = 0, mineShafts = 0;
    for (size_t pos = kMapStart; pos < report.MapEnd; pos += kElementSize) {
        uint8_t* e = data + pos;
        const uint8_t kind = ElementKind(e);
        if (kind == kKindPath) {
            if (o.MakeRoads && RoadApplies(e)) {
                ++roads;
                if constexpr (Apply)
                    e[4] = 0x40;
            }
            if (o.RepairVandalism && RepairApplies(e)) {
                ++repairs;
                if constexpr (Apply)
                    e[5] = uint8_t((e[5] & 0xF0) + ((e[5] & 0x0F) - 7));
            }
        } else if (kind == kKindScenery) {
            if (o.SphinxToHouse && e[4] == kSphinx) {
                ++sphinxes;
                if constexpr (Apply)
                    e[4] = 3;
            } else if (o.MineShaftToHouse && e[4] == kMineShaft) {
                ++mineShafts;
                if constexpr (Apply)
                    e[4] = 1;
            }
        }
    }
    report.Roads += roads;
    report.Repairs += repairs;
    report.Sphinxes += sphinxes;
    report.MineShafts += mineShafts;
}

// Where the 16,384th tile ends, as WalkMap finds it. The end-of-tile marks
// of a group of elements are counted together, so that no branch depends
// on a single mark; the group in which the count is reached is gone
// through one element at a time.
SceneryReport Measure(const uint8_t* data, size_t size) {
    constexpr size_t kGroup = 64;
    SceneryReport r;
    int tiles = 0;
    size_t pos = kMapStart;
    while (size >= kGroup * kElementSize && pos <= size - kGroup * kElementSize) {
        int marks = 0;
        for (size_t k = 0; k < kGroup; ++k)
            marks += (data[pos + k * kElementSize + 1] >> 4) == 8;
        if (tiles + marks >= kMapTiles)
            break;
        tiles += marks;
        pos += kGroup * kElementSize;
    }
    for (; size >= kElementSize && pos <= size - kElementSize; pos += kElementSize) {
        tiles += IsLastOfTile(data + pos) ? 1 : 0;
        if (tiles == kMapTiles) {
            r.MapEnd = pos + kElementSize;
            break;
        }
    }
    r.MapComplete = r.MapEnd != 0;
    return r;
}

} // namespace

SceneryReport SurveyScenery(const uint8_t* data, size_t size, const SceneryOptions& options) {
    SceneryReport r = Measure(data, size);
    if (r.MapComplete)
        Convert<false>(const_cast<uint8_t*>(data), options, r);
    return r;
}

SceneryReport ConvertScenery(MemoryStream& WorkStream, const SceneryOptions& options) {
    uint8_t* data = WorkStream.Data();
    const auto size = static_cast<size_t>(WorkStream.Size());
    // Check that every tile is there before touching a byte, so that data
    // that is not a whole map comes back unchanged.
    SceneryReport r = Measure(data, size);
    if (r.MapComplete)
        Convert<true>(data, options, r);
    WorkStream.SetPosition(static_cast<int64_t>(r.MapComplete ? r.MapEnd : size));
    return r;
}

} // namespace qmv
