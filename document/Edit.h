#pragma once

#include <functional>
#include <optional>
#include <string>
#include <stdexcept>
#include <string_view>

#include "description/Program.h"
#include "platform/Language.h"
#include "platform/MemoryStream.h"
#include "scenery/Scenery.h"

namespace qmv {

// A damaged saved game (a complete map, but a checksum that does not match)
// that nobody agreed to convert.
class DamagedFileError : public std::runtime_error {
public:
    explicit DamagedFileError(const std::string& reason)
        // TRANSLATORS: %s is the damage ("its file checksum does not match
        // its contents").
        : std::runtime_error(Format(Tr("the file is damaged: %s; nothing was changed"), reason)) {}
};

class MapIncompleteError : public std::runtime_error {
public:
    MapIncompleteError() : std::runtime_error(Tr("The park map in this file is incomplete; nothing was changed")) {}
};

// An edit refused because the file is no saved game, in the words its
// summary used for it.
class NotASavedGameError : public std::runtime_error {
public:
    explicit NotASavedGameError(const std::string& reason)
        // TRANSLATORS: %s is why ("the file is empty").
        : std::runtime_error(Format(Tr("This file is not a saved game (%s); nothing was changed"), reason)) {}
};

struct EditHooks {
    // Called before each phase starts. The window lets pending events run
    // here and names the phase; everyone else may leave it empty.
    std::function<void(EditPhase)> beforePhase;
    // Asked once beforePhase(Modifying) has returned, for the conversions
    // to apply (the window reads its check boxes only then). Left empty,
    // the options passed in apply.
    std::function<SceneryOptions()> chooseOptions;
    // Asked, once the data is decoded and before anything is converted,
    // when the map is complete but a checksum does not match; reason says
    // which, in plain words. True converts all the same. Left empty, such a
    // file is refused with DamagedFileError.
    std::function<bool(const std::string& reason)> convertDamaged;
};

// Why a saved game with a complete map is damaged, in plain words; empty
// when both checksums match.
std::string ChecksumProblem(bool trailerMatches, bool innerMatches);

// Decodes the coded saved game in work, applies the chosen conversions and
// codes it again with the trailer that fileName's extension selects. The
// codec reports progress through Progress and RedrawProgress, and Progress
// is drawn empty after decoding and after encoding.
//
// All or nothing: when any phase fails (an incomplete map, a file too big
// to decode, a damaged file refused, memory running out), work holds
// exactly the bytes it held before, at position 0, and the error is thrown
// on. When convertDamaged answers false the bytes are put back the same way
// and the result is empty.
std::optional<SceneryReport> EditSavedGame(MemoryStream& work, SceneryOptions options, std::string_view fileName,
                                           const EditHooks& hooks = {});

} // namespace qmv
