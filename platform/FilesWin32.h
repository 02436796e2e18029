#pragma once

#include <filesystem>

namespace qmv {

// For tests of exclusive access: called by ReadWholeFile on Windows while
// it holds the file open, before the first byte is read. nullptr: none.
using ReadObserver = void (*)(const std::filesystem::path& path);
void SetReadObserverForTesting(ReadObserver observer);

} // namespace qmv
