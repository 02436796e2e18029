#pragma once

#include <string_view>

namespace qmv {

// The file name of a path: what follows its last "\", ":" or "/" (all of
// the path when it has none). The rule the trailer follows on every
// platform, so that a file gets the same trailer whichever system wrote it.
std::string_view ExtractFileName(std::string_view path);

// The extension of a path: from the last "." of its file name to the end,
// the dot included; empty when the file name has no dot.
std::string_view ExtractFileExt(std::string_view path);

// The file name of a path as this system names it, for the player to read
// (titles, summaries, questions): on Windows what follows the last "\",
// ":" or "/"; elsewhere only "/" separates folders, so "Park 12:30.SV4"
// and "Mum\Park.SV4" are names of their own.
std::string_view DisplayFileName(std::string_view path);

} // namespace qmv
