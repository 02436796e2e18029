#pragma once

#include <QString>
#include <stdexcept>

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
    // The first status panel.
    virtual void SetStatusText(const QString& text) = 0;
};

class MapIncompleteError : public std::runtime_error {
public:
    MapIncompleteError() : std::runtime_error("The park map in this file is incomplete; nothing was changed") {}
};

// The one open saved game and the commands that act on it. The window
// copies Title and the four flags to its caption and controls.
class Document {
public:
    MemoryStream WorkStream;
    QString CurrentFileName;
    QString BaseCaption;
    QString Title;
    bool SaveItemEnabled = false;
    bool SaveBtnEnabled = false;
    bool EditSceneryItemEnabled = false;
    bool EditBtnEnabled = false;
    // What the last successful Edit scenery changed.
    SceneryReport LastReport;

    // caption: the main window's caption as designed.
    void Initialise(const QString& caption);
    // chosenPath: what the Open dialog returned; empty when it was cancelled.
    // All or nothing: on failure every output stays as it was.
    void Open(const QString& chosenPath);
    // chosenPath: what the Save dialog returned; empty when it was cancelled.
    // The name and title change only once the file is written.
    void Save(const QString& chosenPath);
    // Edit scenery: dialog, decode, convert, encode. All or nothing: when a
    // phase fails WorkStream is back to the coded bytes it held before.
    void EditScenery(CommandHost& host);

    // True while Edit scenery runs; Open, Save and Edit scenery then do
    // nothing, since WorkStream holds decoded data.
    bool Busy() const { return busy_; }

    // The window title for a path: BaseCaption, " - ", the file's base name.
    static QString TitleFor(const QString& baseCaption, const QString& path);

private:
    void SetAvailable(bool available);
    bool busy_ = false;
};

} // namespace qmv
