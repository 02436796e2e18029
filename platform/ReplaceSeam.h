#pragma once

// POSIX only, and for tests only: a view into ReplaceFile's steps, so that a
// test can interrupt it at a chosen one. The programs never set these.

namespace qmv::posix {

enum class ReplaceStep {
    TemporaryCreated, // the temporary file is open, nothing written yet
    DataWritten,      // every byte is written and flushed
    TemporaryNamed,   // it has its name beside the target, not yet renamed
    Replaced,         // renamed over the target
};

struct ReplaceSeam {
    // Called at each step of every ReplaceFile; nullptr: nothing.
    void (*atStep)(ReplaceStep) = nullptr;
    // As on a file system that has no unnamed temporary files.
    bool namedTemporaryOnly = false;
};

ReplaceSeam& ReplaceSeamForTesting();

} // namespace qmv::posix
