#pragma once

#include <cstdint>
#include <filesystem>

namespace qmv {

// The names Windows keeps for its devices in every folder, with or without
// an extension ("NUL", "nul.txt", "COM1.SV4"), whether or not the device is
// there: no file can have them. KindOf calls them Other, as it does a link
// to nothing; only a device is refused before --force is asked for.
bool IsDeviceName(const std::filesystem::path& path);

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
