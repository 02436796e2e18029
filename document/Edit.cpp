#include "document/Edit.h"

#include "platform/Errors.h"
#include "platform/Language.h"
#include "savegame/SaveGame.h"

namespace qmv {

std::string ChecksumProblem(bool trailerMatches, bool innerMatches) {
    if (!trailerMatches && !innerMatches)
        return Tr("neither of its two checksums matches its contents");
    if (!trailerMatches)
        return Tr("its file checksum does not match its contents");
    if (!innerMatches)
        return Tr("its park data checksum does not match the park data");
    return {};
}

namespace {

// The one place an edit empties the bar: after decoding, after encoding,
// and whenever it ends early.
void ClearProgress() {
    Progress = 0.0f;
    RedrawProgress();
}

std::optional<SceneryReport> EditSavedGameOnce(MemoryStream& work, SceneryOptions options, std::string_view fileName,
                                               const EditHooks& hooks) {
    auto announce = [&](EditPhase phase) {
        if (hooks.beforePhase)
            hooks.beforePhase(phase);
    };
    // The coded bytes as they were, to put back if a phase fails. The
    // decoder hands them over rather than releasing them; a decoder that
    // fails leaves them in work.
    MemoryStream before;
    bool decoded = false;
    try {
        announce(EditPhase::Decoding);
        DecodeSavedGame(work, before);
        decoded = true;
        ClearProgress();

        // Converting writes fresh checksums, which would hide damage from
        // the game: a damaged park is converted only when someone says so.
        const uint8_t* data = work.Data();
        const auto size = static_cast<size_t>(work.Size());
        const bool mapComplete = WalkMap(data, size, [](int, const uint8_t*) {}) != 0;
        if (mapComplete) {
            const uint8_t* coded = before.Data();
            const auto codedSize = static_cast<size_t>(before.Size());
            const bool trailerMatches = codedSize >= 4 && [&] {
                const uint32_t addend = ReadLE32(coded + codedSize - 4) - FileChecksumOf(coded, codedSize - 4);
                return addend == kAddendTD4 || addend == kAddendZeroInner || addend == kAddendNonZeroInner;
            }();
            const uint32_t inner = size >= 4 ? ReadLE32(data + size - 4) : 0;
            const bool innerMatches = inner == 0 || inner == DataChecksumOf(data, size - 4);
            if (const std::string problem = ChecksumProblem(trailerMatches, innerMatches); !problem.empty()) {
                if (!hooks.convertDamaged)
                    throw DamagedFileError(problem);
                if (!hooks.convertDamaged(problem)) {
                    work.Swap(before);
                    work.SetPosition(0);
                    ClearProgress();
                    return std::nullopt;
                }
            }
        }

        announce(EditPhase::Modifying);
        if (hooks.chooseOptions)
            options = hooks.chooseOptions();
        const SceneryReport report = ConvertScenery(work, options);
        if (!report.MapComplete)
            throw MapIncompleteError();

        announce(EditPhase::Encoding);
        EncodeSavedGame(work, fileName);
        ClearProgress();
        return report;
    } catch (...) {
        if (decoded)
            work.Swap(before);
        work.SetPosition(0);
        ClearProgress();
        throw;
    }
}

} // namespace

std::optional<SceneryReport> EditSavedGame(MemoryStream& work, SceneryOptions options, std::string_view fileName,
                                           const EditHooks& hooks) {
    // The codec's own containers run out as std::bad_alloc.
    return TranslateOutOfMemory([&] { return EditSavedGameOnce(work, options, fileName, hooks); });
}

} // namespace qmv
