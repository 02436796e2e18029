#pragma once

// Windows only: cmd hands a program "*.SV4" as it was typed, and each
// program finds the files itself.

#include <string>
#include <vector>

namespace qmv::cli {

// Each argument with '*' or '?' in its last part becomes the files of that
// folder that match it, sorted by name, with the folder written as given;
// other arguments stay as they are. A pattern that matches no file stays
// too, as a POSIX shell leaves it: the command reports it as a file it
// cannot open ("no file matches this pattern") and goes on with the rest.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments);

} // namespace qmv::cli
