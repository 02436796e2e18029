#pragma once

#include <string_view>

namespace qmv {

// The file name of a path: what follows its last "\", ":" or "/" (all of
// the path when it has none). Windows-style names keep working beside the
// paths of this platform.
std::string_view ExtractFileName(std::string_view path);

// The extension of a path: from the last "." of its file name to the end,
// the dot included; empty when the file name has no dot.
std::string_view ExtractFileExt(std::string_view path);

} // namespace qmv
