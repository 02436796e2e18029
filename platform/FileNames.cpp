#include "platform/FileNames.h"

namespace qmv {

std::string_view ExtractFileName(std::string_view path) {
    const auto sep = path.find_last_of("\\:/");
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

std::string_view ExtractFileExt(std::string_view path) {
    const std::string_view name = ExtractFileName(path);
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

} // namespace qmv
