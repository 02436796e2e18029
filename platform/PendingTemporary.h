#pragma once

// POSIX only: what the interrupt handler of InterruptsPosix.cpp must know
// about a replace in progress, so that an interrupted run leaves no
// temporary file behind.

#include <signal.h>
#include <sys/types.h>

namespace qmv::posix {

// The temporary file that now has a name: name in the folder dirfd, and
// the file's device and inode, so that the handler removes this file and
// never another one that took the name. One at a time.
void RegisterTemporary(int dirfd, const char* name, dev_t device, ino_t inode);
// The temporary file is renamed over its target, or gone.
void ClearTemporary();

// While one lives, SIGINT, SIGTERM and SIGHUP wait in this thread: for the
// steps that name a file and register it, which must not be split.
class InterruptsDeferred {
public:
    InterruptsDeferred();
    ~InterruptsDeferred();
    InterruptsDeferred(const InterruptsDeferred&) = delete;
    InterruptsDeferred& operator=(const InterruptsDeferred&) = delete;

private:
    sigset_t old_;
};

} // namespace qmv::posix
