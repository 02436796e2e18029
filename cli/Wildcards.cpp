/*
 * Expands each argument whose last path part holds '*' or '?' into the non-folder entries Windows
 * finds for it, in case-insensitive ordinal order, each prefixed with the folder as typed; other
 * arguments, and patterns that match nothing, pass through unchanged.
 */
#include "cli/Wildcards.h"

#include "platform/Win32Api.h"

#include <algorithm>

#include "platform/Win32Text.h"

namespace qmv::cli {

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments) {
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        const size_t partStart = argument.find_last_of("\\/:") + 1; // npos + 1 is 0
        // A wildcard before the last separator, as in "a*\x.SV4", does not count, so that argument
        // stays a plain file.
        if (argument.find_first_of("*?", partStart) == std::string::npos) {
            files.push_back(argument);
            continue;
        }
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileExW(WideFromUtf8(argument).c_str(), FindExInfoBasic, &found,
                                                 FindExSearchNameMatch, nullptr, 0);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    names.emplace_back(found.cFileName);
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        if (names.empty()) {
            files.push_back(argument);
            continue;
        }
        // TRUE makes the comparison ignore case, so "b.SV4" sorts before "C.SV4".
        std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
            return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                          TRUE) == CSTR_LESS_THAN;
        });
        // cFileName holds only the name, so the typed folder, such as "C:" or "saves\", goes back
        // in front.
        const std::string folder = argument.substr(0, partStart);
        for (const std::wstring& name : names)
            files.push_back(folder + Utf8FromWide(name));
    }
    return files;
}

} // namespace qmv::cli
