#pragma once

#include <string>

namespace qmv {

// The name a file created under path gets on disk. Windows drops the
// trailing dots and spaces of a path's last part ("z.TD4." is created as
// "z.TD4"), except in a path that begins with \\?\; other systems keep
// every name as it is given. Whatever depends on the file's name, such as
// the trailer, must look at this name.
std::string NameOnDisk(const std::string& path);

} // namespace qmv
