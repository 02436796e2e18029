#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qmv {

// One file type of a dialog's filter: the text in the type list and the
// patterns of the names listed for it.
struct FileType {
    std::string text;
    std::vector<std::string> patterns;
};

// The file types a file dialog offers: "text|patterns|text|patterns..."
// (patterns separated by ";"), and the one selected at first, counted
// from 1.
struct FileDialogTypes {
    std::string filter;
    int defaultIndex = 1;
};
const FileDialogTypes& OpenDialogTypes();
const FileDialogTypes& SaveDialogTypes();

std::vector<FileType> ParseFilter(std::string_view filter);

// The extension (without its dot) a Save adds to a name typed without one
// when type index (from 1) of filter is selected: that of a type with one
// plain pattern ("*.SV4" gives "SV4"). None for all files, for several
// patterns, for a pattern with a wildcard ("*", "?", "[") in its extension,
// and for an index out of range.
std::string AddedExtension(std::string_view filter, int index);
std::string AddedExtension(const FileType& type);

// The name a Save dialog saves to for path as the player accepted it: a
// file name without an extension gets AddedExtension's. A path whose file
// name is still the one the dialog was shown with (filled) is kept as it
// is, since it names the file as it is.
std::string SavedName(std::string_view filter, int index, std::string_view filled, std::string_view path);

} // namespace qmv
