#include "scenery/Scenery.h"

#include "platform/Cpu.h"
#include "platform/WideKernels.h"

namespace qmv {

namespace {

// One walk: counts every conversion that the options switch on and, when
// apply is set, makes it, in place. Of a path, the road change writes byte
// 4 only and the repair test reads byte 5 only, so each test sees the
// element as it was. The walk visits the elements from the map's start to
// its end one after another, so once the end is known a plain pass over
// them does the same without following the tiles.
template <bool Apply>
void Convert(uint8_t* data, size_t from, const SceneryOptions& options, SceneryReport& report) {
    // Locals: a store through the element could alias the options and the
    // counts, which would then be read again after every store.
    const SceneryOptions o = options;
    size_t roads = 0, repairs = 0, sphinxes = 0, mineShafts = 0;
    for (size_t pos = from; pos < report.MapEnd; pos += kElementSize) {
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

#if QMV_WIDE_KERNELS

// GCC 12's own AVX-512 headers trip its uninitialised-value warnings.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Eight elements at a time, one in each 64-bit lane, every test worked out
// for all eight at once: the kinds of neighbouring elements follow no
// pattern that a branch could guess. Returns where the elements it left
// begin; Convert does those.
template <bool Apply>
QMV_TARGET_WIDE size_t ConvertWide(uint8_t* data, const SceneryOptions& o, SceneryReport& report) {
    const auto all = [](bool on) { return static_cast<__mmask8>(on ? 0xFF : 0); };
    const __mmask8 roadsOn = all(o.MakeRoads), repairsOn = all(o.RepairVandalism), sphinxesOn = all(o.SphinxToHouse),
                   mineShaftsOn = all(o.MineShaftToHouse);
    const __m512i kindBits = _mm512_set1_epi64(0x3C), byteBits = _mm512_set1_epi64(0xFF);
    const __m512i nibbleBits = _mm512_set1_epi64(0x0F);
    // The tests of RoadApplies and the others, on the bytes of the element
    // as a little-endian 64-bit number: kind in byte 0, bytes 4 and 5, and
    // the high nibble of byte 6.
    const __m512i path = _mm512_set1_epi64(kKindPath), scenery = _mm512_set1_epi64(kKindScenery);
    const __m512i unpaved = _mm512_set1_epi64(0x10), sphinx = _mm512_set1_epi64(kSphinx),
                  mineShaft = _mm512_set1_epi64(kMineShaft);
    const __m512i roadSlopes = _mm512_set1_epi64(0x1248); // high nibble 3, 6, 9 or 12
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i vandalised = _mm512_set1_epi64(int64_t(1) << 43); // low nibble of byte 5 above 7
    const __m512i byte4 = _mm512_set1_epi64(int64_t(0xFF) << 32);
    const __m512i road4 = _mm512_set1_epi64(int64_t(0x40) << 32), sphinx4 = _mm512_set1_epi64(int64_t(3) << 32),
                  mineShaft4 = _mm512_set1_epi64(int64_t(1) << 32);
    const __m512i repair5 = _mm512_set1_epi64(int64_t(7) << 40);
    size_t roads = 0, repairs = 0, sphinxes = 0, mineShafts = 0;
    size_t pos = kMapStart;
    for (; pos + 8 * kElementSize <= report.MapEnd; pos += 8 * kElementSize) {
        __m512i v = _mm512_loadu_si512(data + pos);
        const __m512i kind = _mm512_and_si512(v, kindBits);
        const __mmask8 isPath = _mm512_cmpeq_epi64_mask(kind, path);
        const __mmask8 isScenery = _mm512_cmpeq_epi64_mask(kind, scenery);
        const __m512i b4 = _mm512_and_si512(_mm512_srli_epi64(v, 32), byteBits);
        const __m512i high6 = _mm512_and_si512(_mm512_srli_epi64(v, 52), nibbleBits);
        const __mmask8 slope = _mm512_test_epi64_mask(_mm512_srlv_epi64(roadSlopes, high6), one);
        const __mmask8 road = roadsOn & isPath & _mm512_cmpeq_epi64_mask(b4, unpaved) & slope;
        const __mmask8 repair = repairsOn & isPath & _mm512_test_epi64_mask(v, vandalised);
        const __mmask8 house = sphinxesOn & isScenery & _mm512_cmpeq_epi64_mask(b4, sphinx);
        const __mmask8 mine = mineShaftsOn & isScenery & _mm512_cmpeq_epi64_mask(b4, mineShaft);
        roads += size_t(__builtin_popcount(road));
        repairs += size_t(__builtin_popcount(repair));
        sphinxes += size_t(__builtin_popcount(house));
        mineShafts += size_t(__builtin_popcount(mine));
        if constexpr (Apply) {
            // At most one of road, house and mine per element: they need
            // different values of byte 4. Byte 5 has a low nibble of 8 or
            // more where it is repaired, so taking 7 off it borrows nothing.
            __m512i to4 = _mm512_mask_mov_epi64(mineShaft4, house, sphinx4);
            to4 = _mm512_mask_mov_epi64(to4, road, road4);
            v = _mm512_mask_mov_epi64(v, road | house | mine, _mm512_or_si512(_mm512_andnot_si512(byte4, v), to4));
            v = _mm512_mask_sub_epi64(v, repair, v, repair5);
            _mm512_storeu_si512(data + pos, v);
        }
    }
    report.Roads += roads;
    report.Repairs += repairs;
    report.Sphinxes += sphinxes;
    report.MineShafts += mineShafts;
    return pos;
}

// End-of-tile marks of the 64 elements from e. Inlined where it is called
// from code of its own target (MeasureWide).
QMV_TARGET_WIDE inline int MarksWide(const uint8_t* e) {
    const __m512i nibbleBits = _mm512_set1_epi64(0x0F), mark = _mm512_set1_epi64(8);
    int marks = 0;
    for (size_t k = 0; k < 64; k += 8) {
        const __m512i v = _mm512_loadu_si512(e + k * kElementSize);
        marks += __builtin_popcount(_mm512_cmpeq_epi64_mask(_mm512_and_si512(_mm512_srli_epi64(v, 12), nibbleBits), mark));
    }
    return marks;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

template <bool Apply>
void ConvertMap(uint8_t* data, const SceneryOptions& options, SceneryReport& report, [[maybe_unused]] KernelFlags kernels) {
    size_t from = kMapStart;
#if QMV_WIDE_KERNELS
    if (kernels & kWideVectors)
        from = ConvertWide<Apply>(data, options, report);
#endif
    Convert<Apply>(data, from, options, report);
}

// End-of-tile marks of the 64 elements from e, one at a time.
QMV_FORCE_INLINE int MarksPortable(const uint8_t* e) {
    int marks = 0;
    for (size_t k = 0; k < 64; ++k)
        marks += (e[k * kElementSize + 1] >> 4) == 8;
    return marks;
}

// Where the 16,384th tile ends, as WalkMap finds it. The end-of-tile marks
// of a group of elements are counted together, so that no branch depends
// on a single mark; the group in which the count is reached is gone
// through one element at a time. Marks counts the marks of 64 elements.
template <int (*Marks)(const uint8_t*)> QMV_FORCE_INLINE SceneryReport MeasureBody(const uint8_t* data, size_t size) {
    constexpr size_t kGroup = 64;
    SceneryReport r;
    int tiles = 0;
    size_t pos = kMapStart;
    while (size >= kGroup * kElementSize && pos <= size - kGroup * kElementSize) {
        const int marks = Marks(data + pos);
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

SceneryReport MeasurePortable(const uint8_t* data, size_t size) { return MeasureBody<MarksPortable>(data, size); }

#if QMV_WIDE_KERNELS
QMV_TARGET_WIDE SceneryReport MeasureWide(const uint8_t* data, size_t size) {
    return MeasureBody<MarksWide>(data, size);
}
#endif

SceneryReport Measure(const uint8_t* data, size_t size, [[maybe_unused]] KernelFlags kernels) {
#if QMV_WIDE_KERNELS
    if (kernels & kWideVectors)
        return MeasureWide(data, size);
#endif
    return MeasurePortable(data, size);
}

} // namespace

SceneryReport SurveyScenery(const uint8_t* data, size_t size, const SceneryOptions& options, KernelFlags kernels) {
    SceneryReport r = Measure(data, size, kernels);
    if (r.MapComplete)
        ConvertMap<false>(const_cast<uint8_t*>(data), options, r, kernels);
    return r;
}

SceneryReport ConvertScenery(MemoryStream& WorkStream, const SceneryOptions& options, KernelFlags kernels) {
    uint8_t* data = WorkStream.Data();
    const auto size = static_cast<size_t>(WorkStream.Size());
    // Check that every tile is there before touching a byte, so that data
    // that is not a whole map comes back unchanged.
    SceneryReport r = Measure(data, size, kernels);
    if (r.MapComplete)
        ConvertMap<true>(data, options, r, kernels);
    WorkStream.SetPosition(static_cast<int64_t>(r.MapComplete ? r.MapEnd : size));
    return r;
}

} // namespace qmv
