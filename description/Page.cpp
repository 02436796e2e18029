#include "description/Page.h"

#include "platform/Language.h"

namespace qmv::page {

// TRANSLATORS: the buttons of a file's card on the web page and their
// tooltips.
const char* SaveCaption() { return Tr("Save"); }
const char* SaveHint() { return Tr("Download this file under its own name"); }
const char* SaveAsCaption() { return Tr("Save as..."); }
const char* SaveAsHint() { return Tr("Save this file under a name and in a folder you choose"); }
const char* SaveAllCaption() { return Tr("Save all"); }
const char* SaveAllHint() { return Tr("Download every changed file in one zip"); }

// TRANSLATORS: the words after the summary of an edit on the web page, whose
// Save button is below the summary.
const NotSavedWords NotSaved{N_("Not saved yet: Save below downloads it."),
                             N_("The earlier changes are not saved yet: Save below downloads them.")};

std::string DownloadedText(const std::string& name) {
    // TRANSLATORS: %s is a file name.
    return Format(Tr("Downloaded as %s: your browser keeps it with its downloads."), name);
}

std::string SavedAsText(const std::string& name) { return Format(Tr("Saved as %s."), name); }

std::string ZippedText(const std::string& zip, const std::string& name) {
    // TRANSLATORS: %1$s is the zip file's name, %2$s the file's name in it.
    return Format(Tr("Downloaded in %1$s as %2$s: your browser keeps it with its downloads."), zip, name);
}

const char* Lead() { return Tr("Everything happens in this browser: no file leaves your computer."); }
const char* NoScript() { return Tr("This page needs JavaScript: it runs the program in your browser."); }
const char* DropHere() { return Tr("Drop saved games here"); }
const char* DropTypes() { return Tr(".SV4 and .TD4 files, as many as you like"); }
const char* const ChooserTypes = ".SV4,.TD4";
const char* ConversionsHeading() { return Tr("Conversions"); }
// TRANSLATORS: the heading over the files that are open ("open" as in "an
// open file").
const char* FilesHeading() { return Tr("Open files"); }
const char* DetailsCaption() { return Tr("Details"); }
const char* YesCaption() { return Tr("Yes"); }
const char* NoCaption() { return Tr("No"); }
const char* LeavePrompt() { return Tr("Changed files are not saved yet. Leave the page anyway?"); }

// TRANSLATORS: %s is a list of file names.
std::string WaitingText(const std::string& names) { return Format(Tr("Opens once the page is free: %s."), names); }
// TRANSLATORS: %s is a file name.
std::string ReadingText(const std::string& name) { return Format(Tr("Reading %s\u2026"), name); }
// TRANSLATORS: %s is a file name.
std::string OpeningText(const std::string& name) { return Format(Tr("Opening %s\u2026"), name); }
// TRANSLATORS: why a file cannot be opened, after "Cannot open file NAME: ".
const char* GrewWhileReadReason() { return Tr("the file grew while it was read"); }

std::string CopyHeading(const std::string& name, const std::string& copy) {
    // TRANSLATORS: a card's heading for the second file of one name: %1$s is
    // the name, %2$s the number of the copy ("Forest.SV4 (2)").
    return Format(Tr("%1$s (%2$s)"), name, copy);
}
// TRANSLATORS: the label of a card's close button; %s is the card's heading.
std::string CloseLabel(const std::string& heading) { return Format(Tr("Close %s"), heading); }
// TRANSLATORS: %s is a file name.
std::string NotConvertedText(const std::string& name) { return Format(Tr("%s was not converted."), name); }

const char* MapKeyHeading() { return Tr("Colours"); }
// TRANSLATORS: a switch over the map: "Show the park" "as it was" / "as it
// will be".
const char* ViewLegend() { return Tr("Show the park"); }
const char* ViewBefore() { return Tr("as it was"); }
const char* ViewAfter() { return Tr("as it will be"); }

} // namespace qmv::page
