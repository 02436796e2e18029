#pragma once

#include <string>
#include <vector>

#include "cli/Command.h"

namespace qmv::cli {

// Runs sv4tool with the program's arguments (the first is the program).
// Writes to stdout and stderr; returns the exit code. The caller then
// checks standard output with FinishStandardOutput.
int RunSv4Tool(const std::vector<std::string>& arguments);

} // namespace qmv::cli
