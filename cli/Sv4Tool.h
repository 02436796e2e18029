#pragma once

#include <span>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace qmv::cli {

// One row of sv4tool's command table: the word after "sv4tool" and the
// command it runs.
struct Builtin {
    const char* name;
    const CommandEntry& (*entry)();
};

// The commands, in the order the help lists them.
std::span<const Builtin> Builtins();

// "sv4tool --help" for a table of commands.
std::string ToolHelp(std::span<const Builtin> commands);
// "sv4tool NAME --help".
std::string CommandHelp(const char* name, const CommandEntry& command);

// The options and files of one run of a command, read from the arguments
// after its name. A mistake throws UsageError in the words of the help:
// "Unknown option 'x'.", "Missing value after '--as'.", "Unexpected value
// after '--roads'.".
Arguments ParseArguments(const CommandEntry& command, const std::vector<std::string>& arguments);

// Runs sv4tool with the program's arguments (the first is the program).
// Writes to stdout and stderr; returns the exit code. The caller then
// checks standard output with FinishStandardOutput.
int RunSv4Tool(const std::vector<std::string>& arguments, std::span<const Builtin> commands = Builtins());

} // namespace qmv::cli
