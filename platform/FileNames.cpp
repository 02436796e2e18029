#include "platform/FileNames.h"

namespace qmv {

namespace {

std::string_view AfterLast(std::string_view path, const char* separators) {
    const auto sep = path.find_last_of(separators);
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

} // namespace

std::string_view ExtractFileName(std::string_view path) { return AfterLast(path, "\\:/"); }

std::string_view ExtractFileExt(std::string_view path) {
    const std::string_view name = ExtractFileName(path);
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::string_view DisplayFileName(std::string_view path) {
#ifdef _WIN32
    return AfterLast(path, "\\:/");
#else
    return AfterLast(path, "/");
#endif
}

} // namespace qmv
