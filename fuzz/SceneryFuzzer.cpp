// ConvertScenery on arbitrary decoded data with arbitrary flags. It must end,
// keep the length, change nothing of an incomplete map, and change only
// bytes 4 and 5 of path and kind-0x18 elements, exactly as the plain walk
// does.
//
// Input: one byte of options (bits 0-3 the four flags; bit 4 set: the rest
// is run-length coded, so that a small input can describe a whole map; bit
// 5 set: the next byte, k modulo 32, cuts the data of a whole map to end
// k - 16 bytes from the end of its last element, where an off-by-one would
// show; bits 6-7 the kernel flags to use, of those this processor has),
// then the data. Coded data that expands past kMostData is not tried.
//
// What the checks build, and the block the walks are given, stay allocated
// from one input to the next: fresh blocks of a whole map's size cost more
// page faults under the sanitizers than the walks themselves take. The
// bytes of that block past the data are poisoned, so that a read past the
// end is caught as in a block of exactly the data's size.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "fuzz/FuzzSupport.h"
#include "scenery/Scenery.h"

using namespace qmv;

namespace {

fuzz::Bytes g_original, g_expected;
fuzz::ReferenceResult g_ref;
MemoryStream g_stream;

// g_stream holding bytes, and nothing readable past them.
MemoryStream& StreamHolding(const fuzz::Bytes& bytes) {
    MemoryStream& s = g_stream;
    ASAN_UNPOISON_MEMORY_REGION(s.Data(), s.Capacity());
    s.Reserve(std::max(fuzz::kMostData, bytes.size()));
    s.Assign(bytes.data(), bytes.size());
    ASAN_POISON_MEMORY_REGION(s.Data() + bytes.size(), s.Capacity() - bytes.size());
    return s;
}

// Only bytes 4 and 5 of elements of the two kinds may differ; byte 5 only
// of paths. The elements follow each other from byte 16 to the map's end.
bool OnlyConversionBytesDiffer(const uint8_t* before, const uint8_t* after, size_t size,
                               const fuzz::ReferenceResult& ref) {
    if (std::memcmp(before, after, 16) != 0 || std::memcmp(before + ref.end, after + ref.end, size - ref.end) != 0)
        return false;
    for (size_t p : ref.elements) {
        const int kind = before[p] & 0x3C;
        for (size_t k = 0; k < 8; ++k) {
            const bool may = (k == 4 && (kind == 0x04 || kind == 0x18)) || (k == 5 && kind == 0x04);
            if (!may && before[p + k] != after[p + k])
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const SceneryOptions options = fuzz::OptionsFrom(data[0]);
    const bool cut = (data[0] & 0x20) != 0;
    const KernelFlags kernels = ProcessorKernels() & KernelFlags(data[0] >> 6);
    if (cut && size < 2)
        return 0;
    const size_t skip = cut ? 2 : 1;
    fuzz::Bytes& original = g_original;
    if (data[0] & 0x10) {
        if (!fuzz::Expand(data + skip, size - skip, original, fuzz::kMostData))
            return -1;
    } else {
        original.assign(data + skip, data + size);
    }
    fuzz::ReferenceResult& ref = g_ref;
    if (cut) {
        // No option set: the walk alone, nothing changed.
        fuzz::ReferenceConvert(original.data(), original.size(), SceneryOptions{}, ref);
        if (ref.complete)
            original.resize(std::min(original.size(), ref.end + (data[1] % 32) - 16));
    }

    fuzz::Bytes& expected = g_expected;
    expected = original;
    fuzz::ReferenceConvert(expected.data(), expected.size(), options, ref);

    MemoryStream& stream = StreamHolding(original);
    const SceneryReport survey = SurveyScenery(stream.Data(), original.size(), options, kernels);
    FUZZ_CHECK(std::equal(original.begin(), original.end(), stream.Data()));

    const SceneryReport report = ConvertScenery(stream, options, kernels);
    FUZZ_CHECK(stream.Size() == int64_t(original.size()));
    FUZZ_CHECK(report.MapComplete == ref.complete);
    FUZZ_CHECK(survey.MapComplete == ref.complete);
    if (!ref.complete) {
        FUZZ_CHECK(std::equal(original.begin(), original.end(), stream.Data()));
        return 0;
    }
    FUZZ_CHECK(report.MapEnd == ref.end);
    FUZZ_CHECK(OnlyConversionBytesDiffer(original.data(), stream.Data(), original.size(), ref));
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), stream.Data()));
    FUZZ_CHECK(fuzz::SameCounts(report, ref));
    FUZZ_CHECK(fuzz::SameCounts(survey, ref));

    // A second walk finds no road, Sphinx or mine shaft left to convert.
    const SceneryReport again = ConvertScenery(stream, options, kernels);
    FUZZ_CHECK(again.MapComplete && again.Roads == 0 && again.Sphinxes == 0 && again.MineShafts == 0);
    return 0;
}
