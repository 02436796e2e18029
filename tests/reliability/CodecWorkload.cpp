// Decodes, walks, converts and encodes a large saved game once, checking
// every result, for a run under valgrind: any memory error or leak fails.

#include <cstdio>
#include <string>
#include <vector>

#include "savegame/SaveGame.h"
#include "scenery/Scenery.h"
#include "testkit/SavedGameBuilder.h"

using namespace qmv;

namespace {
// Counts failed checks without stopping the run, so valgrind sees the whole workload; main turns
// any count above zero into exit status 1.
int g_failures = 0;
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        ++g_failures;
    }
}
} // namespace

int main(int argc, char** argv) {
    // The first argument, read by std::stoul, sets the size handed to RealisticPark; without one
    // it is 4u << 20, that is 4 × 1,048,576 = 4,194,304 bytes.
    const size_t size = argc > 1 ? std::stoul(argv[1]) : 4u << 20;
    const testkit::SavedGameBuilder park = testkit::RealisticPark(size, 5);
    std::vector<uint8_t> data = park.Decoded();

    // The encoder writes the file; the decoder must give the data back with
    // its refreshed inner value.
    MemoryStream work;
    work.Assign(data.data(), data.size());
    // Encoding replaces the decoded bytes in work with the coded file; the copy kept in coded
    // serves only the size in the final report.
    EncodeSavedGame(work, "Park.SV4");
    const std::vector<uint8_t> coded(work.Data(), work.Data() + work.Size());
    // Gives the expected data the last four bytes that decoding writes: DataChecksumOf everything
    // before them, little-endian.
    WriteLE32(data.data() + data.size() - 4, DataChecksumOf(data.data(), data.size() - 4));
    DecodeSavedGame(work);
    Check(std::vector<uint8_t>(work.Data(), work.Data() + work.Size()) == data, "decoding gives the data back");

    size_t elements = 0;
    // The callback runs once per element; the returned end offset is 0 when the walk fails, which
    // the check counts as a failure.
    const size_t mapEnd = WalkMap(work.Data(), size_t(work.Size()), [&](int, const uint8_t*) { ++elements; });
    Check(mapEnd != 0 && elements >= size_t(kMapTiles), "the walk finds every tile");

    const SceneryOptions all{true, true, true, true};
    const SceneryReport report = ConvertScenery(work, all);
    Check(report.MapComplete && report.Roads && report.Sphinxes && report.MineShafts && report.Repairs,
          "every conversion finds something");
    // A read-only survey with the same options must find no roads, sphinxes or mine shafts left,
    // so one conversion pass did all the work.
    const SceneryReport again = SurveyScenery(work.Data(), size_t(work.Size()), all);
    Check(again.Roads == 0 && again.Sphinxes == 0 && again.MineShafts == 0, "a second walk finds nothing to convert");
    const std::vector<uint8_t> converted(work.Data(), work.Data() + work.Size());

    EncodeSavedGame(work, "Park.TD4");
    Check(HasTD4Extension("Park.TD4") && ReadLE32(work.Data() + work.Size() - 4) ==
                                             FileChecksumOf(work.Data(), size_t(work.Size()) - 4) + kAddendTD4,
          "the trailer takes the TD4 addend");
    DecodeSavedGame(work);
    std::vector<uint8_t> refreshed = converted;
    // Decoding refreshes the inner value again, so the expected bytes are the converted ones with
    // their last four bytes recomputed the same way.
    WriteLE32(refreshed.data() + refreshed.size() - 4, DataChecksumOf(refreshed.data(), refreshed.size() - 4));
    Check(std::vector<uint8_t>(work.Data(), work.Data() + work.Size()) == refreshed, "the converted park survives");

    std::printf("%zu bytes decoded, %zu coded, %zu elements: %s\n", data.size(), coded.size(), elements,
                g_failures ? "FAILED" : "ok");
    return g_failures ? 1 : 0;
}
