// The decoder on arbitrary file bytes: it must agree with the byte-by-byte
// reading of the format, report the same progress, and leave Progress at 0.
// The fast copies take every block but those near the end, so one input in
// sixteen is also tried repeated to some 66 KB, cut at a length it chooses;
// not those that decode to many times their size, whose repetition would
// take the reference decoder megabytes, and the fuzzer its speed.

#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "savegame/SaveGame.h"
#include "savegame/Definition.h"

using namespace qmv;

namespace {

void CheckWith(const fuzz::Bytes& input, const fuzz::Bytes& expected, const definition::ProgressLog& expectedLog,
               KernelFlags kernels, LongBlocks copies) {
    std::vector<float> redraws;
    SetRedrawProgressPainter([&] { redraws.push_back(Progress); });
    // Sized exactly, so that a read past the end is caught.
    MemoryStream stream;
    stream.Assign(input.data(), input.size());
    Progress = 0.5f;
    DecodeSavedGame(stream, kernels, copies);
    SetRedrawProgressPainter({});

    FUZZ_CHECK(stream.Size() == static_cast<int64_t>(expected.size()));
    FUZZ_CHECK(fuzz::Bytes(stream.Data(), stream.Data() + stream.Size()) == expected);
    FUZZ_CHECK(redraws == expectedLog.values);
    FUZZ_CHECK(Progress == 0.0f);
}

// Returns the size of the decoded data. Every kernel set this processor
// runs, whose copies reach different distances past a block, and both ways
// of copying long blocks.
size_t Check(const fuzz::Bytes& input) {
    definition::ProgressLog expectedLog;
    const fuzz::Bytes expected = definition::Decode(input, &expectedLog);
    for (KernelFlags kernels : KernelSetsOfThisProcessor())
        for (LongBlocks copies : {LongBlocks::Auto, LongBlocks::ByKind, LongBlocks::ByMask})
            CheckWith(input, expected, expectedLog, kernels, copies);
    return expected.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Bytes input(data, data + size);
    const size_t decoded = Check(input);
    if (size > 0 && (data[0] & 15) == 0 && decoded <= 2 * size) {
        const size_t length = 66 * 1024 + size_t(data[0]) * 29;
        fuzz::Bytes longer;
        longer.reserve(length + size);
        while (longer.size() < length)
            longer.insert(longer.end(), data, data + size);
        longer.resize(length);
        Check(longer);
    }
    return 0;
}
