// The decoder on arbitrary file bytes: it must agree with the byte-by-byte
// reading of the format, report the same progress, and leave Progress at 0.

#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "savegame/SaveGame.h"
#include "tests/savegame/Reference.h"

using namespace qmv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Bytes input(data, data + size);
    reference::ProgressLog expectedLog;
    const fuzz::Bytes expected = reference::Decode(input, &expectedLog);

    std::vector<float> redraws;
    SetRedrawProgressPainter([&] { redraws.push_back(Progress); });
    // Sized exactly, so that a read past the end is caught.
    MemoryStream stream;
    stream.Assign(data, size);
    Progress = 0.5f;
    DecodeSavedGame(stream);
    SetRedrawProgressPainter({});

    FUZZ_CHECK(stream.Size() == static_cast<int64_t>(expected.size()));
    FUZZ_CHECK(fuzz::Bytes(stream.Data(), stream.Data() + stream.Size()) == expected);
    FUZZ_CHECK(redraws == expectedLog.values);
    FUZZ_CHECK(Progress == 0.0f);
    return 0;
}
