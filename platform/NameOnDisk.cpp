#include "platform/NameOnDisk.h"

namespace qmv {

std::string NameOnDisk(const std::string& path) {
#ifdef _WIN32
    if (path.rfind("\\\\?\\", 0) == 0)
        return path;
    const size_t partStart = path.find_last_of("\\/:") + 1; // npos + 1 is 0
    size_t end = path.size();
    while (end > partStart && (path[end - 1] == '.' || path[end - 1] == ' '))
        --end;
    // "." and ".." are folders, not names; a part of nothing but dots and
    // spaces names no file either way.
    if (end == partStart || end == path.size())
        return path;
    return path.substr(0, end);
#else
    return path;
#endif
}

} // namespace qmv
