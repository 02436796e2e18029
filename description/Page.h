#pragma once

#include <string>

#include "description/Program.h"

namespace qmv::page {

// The web page's own words: where the page works otherwise than the
// windows (no menu, downloads instead of a Save dialog, a card per file,
// several Save buttons), it says so in these, in the current language.
// UTF-8.

// The Save buttons and their tooltips. Save downloads the file under its
// own name; Save as... asks where; Save all downloads one zip.
const char* SaveCaption();
const char* SaveHint();
const char* SaveAsCaption();
const char* SaveAsHint();
const char* SaveAllCaption();
const char* SaveAllHint();

// How to save, where the windows' summary says "File > Save..."; English,
// marked, as WindowNotSaved.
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
const char* Lead();
const char* NoScript();
const char* DropHere();
const char* DropTypes();
// The types the browser's file chooser lists first; any file can still be
// chosen. Not translated: the browser reads it.
extern const char* const ChooserTypes;
const char* ConversionsHeading();
const char* FilesHeading();
const char* DetailsCaption();
const char* YesCaption();
const char* NoCaption();
const char* LeavePrompt();

// Files the player dropped or chose while the page was busy: they open
// once it is free, in the order they came.
std::string WaitingText(const std::string& names);
// While a file's bytes come from the disk, and while the engine looks
// into them.
std::string ReadingText(const std::string& name);
std::string OpeningText(const std::string& name);
// Why a file could not be read: it grew while the page read it. (One that
// became shorter says so in the file layer's words.)
const char* GrewWhileReadReason();

// A card's heading when a file of the same name is open already: the
// second is "NAME (2)", and so on.
std::string CopyHeading(const std::string& name, const std::string& copy);
std::string CloseLabel(const std::string& heading);
// The card of a damaged file the player answered No for.
std::string NotConvertedText(const std::string& name);

// The map's key and the switch between the park before and after.
const char* MapKeyHeading();
const char* ViewLegend();
const char* ViewBefore();
const char* ViewAfter();

} // namespace qmv::page
