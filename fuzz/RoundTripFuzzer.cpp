// The encoder on arbitrary decoded data, then the decoder on its output.
// The coded file must be the byte-by-byte encoder's, and decoding it must
// give the data back with its refreshed inner value.
//
// The first byte picks the file name (its value modulo 7) and the kernels
// (bit 3: one of the sets this processor runs, the portable one among them).
//
// The encoder starts with room for the data and 64 KB more and grows when
// the blocks need it, which only data of some 200 KB that codes to more
// than itself makes it do. Such a long input costs the time of a few
// hundred short ones, so only data that codes to more than itself whose
// fingerprint is one of kLongOneIn is also tried repeated to some 210 KB,
// cut at a length the fingerprint gives. A flag bit would be kept by the
// mutations of every input it was set in, and their long runs would take
// most of the fuzzer's time; a fingerprint picks one mutation in
// kLongOneIn whatever it came from.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "savegame/Definition.h"
#include "savegame/SaveGame.h"

using namespace qmv;

namespace {

// Names that select each trailer addend, and ones that must not.
const char* const kNames[] = {"park.SV4", "park.td4", "Track.TD4X", "C:\\x.td4\\game", "noext", "", "/a.b/c.TD"};

// Returns the length of the coded file.
size_t Check(const std::string& name, KernelFlags kernels, const fuzz::Bytes& input) {
    fuzz::Bytes refreshed = input;
    definition::ProgressLog expectedLog;
    const fuzz::Bytes expected = definition::Encode(refreshed, name, &expectedLog);

    std::vector<float> redraws;
    SetRedrawProgressPainter([&] { redraws.push_back(Progress); });
    MemoryStream stream;
    stream.Assign(input.data(), input.size());
    EncodeSavedGame(stream, name, kernels);
    SetRedrawProgressPainter({});

    FUZZ_CHECK(fuzz::Holds(stream, expected));
    const fuzz::Bytes& coded = expected;
    FUZZ_CHECK(redraws == expectedLog.values);
    // Only the blocks this encoder may write: literals of 1 to 125, runs of
    // 2 to 125.
    for (size_t pos = 0; pos + 4 < coded.size();) {
        const uint8_t c = coded[pos];
        FUZZ_CHECK(c <= 0x7C || c >= 0x84);
        pos += c <= 0x7C ? size_t(c) + 2 : 2;
    }
    const uint32_t trailer = ReadLE32(coded.data() + coded.size() - 4);
    const uint32_t inner = refreshed.size() >= 4 ? ReadLE32(refreshed.data() + refreshed.size() - 4) : 0;
    FUZZ_CHECK(trailer == FileChecksumOf(coded.data(), coded.size() - 4) + TrailerAddend(name, inner));

    stream.SetPosition(0);
    DecodeSavedGame(stream, kernels);
    FUZZ_CHECK(fuzz::Holds(stream, refreshed));
    return coded.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
    const fuzz::Bytes input(data + 1, data + size);
    static const std::vector<KernelFlags> sets = KernelSetsOfThisProcessor();
    const KernelFlags kernels = sets[((data[0] >> 3) & 1) % sets.size()];
    const size_t coded = Check(name, kernels, input);
    const uint32_t print = fuzz::Fingerprint(data, size);
    if (print % fuzz::kLongOneIn == 0 && coded - 4 > input.size())
        Check(name, kernels, fuzz::Repeated(input, 210 * 1024 + print / fuzz::kLongOneIn % 4096));
    return 0;
}
