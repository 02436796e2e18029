#pragma once

#include <string>

#include "description/Program.h"

namespace qmv::page {

// The web page's own words: where the page works otherwise than the
// windows (no menu, downloads instead of a Save dialog, a card per file,
// several Save buttons), it says so in these. UTF-8.

// The Save buttons and their tooltips. Save downloads the file under its
// own name; Save as... asks where; Save all downloads one zip.
extern const char* const SaveCaption;
extern const char* const SaveHint;
extern const char* const SaveAsCaption;
extern const char* const SaveAsHint;
extern const char* const SaveAllCaption;
extern const char* const SaveAllHint;

// How to save, where the windows' summary says "File > Save...".
extern const NotSavedWords NotSaved;

// What a file's card says once its bytes were handed over: downloaded
// (the browser keeps it where it keeps downloads) or written where the
// player chose.
std::string DownloadedText(const std::string& name);
std::string SavedAsText(const std::string& name);
// For a file downloaded with the others in one zip, under name in it.
std::string ZippedText(const std::string& zip, const std::string& name);

// The page around the files: what it says before any file is open, while
// it reads one, and about the cards.
extern const char* const Lead;
extern const char* const NoScript;
extern const char* const DropHere;
extern const char* const DropTypes;
// The types the browser's file chooser lists first; any file can still be
// chosen.
extern const char* const ChooserTypes;
extern const char* const ConversionsHeading;
extern const char* const FilesHeading;
extern const char* const DetailsCaption;
extern const char* const YesCaption;
extern const char* const NoCaption;
extern const char* const LeavePrompt;

// Files the player dropped or chose while the page was busy: they open
// once it is free, in the order they came.
std::string WaitingText(const std::string& names);
// While a file's bytes come from the disk, and while the engine looks
// into them.
std::string ReadingText(const std::string& name);
std::string OpeningText(const std::string& name);

// A card's heading when a file of the same name is open already: the
// second is "NAME (2)", and so on.
std::string CopyHeading(const std::string& name, const std::string& copy);
std::string CloseLabel(const std::string& heading);
// The card of a damaged file the player answered No for.
std::string NotConvertedText(const std::string& name);

// The map's key and the switch between the park before and after.
extern const char* const MapKeyHeading;
extern const char* const ViewLegend;
extern const char* const ViewBefore;
extern const char* const ViewAfter;

} // namespace qmv::page
