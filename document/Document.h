#pragma once

#include <filesystem>
#include <string>

#include "document/Edit.h"
#include "document/Inspect.h"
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

    // caption: the main window's caption as designed.
    void Initialise(const std::string& caption);
    // chosenPath: what the Open dialog returned; empty when it was cancelled.
    // All or nothing: on failure every output stays as it was.
    void Open(const std::filesystem::path& chosenPath);
    // chosenPath: what the Save dialog returned; empty when it was cancelled.
    // The name and title change only once the file is written.
    void Save(const std::filesystem::path& chosenPath);
    // Edit scenery: dialog, decode, convert, encode. All or nothing: when a
    // phase fails, or the player declines to convert a damaged file,
    // WorkStream is back to the coded bytes it held before.
    void EditScenery(CommandHost& host);

    // True while Edit scenery runs; Open, Save and Edit scenery then do
    // nothing, since WorkStream holds decoded data.
    bool Busy() const { return busy_; }

    // The window title for a path: BaseCaption, " - ", the file's base name.
    static std::string TitleFor(const std::string& baseCaption, const std::filesystem::path& path);

private:
    void SetAvailable(bool available);
    bool busy_ = false;
};

// The question the window asks before converting a damaged saved game.
std::string DamagedQuestion(const std::string& fileName, const std::string& reason);

// The summary lines, for each step.
std::string OpenSummary(const std::string& fileName, size_t size, const FileFacts* facts, const std::string& error);
std::string EditSummary(const SceneryReport& report, const SceneryOptions& options);
std::string SaveSummary(const std::string& path);

} // namespace qmv
