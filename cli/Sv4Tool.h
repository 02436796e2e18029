#pragma once

#include <QStringList>

namespace qmv::cli {

// Exit codes of sv4tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFileFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs sv4tool with the program's arguments (the first is the program).
// Needs a QCoreApplication. Writes to stdout and stderr; returns the exit code.
int RunSv4Tool(const QStringList& arguments);

} // namespace qmv::cli
