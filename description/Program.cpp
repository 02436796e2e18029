#include "description/Program.h"

#include "description/EditScenery.h"
#include "qmv/Version.h"

namespace qmv {

const char* const ProgramTitle = "QMV Save Game Modifier";
const char* const DoneText = "Done";
const char* const StartText = "Open a saved game with File > Open..., or drop one here.";
const NotSavedWords WindowNotSaved{"Not saved yet: File > Save...",
                                   "The earlier changes are not saved yet: File > Save..."};

const ProgramDescription& Program() {
    static const ProgramDescription program = [] {
        ProgramDescription p;
        p.title = ProgramTitle;
        p.statusPanels = {{"Status", 80}, {"Progress", 221}};
        p.menus = {
            {"FileMenu", "&File"},
            {"Edit1", "&Edit"},
            {"Help1", "&Help"},
        };
        CommandEntry open;
        open.id = command::Open;
        open.menu = "FileMenu";
        open.caption = "&Open...";
        open.hint = "Open a file";
        open.button = "OpenBtn";
        open.buttonHint = "Open|Open a file";
        open.buttonLeft = 10;
        open.picture = ToolPicture::Open;

        CommandEntry save;
        save.id = command::Save;
        save.menu = "FileMenu";
        save.caption = "&Save...";
        save.hint = "Save current file";
        save.button = "SaveBtn";
        save.buttonHint = "Save|Save current file";
        save.buttonLeft = 34;
        save.picture = ToolPicture::Save;
        save.enabledAtStart = false;

        CommandEntry exit;
        exit.id = command::Exit;
        exit.menu = "FileMenu";
        exit.caption = "E&xit";
        exit.hint = "Exit application";
        exit.shortcut = Shortcut{'X', true};
        exit.separatorBefore = "N1";
        exit.button = "ExitBtn";
        exit.buttonHint = "Exit|Exit application";
        exit.buttonLeft = 120;
        exit.picture = ToolPicture::Exit;

        CommandEntry edit;
        edit.id = command::EditScenery;
        edit.menu = "Edit1";
        edit.caption = "Scenery...";
        edit.hint = "Edit scenery";
        edit.button = "EditBtn";
        edit.buttonHint = "Edit|Edit scenery";
        edit.buttonLeft = 72;
        edit.picture = ToolPicture::Edit;
        // Enabled once a file is open; the document says when.

        CommandEntry about;
        about.id = command::About;
        about.menu = "Help1";
        about.caption = "&About...";
        about.hint = "General info";

        p.commands = {open, save, exit, edit, about};
        return p;
    }();
    return program;
}

const char* PhaseName(EditPhase phase) {
    switch (phase) {
    case EditPhase::Decoding:
        return "Decoding";
    case EditPhase::Modifying:
        return "Modifying";
    case EditPhase::Encoding:
        break;
    }
    return "Encoding";
}

std::string DamagedQuestion(const std::string& fileName, const std::string& reason) {
    return fileName + " is damaged: " + reason +
           ".\n\nConverting it writes fresh checksums, so the game could no longer tell that the file is "
           "damaged.\n\nConvert it anyway?";
}

std::string TrailerKindNote(bool madeForTD4) {
    return std::string("Its trailer was made for a name ") + (madeForTD4 ? "with" : "without") +
           " the extension TD4, not for this one: convert it again under this name for the trailer this name takes.";
}

std::string ChangedQuestion(const std::string& fileName, bool saved) {
    return fileName + " was changed by another program since it was " + (saved ? "saved" : "opened") +
           " here.\n\nSaving replaces those changes with this park.\n\nReplace it anyway?";
}

const AboutTexts& About() {
    static const AboutTexts texts{
        " About QMV Save Game Modifier",
        ProgramTitle,
        std::string("Version ") + kVersion,
        "Copyright \u00a9 2026",
        "The QMV Save Game Modifier authors",
        "Memo1",
        {
            "QMV Save Game Modifier is a utility for a commercial theme-park simulation game, which is copyright "
            "its copyright holder and distributed by its distributor.  ",
            "This utility is in no way affiliated with or recognized by its copyright holder, its distributor or "
            "the like.  ",
            "This program allows the user to make some changes to the scenery elements in a saved game.  ",
            "It can be used with games saved from the base game as well as from its expansion pack.  ",
            "The picture above was drawn for this program and is not taken from the game; the game's own graphic "
            "images are covered by the copyright of its copyright holder.  ",
        },
        OKCaption,
    };
    return texts;
}

} // namespace qmv
