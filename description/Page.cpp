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

const char* const Lead = "Everything happens in this browser: no file leaves your computer.";
const char* const NoScript = "This page needs JavaScript: it runs the program in your browser.";
const char* const DropHere = "Drop saved games here";
const char* const DropTypes = ".SV4 and .TD4 files, as many as you like";
const char* const ChooserTypes = ".SV4,.TD4";
const char* const ConversionsHeading = "Conversions";
const char* const FilesHeading = "Open files";
const char* const DetailsCaption = "Details";
const char* const YesCaption = "Yes";
const char* const NoCaption = "No";
const char* const LeavePrompt = "Changed files are not saved yet. Leave the page anyway?";

std::string WaitingText(const std::string& names) { return "Opens once the page is free: " + names + "."; }
std::string ReadingText(const std::string& name) { return "Reading " + name + "\u2026"; }
std::string OpeningText(const std::string& name) { return "Opening " + name + "\u2026"; }

std::string CopyHeading(const std::string& name, const std::string& copy) { return name + " (" + copy + ")"; }
std::string CloseLabel(const std::string& heading) { return "Close " + heading; }
std::string NotConvertedText(const std::string& name) { return name + " was not converted."; }

const char* const MapKeyHeading = "Colours";
const char* const ViewLegend = "Show the park";
const char* const ViewBefore = "as it was";
const char* const ViewAfter = "as it will be";

} // namespace qmv::page
