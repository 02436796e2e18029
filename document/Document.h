#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "document/Edit.h"
#include "document/Inspect.h"
#include "platform/Files.h"
#include "platform/MemoryStream.h"
#include "scenery/Scenery.h"

namespace qmv {

// What the edit-scenery command needs of the window.
class CommandHost {
public:
    virtual ~CommandHost() = default;
    // Shows the Edit Scenery dialog modally; 1 is OK, anything else cancels.
    virtual int ShowEditSceneryDialog() = 0;
    // The dialog's four check boxes as they stand now.
    virtual SceneryOptions SceneryCheckBoxes() = 0;
    // Lets the events already waiting run (repaints); returns at once.
    virtual void ProcessPendingEvents() = 0;
    // The first status panel; UTF-8.
    virtual void SetStatusText(const std::string& text) = 0;
    // Asks the player whether to convert a damaged saved game, with
    // DamagedQuestion's text; true for Yes. No is the default answer.
    virtual bool ConfirmConvertDamaged(const std::string& question) = 0;
    // Asks the player whether Save may replace a file that another program
    // changed since the document read or wrote it, with ChangedQuestion's
    // text; true for Yes. No is the default answer, and a host that cannot
    // ask gives it.
    virtual bool ConfirmReplaceChanged(const std::string&) { return false; }
};

// The one open saved game and the commands that act on it. The window
// copies Title, the four flags and Summary to its caption, controls and
// client area. Text is UTF-8.
class Document {
public:
    MemoryStream WorkStream;
    std::filesystem::path CurrentFileName;
    std::string BaseCaption;
    std::string Title;
    bool SaveItemEnabled = false;
    bool SaveBtnEnabled = false;
    bool EditSceneryItemEnabled = false;
    bool EditBtnEnabled = false;
    // What the last successful Edit scenery changed.
    SceneryReport LastReport;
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

    // caption: the main window's caption as designed.
    void Initialise(const std::string& caption);
    // chosenPath: what the Open dialog returned; empty when it was cancelled.
    // All or nothing: on failure every output stays as it was.
    void Open(const std::filesystem::path& chosenPath);
    // chosenPath: what the Save dialog returned; empty when it was cancelled.
    // The name and title change only once the file is written. When the
    // target is the document's own file and another program has changed it
    // since it was opened or saved here, host is asked first; No writes
    // nothing. A change made after the question is not overwritten either
    // (FileChangedError). Without a host the answer is No.
    void Save(const std::filesystem::path& chosenPath, CommandHost& host);
    void Save(const std::filesystem::path& chosenPath);
    // Edit scenery: dialog, decode, convert, encode. All or nothing: when a
    // phase fails, or the player declines to convert a damaged file,
    // WorkStream is back to the coded bytes it held before.
    void EditScenery(CommandHost& host);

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
    void SetAvailable(bool available);
    void SetSummary(std::string text, size_t nameAt = 0, size_t nameSize = 0);
    bool busy_ = false;
    bool unsaved_ = false;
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
std::string EditSummary(const SceneryReport& report, const SceneryOptions& options, bool earlierUnsaved = false);
// otherNamesNote: OtherNamesNote of the file replaced, or empty.
std::string SaveSummary(const std::string& path, const std::string& otherNamesNote = {});

// What Save and sv4tool tell the player after replacing a file that had
// namesBefore names just before: the old park stays under the others,
// since the file is replaced whole rather than written over. Empty when
// there is nothing to tell.
std::string OtherNamesNote(uint64_t namesBefore);

} // namespace qmv
