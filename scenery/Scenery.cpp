#include "scenery/Scenery.h"

namespace qmv {

namespace {

// One walk: counts every conversion that the options switch on and, when
// apply is set, makes it. The element's copy is taken before any change,
// so the tests see the bytes as the element held them.
template <bool Apply>
void Convert(uint8_t* data, size_t size, const SceneryOptions& o, SceneryReport& r) {
    WalkMap(data, size, [&](int, const uint8_t* element) {
        uint8_t* e = const_cast<uint8_t*>(element);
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
    });
}

SceneryReport Measure(const uint8_t* data, size_t size) {
    SceneryReport r;
    r.MapEnd = WalkMap(data, size, [](int, const uint8_t*) {});
    r.MapComplete = r.MapEnd != 0;
    return r;
}

} // namespace

SceneryReport SurveyScenery(const uint8_t* data, size_t size, const SceneryOptions& options) {
    SceneryReport r = Measure(data, size);
    if (r.MapComplete)
        Convert<false>(const_cast<uint8_t*>(data), size, options, r);
    return r;
}

SceneryReport ConvertScenery(MemoryStream& WorkStream, const SceneryOptions& options) {
    uint8_t* data = WorkStream.Data();
    const auto size = static_cast<size_t>(WorkStream.Size());
    // Check that every tile is there before touching a byte, so that data
    // that is not a whole map comes back unchanged.
    SceneryReport r = Measure(data, size);
    if (r.MapComplete)
        Convert<true>(data, size, options, r);
    WorkStream.SetPosition(static_cast<int64_t>(r.MapComplete ? r.MapEnd : size));
    return r;
}

} // namespace qmv
