#pragma once

#include <string>

namespace qmv {

// An interrupted run leaves no temporary file behind: after this, SIGINT,
// SIGTERM and SIGHUP (on Windows: Ctrl+C, Ctrl+Break and the console's
// close) still end the process with the status they always give (128 +
// the signal; 130 for Ctrl+C on Windows), but first the temporary file of a
// ReplaceFile in progress is removed and the latest SetInterruptMessage
// text is written to standard error. So every target is either its old
// file or its new one, whole. Call once, early, from the program's start.
void EndCleanlyOnInterrupt();

// What to say on standard error if the run is interrupted from now on
// (empty: nothing). Safe to call at any time, from one thread.
void SetInterruptMessage(const std::string& text);

} // namespace qmv
