#include "description/Program.h"

#include "description/EditScenery.h"
#include "platform/Language.h"
#include "qmv/Version.h"

namespace qmv {

const char* const ProgramTitle = "QMV Save Game Modifier";

// TRANSLATORS: shown in the status bar's first panel, 80 pixels wide at
// 96 dpi, once an edit has finished: keep it short.
const char* DoneText() { return Tr("Done"); }

const char* StartText() { return Tr("Open a saved game with File > Open..., or drop one here."); }
// TRANSLATORS: the name a screen reader gives the area that sums up the open file.
const char* SummaryName() { return Tr("Summary"); }

// TRANSLATORS: the words after the summary of an edit in the windows; "File >
// Save..." names the File menu's Save... item as translated there.
const NotSavedWords WindowNotSaved{N_("Not saved yet: File > Save..."),
                                   N_("The earlier changes are not saved yet: File > Save...")};

namespace {

// A tool button's hint, "short|long": translations must not hold a "|".
std::string ButtonHint(const char* shortHint, const char* longHint) { return std::string(shortHint) + "|" + longHint; }

ProgramDescription MakeProgram() {
    ProgramDescription p;
    p.title = ProgramTitle;
    // TRANSLATORS: the status bar's panels at first; "Status" is 80
    // pixels wide at 96 dpi.
    p.statusPanels = {{Tr("Status"), 80}, {Tr("Progress"), 221}};
    p.menus = {
        // TRANSLATORS: the menu bar; "&" marks the access key, which
        // must differ from the other menus' keys.
        {"FileMenu", Tr("&File")},
        {"Edit1", Tr("&Edit")},
        {"Help1", Tr("&Help")},
    };
    CommandEntry open;
    open.id = command::Open;
    open.menu = "FileMenu";
    // TRANSLATORS: the File menu's items; "&" marks the access key,
    // one per key in the menu. The hints show in the status bar.
    open.caption = Tr("&Open...");
    open.hint = Tr("Open a file");
    open.button = "OpenBtn";
    // TRANSLATORS: a tool button's short hint, shown beside it.
    open.buttonHint = ButtonHint(Tr("Open"), Tr("Open a file"));
    open.buttonLeft = 10;
    open.picture = ToolPicture::Open;

    CommandEntry save;
    save.id = command::Save;
    save.menu = "FileMenu";
    save.caption = Tr("&Save...");
    save.hint = Tr("Save current file");
    save.button = "SaveBtn";
    save.buttonHint = ButtonHint(Tr("Save"), Tr("Save current file"));
    save.buttonLeft = 34;
    save.picture = ToolPicture::Save;
    save.enabledAtStart = false;

    CommandEntry exit;
    exit.id = command::Exit;
    exit.menu = "FileMenu";
    exit.caption = Tr("E&xit");
    exit.hint = Tr("Exit application");
    exit.shortcut = Shortcut{'X', true};
    exit.separatorBefore = "N1";
    exit.button = "ExitBtn";
    exit.buttonHint = ButtonHint(Tr("Exit"), Tr("Exit application"));
    exit.buttonLeft = 120;
    exit.picture = ToolPicture::Exit;

    CommandEntry edit;
    edit.id = command::EditScenery;
    edit.menu = "Edit1";
    edit.caption = Tr("Scenery...");
    edit.hint = Tr("Edit scenery");
    edit.button = "EditBtn";
    edit.buttonHint = ButtonHint(Tr("Edit"), Tr("Edit scenery"));
    edit.buttonLeft = 72;
    edit.picture = ToolPicture::Edit;
    // Enabled once a file is open; the document says when.

    CommandEntry about;
    about.id = command::About;
    about.menu = "Help1";
    about.caption = Tr("&About...");
    about.hint = Tr("General info");

    p.commands = {open, save, exit, edit, about};
    return p;
}

} // namespace

const ProgramDescription& Program() {
    return PerLanguage<ProgramDescription>([] { return MakeProgram(); });
}

const char* PhaseName(EditPhase phase) {
    switch (phase) {
    case EditPhase::Decoding:
        // TRANSLATORS: the phases of an edit, shown in the status bar's
        // first panel, 80 pixels wide at 96 dpi: keep them short.
        return Tr("Decoding");
    case EditPhase::Modifying:
        // TRANSLATORS: the second phase of an edit; at most 80 pixels.
        return Tr("Modifying");
    case EditPhase::Encoding:
        break;
    }
    // TRANSLATORS: the last phase of an edit; at most 80 pixels.
    return Tr("Encoding");
}

std::string DamagedQuestion(const std::string& fileName, const std::string& reason) {
    // TRANSLATORS: %1$s is a file name, %2$s what is wrong with it ("its file
    // checksum does not match its contents").
    return Format(Tr("%1$s is damaged: %2$s.\n\nConverting it writes fresh checksums, so the game could no longer "
                     "tell that the file is damaged.\n\nConvert it anyway?"),
                  fileName, reason);
}

std::string TrailerKindNote(bool madeForTD4) {
    // TRANSLATORS: TD4 is a file name extension; the trailer is the file's
    // last four bytes, a checksum.
    return madeForTD4 ? Tr("Its trailer was made for a name with the extension TD4, not for this one: convert it "
                           "again under this name for the trailer this name takes.")
                      : Tr("Its trailer was made for a name without the extension TD4, not for this one: convert it "
                           "again under this name for the trailer this name takes.");
}

std::string ReplaceQuestion(const std::string& fileName) {
    // TRANSLATORS: %s is a file name; asked before Save replaces it.
    return Format(Tr("%s already exists.\nDo you want to replace it?"), fileName);
}

// TRANSLATORS: the title of the question above.
const char* ReplaceQuestionTitle() { return Tr("Confirm Save As"); }

std::string ChangedQuestion(const std::string& fileName, bool saved) {
    // TRANSLATORS: %s is a file name.
    return Format(saved ? Tr("%s was changed by another program since it was saved here.\n\nSaving replaces those "
                             "changes with this park.\n\nReplace it anyway?")
                        : Tr("%s was changed by another program since it was opened here.\n\nSaving replaces those "
                             "changes with this park.\n\nReplace it anyway?"),
                  fileName);
}

std::string OtherNamesKeepOldPark(uint64_t otherNames) {
    // TRANSLATORS: said after "Saved to PATH; ", so it starts in lower case.
    return Format(TrN("its other name (a hard link) still holds the old park",
                      "its %s other names (hard links) still hold the old park", otherNames),
                  otherNames);
}

namespace {

AboutTexts MakeAbout() {
    // The memo shows the sentences one after the other.
    auto sentence = [](const char* text) { return std::string(text) + "  "; };
    return AboutTexts{
        // TRANSLATORS: the About box's title; %s is the program's name.
        " " + Format(Tr("About %s"), ProgramTitle),
        ProgramTitle,
        // TRANSLATORS: %s is the version number, "1.2.0".
        Format(Tr("Version %s"), kVersion),
        Tr("Copyright \u00a9 2026"),
        // TRANSLATORS: %s is the program's name.
        Format(Tr("The %s authors"), ProgramTitle),
        "Memo1",
        {
            // TRANSLATORS: the About box's text, one sentence after another.
            sentence(Tr("QMV Save Game Modifier is a utility for a commercial theme-park simulation game, which is "
                        "copyright its copyright holder and distributed by its distributor.")),
            sentence(Tr("This utility is in no way affiliated with or recognized by its copyright holder, its "
                        "distributor or the like.")),
            sentence(Tr("This program allows the user to make some changes to the scenery elements in a saved game.")),
            sentence(Tr("It can be used with games saved from the base game as well as from its expansion pack.")),
            sentence(Tr("The picture above was drawn for this program and is not taken from the game; the game's own "
                        "graphic images are covered by the copyright of its copyright holder.")),
        },
        OKCaption(),
    };
}

} // namespace

const AboutTexts& About() {
    return PerLanguage<AboutTexts>([] { return MakeAbout(); });
}

} // namespace qmv
