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

} // namespace qmv::page
