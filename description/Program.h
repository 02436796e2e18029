#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "description/Pictures.h"

namespace qmv {

// The program as its windows show it, apart from any toolkit. Text is
// UTF-8; "&" marks a caption's access key, as both toolkits read it.

// The product's name: the same in every language, and the name its
// settings and files are kept under.
extern const char* const ProgramTitle;

// A key with modifiers; key 0 means none.
struct Shortcut {
    char key = 0;
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
};

// "Alt+X", as a menu shows a shortcut beside its caption. Not translated:
// a toolkit also reads it as the key's portable name.
std::string ShortcutText(const Shortcut& shortcut);

// A menu of the menu bar. name: the object name of the menu.
struct MenuEntry {
    std::string name;
    std::string caption;
};

// A command: one menu item and, optionally, one tool button that shows it.
struct CommandEntry {
    // The object name of its menu item, which also names the command.
    std::string id;
    // The name of the menu it sits in.
    std::string menu;
    std::string caption;
    // The menu item's hint.
    std::string hint;
    Shortcut shortcut;
    // A separator above it in its menu, with this object name.
    std::string separatorBefore;
    // Its tool button: object name (empty for none), hint "short|long",
    // left edge in pixels at 96 dpi, picture.
    std::string button;
    std::string buttonHint;
    int buttonLeft = -1;
    ToolPicture picture = ToolPicture::Open;
    // Commands that need an open file start disabled.
    bool enabledAtStart = true;
};

// A panel of the status bar: its text at design time and its width in
// pixels at 96 dpi; the last takes what is left.
struct StatusPanelEntry {
    std::string text;
    int width = 0;
};

struct ProgramDescription {
    std::string title;
    // The first shows the hints and the phases, the second the progress.
    std::vector<StatusPanelEntry> statusPanels;
    // In the menu bar's order.
    std::vector<MenuEntry> menus;
    // In their menus' order; a tool bar's buttons are made in this order.
    std::vector<CommandEntry> commands;

    const CommandEntry* Find(std::string_view id) const;
};

// The program's own description, in the current language; a test may copy
// and extend it.
const ProgramDescription& Program();

// The ids of the program's commands, which each window gives a handler.
namespace command {
inline constexpr const char* Open = "OpenItem";
inline constexpr const char* Save = "SaveItem";
inline constexpr const char* Exit = "ExitItem";
inline constexpr const char* EditScenery = "EditSceneryItem";
inline constexpr const char* About = "About1";
} // namespace command

// A hint is "short|long"; a hint without "|" is both.
std::string ShortHint(std::string_view hint);
std::string LongHint(std::string_view hint);

// The progress bar: of a bar width pixels wide, how many from the left are
// filled for progress (0 to 1). Single precision, as the fraction itself;
// halves round to even.
int ProgressPixels(int width, float progress);

// The default error report's text for a failure's message.
std::string ErrorReportText(const std::string& message);

// The phases of an edit, in the order they run, and what the first status
// panel shows meanwhile and once it has finished.
enum class EditPhase { Decoding, Modifying, Encoding };
const char* PhaseName(EditPhase phase);
const char* DoneText();

// The question the window asks before converting a damaged saved game.
std::string DamagedQuestion(const std::string& fileName, const std::string& reason);

// What the summary area of a window without a file says to do first.
const char* StartText();

// The summary area's name, for screen readers.
const char* SummaryName();

// How a summary says that an edit is not saved yet, in a front end's words:
// after the changes, and when only earlier changes are unsaved. The texts
// are the English, marked: the summary translates them where it says them.
struct NotSavedWords {
    const char* notSaved;
    const char* earlierNotSaved;
};
// The windows' (a File menu with Save...).
extern const NotSavedWords WindowNotSaved;

// What the player is told on saving under a name of the other kind than
// the one the trailer was made for (TD4 or not): the bytes are saved as
// they are, with the trailer chosen when the park was edited.
std::string TrailerKindNote(bool madeForTD4);

// The question the window asks before Save replaces a file that another
// program changed; saved: the document last wrote the file rather than
// read it.
std::string ChangedQuestion(const std::string& fileName, bool saved);

// The question of the Save dialog before it replaces a file, and its
// title, as the system's own dialogs ask it (the Win32 window; Qt's dialog
// asks in the toolkit's words).
std::string ReplaceQuestion(const std::string& fileName);
const char* ReplaceQuestionTitle();

// Said once a file with other names (hard links) has been replaced: a
// replace gives the name a new file, and the other names keep the old one.
std::string OtherNamesKeepOldPark(uint64_t otherNames);

// The About box, in the current language.
struct AboutTexts {
    std::string caption;
    std::string productName;
    // "Version " and the version number.
    std::string version;
    std::string copyright;
    std::string author;
    // The memo's text at design time, replaced at once by the sentences.
    std::string memoPlaceholder;
    std::vector<std::string> sentences;
    std::string ok;
};
const AboutTexts& About();

} // namespace qmv
