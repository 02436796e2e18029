/*
 * Reports on a saved game's bytes without changing them. The trailer is compared with the body's
 * file checksum plus each of three known addends. The bytes are then decoded in place, to check
 * the inner value against the data checksum and to survey the park map. Those findings become a
 * list of problems, one reason and a FileKind. The key and label functions give untranslated
 * identifiers and translated words for the enums.
 */
#include "document/Inspect.h"

#include <new>

#include "document/Edit.h"
#include "platform/Errors.h"
#include "platform/Language.h"
#include "savegame/Progress.h"
#include "savegame/SaveGame.h"

namespace qmv {

const char* AddendKey(Addend a) {
    switch (a) {
    case Addend::TD4:
        return "td4";
    case Addend::ZeroInner:
        return "zero_inner";
    case Addend::NonZeroInner:
        return "nonzero_inner";
    case Addend::None:
        break;
    }
    // Addend::None, and any value outside the enum, falls through to "none"; the same fall-through
    // pattern is used for the other keys and labels.
    return "none";
}

const char* AddendLabel(Addend a) {
    switch (a) {
    case Addend::TD4:
        return "TD4 (-108156)";
    case Addend::ZeroInner:
        return Tr("inner value 0 (+108156)");
    case Addend::NonZeroInner:
        return Tr("inner value not 0 (+110001)");
    case Addend::None:
        break;
    }
    // TRANSLATORS: the addend of a trailer that matches none.
    return Tr("none");
}

const char* InnerStateKey(InnerState s) {
    switch (s) {
    case InnerState::Zero:
        return "zero";
    case InnerState::Matches:
        return "matches";
    case InnerState::Mismatch:
        return "mismatch";
    case InnerState::Absent:
        break;
    }
    return "absent";
}

const char* FileKindKey(FileKind k) {
    switch (k) {
    case FileKind::NotASavedGame:
        return "not_a_saved_game";
    case FileKind::Damaged:
        return "damaged";
    case FileKind::Sound:
        break;
    }
    return "sound";
}

const char* FileKindLabel(FileKind k) {
    switch (k) {
    case FileKind::NotASavedGame:
        return Tr("not a saved game");
    case FileKind::Damaged:
        return Tr("damaged saved game");
    case FileKind::Sound:
        break;
    }
    return Tr("sound saved game");
}

namespace {

// The argument is the stored trailer minus the body checksum. Unsigned subtraction wraps modulo
// 2^32, so it recovers the addend exactly even when body plus addend overflowed. Any other
// difference gives None.
Addend AddendOf(uint32_t addend) {
    switch (addend) {
    case kAddendTD4:
        return Addend::TD4;
    case kAddendZeroInner:
        return Addend::ZeroInner;
    case kAddendNonZeroInner:
        return Addend::NonZeroInner;
    default:
        return Addend::None;
    }
}

} // namespace

// Only the size is judged here: any file of 4 bytes or more whose map is incomplete is said not to
// decode to a park map.
const char* IncompleteMapReason(size_t size) {
    if (size == 0)
        return Tr("the file is empty");
    if (size < 4)
        return Tr("the file is too short to be a saved game");
    return Tr("it does not decode to a park map");
}

Addend TrailerMatch(const uint8_t* data, size_t size) {
    if (size < 4)
        return Addend::None;
    // The last four bytes, little-endian, are the trailer; the checksum covers only the bytes in
    // front of them.
    const uint32_t body = FileChecksumOf(data, size - 4);
    // The three addends differ, so at most one can match.
    return AddendOf(ReadLE32(data + size - 4) - body);
}

namespace {

// work holds the file's bytes, and holds them again at the end, also on an
// error: they are decoded beside themselves, not copied first.
FileFacts InspectBytes(MemoryStream& work, const std::string& name) {
    // These describe the coded bytes and are used only before DecodeSavedGame replaces what work
    // holds.
    const uint8_t* data = work.Data();
    const auto size = static_cast<size_t>(work.Size());
    FileFacts f;
    f.size = size;
    if (size >= 4) {
        const uint32_t body = FileChecksumOf(data, size - 4);
        f.storedTrailer = ReadLE32(data + size - 4);
        // All three expected trailers are reported even when none matches, so the stored value can
        // be compared with each.
        f.trailerTD4 = body + kAddendTD4;
        f.trailerZeroInner = body + kAddendZeroInner;
        f.trailerNonZeroInner = body + kAddendNonZeroInner;
        f.matches = AddendOf(*f.storedTrailer - body);
    }

    MemoryStream coded;
    // Set only once decoding returns: a decoder that fails leaves the coded bytes in work, and
    // swapping then would put the empty stream in their place.
    bool handedOver = false;
    struct PutBack {
        MemoryStream& work;
        MemoryStream& coded;
        const bool& handedOver;
        // Runs on return and on any throw, so work ends with its coded bytes again, at position 0.
        ~PutBack() {
            if (handedOver)
                work.Swap(coded);
            work.SetPosition(0);
        }
    } putBack{work, coded, handedOver};
    // From here on, work holds the decoded data and coded holds the file's bytes.
    DecodeSavedGame(work, coded);
    handedOver = true;
    const uint8_t* decoded = work.Data();
    const auto decodedSize = static_cast<size_t>(work.Size());
    f.decodedSize = decodedSize;
    uint32_t innerAfterEncoding = 0;
    if (decodedSize >= 4) {
        f.innerValue = ReadLE32(decoded + decodedSize - 4);
        f.dataChecksum = DataChecksumOf(decoded, decodedSize - 4);
        if (*f.innerValue == 0)
            f.inner = InnerState::Zero;
        else
            f.inner = *f.innerValue == *f.dataChecksum ? InnerState::Matches : InnerState::Mismatch;
        // The encoder refreshes a nonzero inner value before choosing the addend.
        innerAfterEncoding = *f.innerValue == 0 ? 0 : *f.dataChecksum;
    }
    f.nameTakes = AddendOf(TrailerAddend(name, innerAfterEncoding));

    // All conversions are counted; the map is built from these same decoded bytes, and only when
    // the walk completed.
    f.survey = SurveyScenery(decoded, decodedSize, kAllConversions);
    if (f.survey.MapComplete)
        f.map = ParkMap::FromDecoded(decoded, decodedSize);

    // Several problems can be listed at once, while reason gives only one.
    if (size < 4)
        f.problems.push_back(Tr("the file is too short to hold a trailer"));
    else if (f.matches == Addend::None)
        f.problems.push_back(Tr("the trailer matches none of the three addends"));
    if (f.inner == InnerState::Mismatch)
        f.problems.push_back(Tr("the inner value is neither 0 nor the data checksum"));
    if (!f.survey.MapComplete)
        f.problems.push_back(Tr("the park map is incomplete"));

    // With an incomplete map, kind keeps its default, NotASavedGame. Otherwise an inner value that
    // is zero or absent counts as matching, because only Mismatch fails.
    if (!f.survey.MapComplete) {
        f.reason = IncompleteMapReason(size);
    } else {
        f.reason = ChecksumProblem(f.matches != Addend::None, f.inner != InnerState::Mismatch);
        f.kind = f.reason.empty() ? FileKind::Sound : FileKind::Damaged;
    }
    return f;
}

} // namespace

// The bytes are copied into a fresh stream, so the caller's buffer is never touched.
FileFacts Inspect(const uint8_t* data, size_t size, const std::string& name) {
    // A look into the file, not an edit: the progress bar stays as it is.
    const QuietProgress quiet;
    return TranslateOutOfMemory([&] {
        MemoryStream work;
        work.Assign(data, size);
        return InspectBytes(work, name);
    });
}

// Works on the caller's stream directly; PutBack in InspectBytes restores it.
FileFacts Inspect(MemoryStream& bytes, const std::string& name) {
    const QuietProgress quiet;
    return TranslateOutOfMemory([&] { return InspectBytes(bytes, name); });
}

} // namespace qmv
