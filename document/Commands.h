#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "document/Document.h"

namespace qmv {

// The handlers a main window gives the program's commands. Each window
// implements them in its toolkit's idiom; which one runs, and when, is
// decided here for both.
class MainCommands {
public:
    virtual ~MainCommands() = default;
    virtual void OpenItemClick() = 0;
    virtual void SaveItemClick() = 0;
    virtual void ExitItemClick() = 0;
    virtual void EditSceneryItemClick() = 0;
    virtual void About1Click() = 0;
};

// Runs the handler of the command with this id (a menu item, its tool
// button or its shortcut) if the document lets it run now: nothing else
// starts while Edit scenery runs, since WorkStream then holds decoded data.
// An id without a handler does nothing.
void RunHandler(MainCommands& form, const Document& document, std::string_view id);

// Runs a command and returns the words of its failure, as the error report
// shows them without the full stop; nothing when it succeeded.
std::optional<std::string> AttemptCommand(const std::function<void()>& command);

} // namespace qmv
