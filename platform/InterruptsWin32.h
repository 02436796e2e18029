#pragma once

// Between ReplaceFile and the console's interrupt handler on Windows. The
// handler runs on a thread of its own while the main thread may be half way
// through a temporary file, so the two take turns: the writer announces its
// temporary file before creating it, looks for an interrupt between chunks
// and does the rename while holding the turn; the handler waits for the
// writer to remove its temporary file, and removes it itself if the writer
// does not come round in time.

#include "platform/Win32Api.h"

#include <mutex>
#include <string>

namespace qmv {

class TemporaryInProgress {
public:
    // Parks the thread for good when the run is already interrupted.
    TemporaryInProgress();
    ~TemporaryInProgress();
    TemporaryInProgress(const TemporaryInProgress&) = delete;
    TemporaryInProgress& operator=(const TemporaryInProgress&) = delete;

    // The file has been created; handle is open with DELETE access.
    void Created(HANDLE handle, const std::wstring& path);
    // Between chunks: when interrupted, removes the file and parks.
    void Checkpoint();
    // The turn for the final rename: while the lock is held no interrupt
    // ends the process. Removes the file and parks when interrupted.
    std::unique_lock<std::mutex> Turn();
    // The file has its final name now (the lock is from Turn): its handle
    // is closed and the handler forgets it.
    void Renamed(std::unique_lock<std::mutex>& turn);
    // Closes the handle and removes the file; false if it is still there.
    bool Remove();
};

// Runs the console handler for event on a new thread, as the system does
// on Ctrl+C; it ends the process. For tests.
void RaiseInterruptForTesting(unsigned long event);
bool InterruptedForTesting();

} // namespace qmv
