/*
 * Sends a command id to its MainCommands handler once the document lets it run, and turns anything
 * a command throws into its failure text.
 */
#include "document/Commands.h"

#include <exception>

#include "description/Program.h"
#include "platform/Errors.h"

namespace qmv {

void RunHandler(MainCommands& form, const Document& document, std::string_view id) {
    if (!document.MayRun(id))
        return;
    // Ids are compared by their characters, not by pointer, so any string_view holding the same
    // text finds its handler.
    const struct {
        const char* id;
        void (MainCommands::*handler)();
    } handlers[] = {
        {command::Open, &MainCommands::OpenItemClick},
        {command::Save, &MainCommands::SaveItemClick},
        {command::Exit, &MainCommands::ExitItemClick},
        {command::EditScenery, &MainCommands::EditSceneryItemClick},
        {command::About, &MainCommands::About1Click},
    };
    for (const auto& h : handlers)
        if (id == h.id)
            return (form.*h.handler)();
}

std::optional<std::string> AttemptCommand(const std::function<void()>& command) {
    try {
        command();
        return std::nullopt;
    } catch (...) {
        // Catching everything means a non-std exception is reported too.
        return FailureMessage(std::current_exception());
    }
}

} // namespace qmv
