#pragma once

#include <string>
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

// A name (or any text holding one) as a terminal or a window can show it
// on one line: every byte that is not part of printable UTF-8 (a control
// character such as a newline or an escape, a byte of no valid sequence)
// becomes \xHH, two capital hexadecimal digits. Printable text, backslashes
// included, is kept as it is.
std::string PrintableName(std::string_view name);

} // namespace qmv
