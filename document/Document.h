#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "description/Program.h"
#include "document/Edit.h"
#include "document/Inspect.h"
#include "platform/Files.h"
#include "platform/MemoryStream.h"
#include "scenery/Scenery.h"

namespace qmv {

// A question to the player, with the text a front end shows; true for Yes.
// No is the default answer, and an empty one gives it.
using Question = std::function<bool(const std::string& text)>;

// Where an edit's phases go, for a front end that shows them; each may be
// left empty. The progress bar follows Progress through RedrawProgress.
struct EditObserver {
    // Lets the events already waiting run (repaints); returns at once.
    std::function<void()> pendingEvents;
    // The first status panel; UTF-8. "" puts it back to rest.
    std::function<void(const std::string&)> status;
};

enum class EditOutcome {
    Done,
    // The player said No to converting a damaged saved game: nothing changed.
    Declined,
    // Nothing open, or another command running: nothing ran.
    NotRun,
};

// The one open saved game and the commands that act on it, for every front
// end: each passes what the player chose, and shows Title, Summary, Map and
// which commands are enabled. Text is UTF-8.
class Document {
public:
    MemoryStream WorkStream;
    std::filesystem::path CurrentFileName;
    std::string BaseCaption;
    std::string Title;
    // A few plain lines on what the file holds and what the last command
    // did, for the window's client area.
    std::string Summary;
    // The open file's park map, from what Open worked out, and after an
    // Edit scenery as the conversions left it: the dialog shows it without
    // decoding again. Nothing when the file has no complete map.
    std::optional<ParkMap> Map;
    // What the map area says about the file (MapNotice); empty for a sound
    // saved game.
    std::string MapNoticeText = MapNotice(nullptr);
    // What the last successful Edit scenery changed, counted for every
    // conversion whether chosen or not.
    SceneryReport LastReport;
    // What the file was as it was opened (without its map, which is Map),
    // or why it could not be looked into.
    std::optional<FileFacts> Facts;
    std::string FactsError;

    // caption: the main window's caption as designed; notSaved: how this
    // front end's summary says that an edit is not saved yet.
    void Initialise(const std::string& caption, const NotSavedWords& notSaved = WindowNotSaved);
    // chosenPath: what the Open dialog returned; empty when it was cancelled.
    // All or nothing: on failure every output stays as it was.
    void Open(const std::filesystem::path& chosenPath);
    // A file's bytes, read elsewhere, under the name it had (the page's):
    // as Open, without a file to compare a later Save with.
    void Open(MemoryStream bytes, const std::string& name);
    // chosenPath: what the Save dialog returned; empty when it was cancelled.
    // Writes WorkStream byte for byte, whatever the name. The name and
    // title change only once the file is written. When the target is the
    // document's own file and another program has changed it since it was
    // opened or saved here, confirmReplace is asked with ChangedQuestion's
    // text first; No writes nothing. A change made after the question is not
    // overwritten either (FileChangedError).
    void Save(const std::filesystem::path& chosenPath, const Question& confirmReplace = {});
    // For a front end that writes the bytes itself (the page): what a Save
    // under name writes, always WorkStream as it is, and afterwards what the
    // summary says once they were handed over (savedText, then SaveNote's).
    const MemoryStream& BytesToSave() const { return WorkStream; }
    void Delivered(const std::string& name, const std::string& savedText);
    // What the player is told when saving under name: empty, or the one
    // sentence that the trailer was made for the other kind of name.
    std::string SaveNote(std::string_view name) const;
    // Edit scenery with the conversions the player chose: decode, convert,
    // encode, with the trailer the extension of CurrentFileName selects. A
    // damaged saved game is converted only when convertDamaged says Yes to
    // DamagedQuestion's text. All or nothing: when a phase fails, or the
    // player declines, WorkStream is back to the coded bytes it held before
    // and the status panel is put back to rest. A file that is not a saved
    // game is refused in the words its summary used.
    EditOutcome EditScenery(const SceneryOptions& options, const Question& convertDamaged = {},
                            const EditObserver& observer = {});

    // Whether the command of this id is available (Save and Edit scenery
    // once a file is open; the others always). A window shows this.
    bool Enabled(std::string_view commandId) const;
    // Whether it may run now: available, and no other command is running.
    bool MayRun(std::string_view commandId) const { return Enabled(commandId) && !busy_; }

    // A close asked for by the player (Exit, the close box): true when the
    // window closes now. Unsaved changes are dropped without a question; a
    // close while Edit scenery runs waits until it has finished.
    bool RequestClose();
    // After a command: true, once, when a close waits for it.
    bool TakePendingClose();

    // True while Edit scenery runs; Open, Save and Edit scenery then do
    // nothing, since WorkStream holds decoded data.
    bool Busy() const { return busy_; }

    // True from an Edit scenery that changed the park until the next Open
    // or Save.
    bool Unsaved() const { return unsaved_; }

    // Summary, with the file name or path it shows cut in the middle
    // ("Forest…Park.SV4") just as far as needed for fits to accept it, so
    // that a long name never pushes the last line out of the window. Each
    // window measures with its own font; what is cut is decided here.
    std::string FittedSummary(const std::function<bool(const std::string&)>& fits) const;

    // The window title for a path: BaseCaption, " - ", the file's base name.
    static std::string TitleFor(const std::string& baseCaption, const std::filesystem::path& path);

private:
    void Load(MemoryStream& loaded, const std::filesystem::path& name, const std::string& shownName,
              const std::optional<FileStamp>& stamp);
    void SetSummary(std::string text, size_t nameAt = 0, size_t nameSize = 0);
    const NotSavedWords* notSaved_ = &WindowNotSaved;
    bool open_ = false;
    bool busy_ = false;
    bool closePending_ = false;
    bool unsaved_ = false;
    // Whether the trailer WorkStream ends with was made for a TD4 name:
    // by the last Edit scenery, or as the file was read; unknown for a
    // file whose trailer matches no addend.
    std::optional<bool> trailerForTD4_;
    // What CurrentFileName was when this document last read or wrote it.
    std::optional<FileStamp> stamp_;
    bool stampFromSave_ = false;
    // Where Summary shows a file name (bytes), for FittedSummary.
    size_t summaryNameAt_ = 0;
    size_t summaryNameSize_ = 0;
};

// For the Save dialogs, before they ask about replacing a file: refuses at
// once, as Save would, a target that no Save ever replaces (a device, a
// FIFO, a socket): "Cannot create file X: not a regular file".
void RefuseUnsavableTarget(const std::filesystem::path& path);

// text with its middle cut out and "…" put in its place, so that keep code
// points of it remain (all of it when it has no more).
std::string ElideMiddle(const std::string& text, size_t keep);

// The summary lines, for each step. earlierUnsaved: an earlier Edit scenery
// changed the park and it has not been saved since.
std::string OpenSummary(const std::string& fileName, size_t size, const FileFacts* facts, const std::string& error);
std::string EditSummary(const SceneryReport& report, const SceneryOptions& options, bool earlierUnsaved = false,
                        const NotSavedWords& notSaved = WindowNotSaved);
std::string SaveSummary(const std::string& path);

} // namespace qmv
