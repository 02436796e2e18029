// ConvertScenery on arbitrary decoded data with arbitrary flags. It must end,
// keep the length, change nothing of an incomplete map, and change only
// bytes 4 and 5 of path and kind-0x18 elements, exactly as the plain walk
// does.
//
// Input: one byte of options (bits 0-3 the four flags; bit 4 set: the rest
// is run-length coded, so that a small input can describe a whole map; bit
// 5 set: the next byte, k modulo 32, cuts the data of a whole map to end
// k - 16 bytes from the end of its last element, where an off-by-one would
// show), then the data.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "scenery/Scenery.h"
#include "savegame/Definition.h"

using namespace qmv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const SceneryOptions options = fuzz::OptionsFrom(data[0]);
    const bool cut = (data[0] & 0x20) != 0;
    if (cut && size < 2)
        return 0;
    const fuzz::Bytes rest(data + (cut ? 2 : 1), data + size);
    fuzz::Bytes original = (data[0] & 0x10) ? definition::Decode(rest) : rest;
    if (cut) {
        fuzz::Bytes probe = original;
        const fuzz::ReferenceResult whole = fuzz::ReferenceConvert(probe, SceneryOptions{});
        if (whole.complete)
            original.resize(std::min(original.size(), whole.end + (data[1] % 32) - 16));
    }

    fuzz::Bytes expected = original;
    const fuzz::ReferenceResult ref = fuzz::ReferenceConvert(expected, options);

    // Sized exactly, so that a read past the end is caught.
    MemoryStream stream;
    stream.Assign(original.data(), original.size());
    const SceneryReport survey = SurveyScenery(stream.Data(), original.size(), options);
    FUZZ_CHECK(fuzz::Bytes(stream.Data(), stream.Data() + stream.Size()) == original);

    const SceneryReport report = ConvertScenery(stream, options);
    const fuzz::Bytes after(stream.Data(), stream.Data() + stream.Size());
    FUZZ_CHECK(after.size() == original.size());
    FUZZ_CHECK(report.MapComplete == ref.complete);
    FUZZ_CHECK(survey.MapComplete == ref.complete);
    if (!ref.complete) {
        FUZZ_CHECK(after == original);
        return 0;
    }
    FUZZ_CHECK(report.MapEnd == ref.end);

    // Only bytes 4 and 5 of elements of the two kinds may differ; byte 5
    // only of paths.
    std::vector<uint8_t> mayChange(original.size(), 0);
    for (size_t p : ref.elements) {
        const int kind = original[p] & 0x3C;
        if (kind == 0x04)
            mayChange[p + 4] = mayChange[p + 5] = 1;
        else if (kind == 0x18)
            mayChange[p + 4] = 1;
    }
    for (size_t i = 0; i < original.size(); ++i)
        FUZZ_CHECK(after[i] == original[i] || mayChange[i]);

    FUZZ_CHECK(after == expected);
    FUZZ_CHECK(fuzz::SameCounts(report, ref));
    FUZZ_CHECK(fuzz::SameCounts(survey, ref));

    // A second walk finds no road, Sphinx or mine shaft left to convert.
    const SceneryReport again = ConvertScenery(stream, options);
    FUZZ_CHECK(again.MapComplete && again.Roads == 0 && again.Sphinxes == 0 && again.MineShafts == 0);
    return 0;
}
