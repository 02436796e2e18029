// The whole edit of a saved game as the programs run it: read a file of
// arbitrary bytes, EditSavedGame, replace a file with the result. The edit
// either succeeds with exactly what the plain codec and walk give, or fails
// (or is declined) and leaves the bytes as they were read; the file written
// afterwards holds them whole.
//
// Input: one byte of options, then the file's bytes. Bits 0-3 are the four
// conversions, bit 4 a TD4 name instead of SV4. Bits 5-7 all set: memory
// is limited during the edit to the size in the next three bytes, and a
// damaged file is converted. Otherwise bits 5-6 say what a damaged file
// gets: 0 no question (refused), 1 or 3 Yes, 2 No. Files that would
// decode to more than kMostData are not tried: the same checks, on more
// bytes, at the cost of many inputs.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/Edit.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Files.h"
#include "savegame/SaveGame.h"
#include "savegame/Definition.h"

using namespace qmv;

namespace {

std::string g_dir;
fuzz::ReferenceResult g_ref;

void RemoveDir() {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
}

uint32_t LE32(const fuzz::Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// What the reference decoder would produce, without producing it.
uint64_t ReferenceDecodedSize(const fuzz::Bytes& in) {
    uint64_t out = 0;
    const int64_t size = int64_t(in.size());
    int64_t pos = 0;
    while (pos < size - 4) {
        const auto c = static_cast<int8_t>(in[size_t(pos)]);
        out += c >= 0 ? uint64_t(c) + 1 : uint64_t(1 - c);
        pos += c >= 0 ? int64_t(c) + 2 : 2;
    }
    return out;
}

// Both checksums of a file whose map is complete, as the format states them.
bool ReferenceSound(const fuzz::Bytes& file, const fuzz::Bytes& decoded) {
    bool trailer = false;
    if (file.size() >= 4) {
        const uint32_t addend =
            LE32(file, file.size() - 4) - definition::FileChecksum(fuzz::Bytes(file.begin(), file.end() - 4));
        trailer = addend == kAddendTD4 || addend == kAddendZeroInner || addend == kAddendNonZeroInner;
    }
    const uint32_t inner = decoded.size() >= 4 ? LE32(decoded, decoded.size() - 4) : 0;
    return trailer && (inner == 0 || inner == definition::DataChecksum(decoded));
}

enum class Answer { NoQuestion, Yes, No };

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
    if (ReferenceDecodedSize(file) > fuzz::kMostData)
        return -1;
    const std::string path = g_dir + ((flags & 0x10) ? "/Track.TD4" : "/Park.SV4");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    MemoryStream work = ReadWholeFile(path);
    FUZZ_CHECK(fuzz::Holds(work, file));

    const SceneryOptions options = fuzz::OptionsFrom(flags);
    const bool tooBig = ReferenceDecodedSize(file) > kMaxDecodedSize;
    fuzz::Bytes converted = tooBig ? fuzz::Bytes{} : definition::Decode(file);
    const bool sound = !tooBig && ReferenceSound(file, converted);
    fuzz::ReferenceResult& ref = g_ref;
    fuzz::ReferenceConvert(converted, options, ref);
    const fuzz::Bytes expected = ref.complete ? definition::Encode(converted, path) : file;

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
    const bool asked = ref.complete && !sound;
    if (error.empty() && report) {
        FUZZ_CHECK(ref.complete);
        FUZZ_CHECK(phases.size() == 3 && phases[2] == EditPhase::Encoding);
        FUZZ_CHECK(questions == (asked ? 1 : 0));
        FUZZ_CHECK(!asked || answer == Answer::Yes);
        FUZZ_CHECK(fuzz::Holds(work, expected));
        FUZZ_CHECK(report->MapComplete && fuzz::SameCounts(*report, ref));
    } else {
        // Whatever stopped it, the bytes are the file as read.
        FUZZ_CHECK(fuzz::Holds(work, file));
        if (!error.empty() && error == "Out of memory while expanding memory stream") {
            FUZZ_CHECK(limit != 0);
        } else if (!error.empty() && error.rfind("This file would decode to ", 0) == 0) {
            FUZZ_CHECK(tooBig && phases.size() == 1);
        } else if (!error.empty() && error.rfind("the file is damaged: ", 0) == 0) {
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

    const std::string out = g_dir + "/Out.SV4";
    ReplaceFile(out, work.Data(), size_t(work.Size()));
    const MemoryStream written = ReadWholeFile(out);
    FUZZ_CHECK(written.Size() == work.Size() && std::memcmp(written.Data(), work.Data(), size_t(work.Size())) == 0);
    return 0;
}
