// The whole edit of a saved game as the programs run it: read a file of
// arbitrary bytes, EditSavedGame, replace a file with the result. The edit
// either succeeds with exactly the file that decoding, the plain walk and
// coding again give, or fails (or is declined) and leaves the bytes as
// they were read; the file written afterwards holds them whole. The
// expected file is decoded by the byte-by-byte decoder and coded again by
// the program's block coder, which fuzz_roundtrip holds to the byte-by-byte
// one (that one takes longer on a whole map than everything else here
// together). The expectation is built in storage kept from one input to the
// next: under the sanitizers a fresh block of a whole map's size costs more
// in page faults than decoding it.
//
// Input: one byte of options, then the file's bytes. Bits 0-3 are the four
// conversions, bit 4 a TD4 name instead of SV4. Bits 5-7 all set: memory
// is limited during the edit to the size in the next three bytes, and a
// damaged file is converted. Otherwise bits 5-6 say what a damaged file
// gets: 0 no question (refused), 1 or 3 Yes, 2 No. Files that would
// decode to more than kMostData are not tried: the same checks, on more
// bytes, at the cost of many inputs. (Files too big to decode at all are
// far beyond -max_len; the document tests have them.)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/Edit.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Files.h"
#include "savegame/Definition.h"
#include "savegame/SaveGame.h"

using namespace qmv;

namespace {

std::string g_dir;
fuzz::ReferenceResult g_ref;
fuzz::Bytes g_decoded, g_coded;

void RemoveDir() {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
}

// Both checksums of a file whose map is complete.
bool Sound(const fuzz::Bytes& file, const fuzz::Bytes& decoded) {
    if (file.size() < 4)
        return false;
    const uint32_t addend = ReadLE32(file.data() + file.size() - 4) - FileChecksumOf(file.data(), file.size() - 4);
    if (addend != kAddendTD4 && addend != kAddendZeroInner && addend != kAddendNonZeroInner)
        return false;
    const size_t n = decoded.size();
    const uint32_t inner = n >= 4 ? ReadLE32(decoded.data() + n - 4) : 0;
    return inner == 0 || inner == DataChecksumOf(decoded.data(), n - 4);
}

// The file a save of data under path writes: the inner value refreshed,
// the blocks, the trailer.
void CodeAgain(fuzz::Bytes& data, const std::string& path, fuzz::Bytes& out) {
    const size_t n = data.size();
    uint32_t inner = n >= 4 ? ReadLE32(data.data() + n - 4) : 0;
    if (inner != 0) {
        inner = DataChecksumOf(data.data(), n - 4);
        WriteLE32(data.data() + n - 4, inner);
    }
    out.resize(MaxCodedBodySize(n) + 4);
    const size_t body = EncodeBlocks(data.data(), n, out.data());
    WriteLE32(out.data() + body, FileChecksumOf(out.data(), body) + TrailerAddend(path, inner));
    out.resize(body + 4);
}

enum class Answer { NoQuestion, Yes, No };

// The edit's outcome against what decoding, the plain walk and coding
// again give: worked out only here, as an edit that ran out of memory
// needs none of it.
void CheckOutcome(const fuzz::Bytes& file, const std::string& path, const SceneryOptions& options, Answer answer,
                  const std::optional<SceneryReport>& report, const std::string& error,
                  const std::vector<EditPhase>& phases, int questions, const MemoryStream& work) {
    fuzz::Bytes& expected = g_decoded;
    definition::Decode(file, expected);
    const bool sound = Sound(file, expected);
    fuzz::ReferenceResult& ref = g_ref;
    fuzz::ReferenceConvert(expected.data(), expected.size(), options, ref);

    const bool asked = ref.complete && !sound;
    if (error.empty() && report) {
        FUZZ_CHECK(ref.complete);
        FUZZ_CHECK(phases.size() == 3 && phases[2] == EditPhase::Encoding);
        FUZZ_CHECK(questions == (asked ? 1 : 0));
        FUZZ_CHECK(!asked || answer == Answer::Yes);
        CodeAgain(expected, path, g_coded);
        FUZZ_CHECK(fuzz::Holds(work, g_coded));
        FUZZ_CHECK(report->MapComplete && fuzz::SameCounts(*report, ref));
        return;
    }
    // Whatever stopped it, the bytes are the file as read.
    FUZZ_CHECK(fuzz::Holds(work, file));
    if (error.rfind("the file is damaged: ", 0) == 0) {
        FUZZ_CHECK(asked && answer == Answer::NoQuestion && questions == 0);
        FUZZ_CHECK(phases.size() == 1);
    } else if (!error.empty()) {
        FUZZ_CHECK(error == "The park map in this file is incomplete; nothing was changed");
        FUZZ_CHECK(!ref.complete);
        FUZZ_CHECK(phases.size() == 2 && phases[1] == EditPhase::Modifying);
    } else {
        // Declined.
        FUZZ_CHECK(asked && answer == Answer::No && questions == 1);
        FUZZ_CHECK(phases.size() == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qmv-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        std::abort();
    g_dir = tmpl;
    std::atexit(RemoveDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    size_t skip = 1;
    size_t limit = 0;
    Answer answer = Answer::Yes;
    if ((flags & 0xE0) == 0xE0) {
        if (size < 4)
            return 0;
        limit = 1 + (size_t(data[1]) | size_t(data[2]) << 8 | size_t(data[3]) << 16);
        skip = 4;
    } else {
        const int bits = (flags >> 5) & 3;
        answer = bits == 0 ? Answer::NoQuestion : bits == 2 ? Answer::No : Answer::Yes;
    }
    const fuzz::Bytes file(data + skip, data + size);
    if (fuzz::DecodedSize(file) > fuzz::kMostData)
        return -1;
    const std::string path = g_dir + ((flags & 0x10) ? "/Track.TD4" : "/Park.SV4");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    FUZZ_CHECK(fd >= 0 && ::write(fd, file.data(), file.size()) == ssize_t(file.size()) && ::close(fd) == 0);
    MemoryStream work = ReadWholeFile(path);
    FUZZ_CHECK(fuzz::Holds(work, file));

    const SceneryOptions options = fuzz::OptionsFrom(flags);
    std::vector<EditPhase> phases;
    int questions = 0;
    EditHooks hooks;
    hooks.beforePhase = [&](EditPhase phase) { phases.push_back(phase); };
    if (answer != Answer::NoQuestion)
        hooks.convertDamaged = [&](const std::string& reason) {
            FUZZ_CHECK(!reason.empty());
            ++questions;
            return answer == Answer::Yes;
        };

    MemoryStream::SetCapacityLimitForTesting(limit);
    std::string error;
    std::optional<SceneryReport> report;
    try {
        report = EditSavedGame(work, options, path, hooks);
    } catch (const std::exception& e) {
        error = e.what();
    }
    MemoryStream::SetCapacityLimitForTesting(0);

    FUZZ_CHECK(Progress == 0.0f);
    FUZZ_CHECK(work.Position() == 0 || report);
    FUZZ_CHECK(!phases.empty() && phases[0] == EditPhase::Decoding);
    if (error == "Out of memory while expanding memory stream") {
        // Whatever phase ran short, the bytes are the file as read.
        FUZZ_CHECK(limit != 0 && fuzz::Holds(work, file));
    } else {
        CheckOutcome(file, path, options, answer, report, error, phases, questions, work);
    }

    const std::string out = g_dir + "/Out.SV4";
    ReplaceFile(out, work.Data(), size_t(work.Size()));
    FUZZ_CHECK(fuzz::Same(ReadWholeFile(out), work));
    return 0;
}
