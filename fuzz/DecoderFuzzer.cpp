// The decoder on arbitrary file bytes: it must agree with the byte-by-byte
// reading of the format, report the same progress, and leave Progress at 0.
//
// Input: one byte that picks the way the file is decoded, then the file.
// Bits 0-1: how long blocks are copied (Auto, ByKind, ByMask, Auto). Bits
// 2-3: the memory there is, 0 or 1 as much as it takes, 2 just the decoded
// size (the blocks are sized first and decoded into an exact room, whose
// end the fast copies must respect), 3 a byte less (the decoder must fail
// and leave the file as it was). Bits 4-7: which of the kernel sets this
// processor runs, the cap aside; 0 is the portable set.
//
// A file whose blocks outgrow the room the decoder starts with takes a
// couple of kilobytes of long runs, well inside -max_len.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "savegame/Definition.h"
#include "savegame/SaveGame.h"

using namespace qmv;

namespace {

constexpr LongBlocks kCopies[] = {LongBlocks::Auto, LongBlocks::ByKind, LongBlocks::ByMask, LongBlocks::Auto};

enum class Memory { Plenty, Exact, Short };

Memory MemoryFrom(uint8_t bits) { return bits < 2 ? Memory::Plenty : bits == 2 ? Memory::Exact : Memory::Short; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t how = data[0];
    const LongBlocks copies = kCopies[how & 3];
    Memory memory = MemoryFrom((how >> 2) & 3);
    static const std::vector<KernelFlags> sets = KernelSetsOfThisProcessor();
    const KernelFlags kernels = sets[(how >> 4) % sets.size()];
    const fuzz::Bytes input(data + 1, data + size);

    definition::ProgressLog expectedLog;
    const fuzz::Bytes expected = definition::Decode(input, &expectedLog);
    // No limit can be a byte short of nothing, and a limit of 0 is none.
    if (memory == Memory::Short && expected.size() < 2)
        memory = Memory::Exact;

    std::vector<float> redraws;
    SetRedrawProgressPainter([&] { redraws.push_back(Progress); });
    // Sized exactly, so that a read past the end is caught.
    MemoryStream stream;
    stream.Assign(input.data(), input.size());
    if (memory != Memory::Plenty)
        MemoryStream::SetCapacityLimitForTesting(memory == Memory::Exact ? std::max<size_t>(expected.size(), 1)
                                                                         : expected.size() - 1);
    Progress = 0.5f;
    bool outOfMemory = false;
    try {
        DecodeSavedGame(stream, kernels, copies);
    } catch (const OutOfMemoryError&) {
        outOfMemory = true;
    }
    MemoryStream::SetCapacityLimitForTesting(0);
    SetRedrawProgressPainter({});

    FUZZ_CHECK(Progress == 0.0f);
    FUZZ_CHECK(outOfMemory == (memory == Memory::Short));
    if (outOfMemory) {
        FUZZ_CHECK(fuzz::Holds(stream, input));
        // What was shown before the failure is the definition's, as far as
        // it went.
        FUZZ_CHECK(redraws.size() <= expectedLog.values.size());
        FUZZ_CHECK(std::equal(redraws.begin(), redraws.end(), expectedLog.values.begin()));
        return 0;
    }
    FUZZ_CHECK(fuzz::Holds(stream, expected));
    FUZZ_CHECK(redraws == expectedLog.values);
    return 0;
}
