#pragma once

#include <cstdint>
#include <filesystem>

namespace qmv {

// For tests of exclusive access: called by ReadWholeFile on Windows while
// it holds the file open, before the first byte is read. nullptr: none.
using ReadObserver = void (*)(const std::filesystem::path& path);
void SetReadObserverForTesting(ReadObserver observer);

// For tests of failed and interrupted writes: called by ReplaceFile after
// each chunk it wrote to the temporary file, with the bytes written so far.
// A nonzero result is taken as the system's error for that write (as if the
// disk were full). nullptr: none.
using WriteObserver = unsigned long (*)(const std::filesystem::path& temporary, uint64_t written);
void SetWriteObserverForTesting(WriteObserver observer);

} // namespace qmv
