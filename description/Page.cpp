#include "description/Page.h"

namespace qmv::page {

const char* const SaveCaption = "Save";
const char* const SaveHint = "Download this file under its own name";
const char* const SaveAsCaption = "Save as...";
const char* const SaveAsHint = "Save this file under a name and in a folder you choose";
const char* const SaveAllCaption = "Save all";
const char* const SaveAllHint = "Download every changed file in one zip";

const NotSavedWords NotSaved{"Not saved yet: Save below downloads it.",
                             "The earlier changes are not saved yet: Save below downloads them."};

std::string DownloadedText(const std::string& name) {
    return "Downloaded as " + name + ": your browser keeps it with its downloads.";
}

std::string SavedAsText(const std::string& name) { return "Saved as " + name + "."; }

std::string ZippedText(const std::string& zip, const std::string& name) {
    return "Downloaded in " + zip + " as " + name + ": your browser keeps it with its downloads.";
}

} // namespace qmv::page
