#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/ParkMap.h"
#include "platform/MemoryStream.h"
#include "scenery/Scenery.h"

namespace qmv {

// Which of the three trailer addends a trailer value was made with.
enum class Addend { TD4, ZeroInner, NonZeroInner, None };

const char* AddendKey(Addend a);   // "td4", "zero_inner", "nonzero_inner", "none"
const char* AddendLabel(Addend a); // for people: "TD4 (-108156)" ...

enum class InnerState { Zero, Matches, Mismatch, Absent };
const char* InnerStateKey(InnerState s); // "zero", "matches", "mismatch", "absent"

// What a file is, in the words a player would use.
enum class FileKind {
    NotASavedGame, // empty, too short, or does not decode to a park map
    Damaged,       // a park map, but a checksum does not match
    Sound,         // a park map and matching checksums
};
const char* FileKindKey(FileKind k);   // "not_a_saved_game", "damaged", "sound"
const char* FileKindLabel(FileKind k); // "not a saved game", "damaged saved game", "sound saved game"

// Everything that can be told about a file's bytes without changing them.
struct FileFacts {
    size_t size = 0;
    size_t decodedSize = 0;

    // Trailer: absent when the file is shorter than 4 bytes.
    std::optional<uint32_t> storedTrailer;
    // What the body in front of the trailer gives with each addend.
    std::optional<uint32_t> trailerTD4, trailerZeroInner, trailerNonZeroInner;
    Addend matches = Addend::None;
    // The addend this program's encoder gives a file of this name.
    Addend nameTakes = Addend::None;

    // Inner value: absent when the decoded data is shorter than 4 bytes.
    std::optional<uint32_t> innerValue;
    std::optional<uint32_t> dataChecksum;
    InnerState inner = InnerState::Absent;

    // The map, and what all four conversions would change.
    SceneryReport survey;
    // What each tile holds, for pictures of the map: from the same decoded
    // copy, so that showing the map never decodes the file again. Nothing
    // when the map is incomplete.
    std::optional<ParkMap> map;

    // What is wrong with the file as a saved game; empty when nothing is.
    std::vector<std::string> problems;

    FileKind kind = FileKind::NotASavedGame;
    // Why the file is not sound, in plain words ("the file is empty", "its
    // checksum does not match its contents"); empty for a sound file.
    std::string reason;
};

// name: the file's name, which decides the addend the encoder would give it.
// Works on a copy; the bytes are not changed. A file too big to decode
// throws DecodedSizeError.
FileFacts Inspect(const uint8_t* data, size_t size, const std::string& name);
// The same on the bytes in a stream, without a copy of them: only the
// decoded data is held beside them. The stream holds its bytes again
// afterwards, at position 0, also when Inspect throws.
FileFacts Inspect(MemoryStream& bytes, const std::string& name);

// Why a file of this size whose park map is incomplete is not a saved game
// (the reason of its FileFacts): its size alone tells.
const char* IncompleteMapReason(size_t size);

// Only the trailer part of Inspect.
Addend TrailerMatch(const uint8_t* data, size_t size);

} // namespace qmv
