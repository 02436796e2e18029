#include "scenery/Scenery.h"

#include "platform/Cpu.h"
#include "platform/WideKernels.h"

#include <utility>

namespace qmv {

namespace {

constexpr auto kConversionIndices = std::make_index_sequence<kConversionCount>{};

// One walk: counts every conversion that the options switch on and, when
// apply is set, makes it, in place. Every rule tests the element as read.
// The walk visits the elements from the map's start to its end one after
// another, so once the end is known a plain pass over them does the same
// without following the tiles.
template <bool Apply, size_t... I>
void Convert(uint8_t* data, size_t from, const SceneryOptions& options, SceneryReport& report,
             std::index_sequence<I...>) {
    // Locals: a store through the element could alias the options and the
    // counts, which would then be read again after every store.
    const bool on[] = {(options.*kSceneryConversions[I].option)...};
    size_t counts[kConversionCount] = {};
    for (size_t pos = from; pos < report.MapEnd; pos += kElementSize) {
        uint8_t* e = data + pos;
        const uint64_t v = LoadElement(e);
        uint64_t changed = v;
        (
            [&] {
                constexpr ElementRule rule = kSceneryConversions[I].rule;
                if (on[I] && rule.Applies(v)) {
                    ++counts[I];
                    changed = rule.Changed(changed);
                }
            }(),
            ...);
        if constexpr (Apply)
            if (changed != v)
                StoreElement(e, changed);
    }
    ((report.*kSceneryConversions[I].count += counts[I]), ...);
}

#if QMV_WIDE_KERNELS

// GCC 12's own AVX-512 headers trip its uninitialised-value warnings.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// One rule on eight elements, one in each 64-bit lane: the lanes it
// applies to, and in out what it makes of them.
template <size_t I, bool Apply>
QMV_TARGET_WIDE QMV_FORCE_INLINE __mmask8 RuleWide(__m512i v, __m512i& out, __mmask8 on) {
    constexpr ElementRule rule = kSceneryConversions[I].rule;
    __mmask8 hit = on & _mm512_cmpeq_epi64_mask(_mm512_and_si512(v, _mm512_set1_epi64(int64_t(rule.mask))),
                                                _mm512_set1_epi64(int64_t(rule.value)));
    if constexpr (rule.nibbles != 0xFFFF) {
        const __m512i nibble = _mm512_and_si512(_mm512_srli_epi64(v, rule.nibbleAt), _mm512_set1_epi64(0x0F));
        hit &= _mm512_test_epi64_mask(_mm512_srlv_epi64(_mm512_set1_epi64(rule.nibbles), nibble), _mm512_set1_epi64(1));
    }
    if constexpr (Apply) {
        __m512i to = out;
        if constexpr (rule.clear != 0)
            to = _mm512_andnot_si512(_mm512_set1_epi64(int64_t(rule.clear)), to);
        if constexpr (rule.set != 0)
            to = _mm512_or_si512(to, _mm512_set1_epi64(int64_t(rule.set)));
        if constexpr (rule.subtract != 0)
            to = _mm512_sub_epi64(to, _mm512_set1_epi64(int64_t(rule.subtract)));
        out = _mm512_mask_mov_epi64(out, hit, to);
    }
    return hit;
}

// Eight elements at a time, every rule worked out for all eight at once:
// the kinds of neighbouring elements follow no pattern that a branch could
// guess. Returns where the elements it left begin; Convert does those.
template <bool Apply, size_t... I>
QMV_TARGET_WIDE size_t ConvertWide(uint8_t* data, const SceneryOptions& o, SceneryReport& report,
                                   std::index_sequence<I...>) {
    const __mmask8 on[] = {static_cast<__mmask8>(o.*kSceneryConversions[I].option ? 0xFF : 0)...};
    size_t counts[kConversionCount] = {};
    size_t pos = kMapStart;
    for (; pos + 8 * kElementSize <= report.MapEnd; pos += 8 * kElementSize) {
        const __m512i v = _mm512_loadu_si512(data + pos);
        __m512i out = v;
        ((counts[I] += size_t(__builtin_popcount(RuleWide<I, Apply>(v, out, on[I])))), ...);
        if constexpr (Apply)
            _mm512_storeu_si512(data + pos, out);
    }
    ((report.*kSceneryConversions[I].count += counts[I]), ...);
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
        from = ConvertWide<Apply>(data, options, report, kConversionIndices);
#endif
    Convert<Apply>(data, from, options, report, kConversionIndices);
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
