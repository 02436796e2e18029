#include "scenery/Scenery.h"

namespace qmv {

namespace {

// One walk: counts every conversion that the options switch on and, when
// apply is set, makes it. The element's copy is taken before any change,
// so the tests see the bytes as the element held them. The walk visits the
// elements from the map's start to its end one after another, so once the
// end is known a plain pass over them does the same without following the
// tiles.
template <bool Apply>
void Convert(uint8_t* data, const SceneryOptions& o, SceneryReport& r) {
    for (size_t pos = kMapStart; pos < r.MapEnd; pos += kElementSize) {
        uint8_t* e = data + pos;
        const uint8_t kind = ElementKind(e);
        if (kind == kKindPath) {
            if (o.MakeRoads && RoadApplies(e)) {
                ++r.Roads;
                if constexpr (Apply)
                    e[4] = 0x40;
            }
            if (o.RepairVandalism && RepairApplies(e)) {
                ++r.Repairs;
                if constexpr (Apply)
                    e[5] = uint8_t((e[5] & 0xF0) + ((e[5] & 0x0F) - 7));
            }
        } else if (kind == kKindScenery) {
            if (o.SphinxToHouse && e[4] == kSphinx) {
                ++r.Sphinxes;
                if constexpr (Apply)
                    e[4] = 3;
            } else if (o.MineShaftToHouse && e[4] == kMineShaft) {
                ++r.MineShafts;
                if constexpr (Apply)
                    e[4] = 1;
            }
        }
    }
}

// Where the 16,384th tile ends, as WalkMap finds it, counting end-of-tile
// marks element by element: the only branch left is the loop's own.
SceneryReport Measure(const uint8_t* data, size_t size) {
    SceneryReport r;
    int tiles = 0;
    for (size_t pos = kMapStart; size >= kElementSize && pos <= size - kElementSize; pos += kElementSize) {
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
