// The encoder on arbitrary decoded data, then the decoder on its output.
// The coded file must be the byte-by-byte encoder's, and decoding it must
// give the data back with its refreshed inner value.
//
// The first byte picks the file name and the kernels (one of the sets this
// processor runs, the portable one among them). The encoder starts with room for the data
// and 64 KB more and grows when the blocks need it, so one input in sixteen
// (first byte 0xF0 and up) is also tried repeated to some 210 KB, cut at a
// length it chooses: data that codes to more than itself then makes the
// output grow.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "savegame/SaveGame.h"
#include "savegame/Definition.h"

using namespace qmv;

namespace {

// Names that select each trailer addend, and ones that must not.
const char* const kNames[] = {"park.SV4", "park.td4", "Track.TD4X", "C:\\x.td4\\game", "noext", "", "/a.b/c.TD"};

void Check(const std::string& name, KernelFlags kernels, const fuzz::Bytes& input) {
    fuzz::Bytes refreshed = input;
    definition::ProgressLog expectedLog;
    const fuzz::Bytes expected = definition::Encode(refreshed, name, &expectedLog);

    std::vector<float> redraws;
    SetRedrawProgressPainter([&] { redraws.push_back(Progress); });
    MemoryStream stream;
    stream.Assign(input.data(), input.size());
    EncodeSavedGame(stream, name, kernels);
    SetRedrawProgressPainter({});

    const fuzz::Bytes coded(stream.Data(), stream.Data() + stream.Size());
    FUZZ_CHECK(coded == expected);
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
    FUZZ_CHECK(fuzz::Bytes(stream.Data(), stream.Data() + stream.Size()) == refreshed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
    const fuzz::Bytes input(data + 1, data + size);
    static const std::vector<KernelFlags> sets = KernelSetsOfThisProcessor();
    const KernelFlags kernels = sets[((data[0] >> 3) & 1) % sets.size()];
    Check(name, kernels, input);
    if (data[0] >= 0xF0 && !input.empty()) {
        const size_t length = 210 * 1024 + size_t(data[0] & 15) * 997;
        fuzz::Bytes longer;
        longer.reserve(length + input.size());
        while (longer.size() < length)
            longer.insert(longer.end(), input.begin(), input.end());
        longer.resize(length);
        Check(name, kernels, longer);
    }
    return 0;
}
