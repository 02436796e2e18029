#include "description/FileTypes.h"

#include "platform/FileNames.h"
#include "platform/Language.h"

namespace qmv {

namespace {

FileDialogTypes MakeOpenTypes() {
    // TRANSLATORS: the file types of the Open and Save dialogs; keep the
    // patterns in parentheses as they are, and put no "|" in a translation.
    return {std::string(Tr("All Files (*.*)")) + "|*.*|" + Tr("QMV saved game (*.SV4)") + "|*.SV4", 2};
}

FileDialogTypes MakeSaveTypes() {
    // TRANSLATORS: the file types of the Save dialog; keep the patterns in
    // parentheses as they are, and put no "|" in a translation.
    return {std::string(Tr("All Files (*.*)")) + "|*.*|" + Tr("QMV save games (*.SV4)") + "|*.SV4", 2};
}

} // namespace

// Lambdas: PerLanguage keeps one value per type of its maker.
const FileDialogTypes& OpenDialogTypes() {
    return PerLanguage<FileDialogTypes>([] { return MakeOpenTypes(); });
}

const FileDialogTypes& SaveDialogTypes() {
    return PerLanguage<FileDialogTypes>([] { return MakeSaveTypes(); });
}

std::vector<FileType> ParseFilter(std::string_view filter) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    std::vector<FileType> types;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileType type{std::string(parts[i]), {}};
        const std::string_view patterns = parts[i + 1];
        for (size_t start = 0; start <= patterns.size();) {
            size_t end = patterns.find(';', start);
            if (end == std::string_view::npos)
                end = patterns.size();
            if (end > start)
                type.patterns.emplace_back(patterns.substr(start, end - start));
            start = end + 1;
        }
        types.push_back(std::move(type));
    }
    return types;
}

std::string AddedExtension(std::string_view filter, int index) {
    const std::vector<FileType> types = ParseFilter(filter);
    if (index < 1 || static_cast<size_t>(index) > types.size())
        return {};
    return AddedExtension(types[static_cast<size_t>(index) - 1]);
}

std::string AddedExtension(const FileType& type) {
    const std::vector<std::string>& patterns = type.patterns;
    if (patterns.size() != 1 || patterns.front().compare(0, 2, "*.") != 0)
        return {};
    const std::string extension = patterns.front().substr(2);
    // "[" too: where patterns are matched as globs it starts a set.
    if (extension.empty() || extension.find_first_of("*?[") != std::string::npos)
        return {};
    return extension;
}

std::string SavedName(std::string_view filter, int index, std::string_view filled, std::string_view path) {
    if (!filled.empty() && DisplayFileName(path) == DisplayFileName(filled))
        return std::string(path);
    const std::string extension = AddedExtension(filter, index);
    if (extension.empty() || !ExtractFileExt(path).empty())
        return std::string(path);
    return std::string(path) + "." + extension;
}

} // namespace qmv
