/*
 * Tests the rules behind file dialogs, hints, shortcuts, error reports and the progress bar, plus
 * the consistency of the program description. Most tests run tables of inputs and expected outputs
 * through one function each. The file types are parsed from a "text|patterns|text|patterns"
 * filter, and type indices count from 1.
 */
#include <gtest/gtest.h>

#include "description/FileTypes.h"
#include "description/Program.h"

namespace qmv {
namespace {

TEST(FileTypes, ParseFilterSplitsTypesAndPatterns) {
    // "Odd" has no patterns and is dropped; the trailing ";" after "*.TD4" adds no empty pattern.
    const std::vector<FileType> types = ParseFilter("All Files (*.*)|*.*|Parks|*.SV4;*.TD4;|Odd");
    ASSERT_EQ(types.size(), 2u); // a text without patterns is no type
    EXPECT_EQ(types[0].text, "All Files (*.*)");
    EXPECT_EQ(types[0].patterns, std::vector<std::string>{"*.*"});
    EXPECT_EQ(types[1].patterns, (std::vector<std::string>{"*.SV4", "*.TD4"}));
    EXPECT_TRUE(ParseFilter("").empty());
    // Both real dialogs must offer two types, and their default type must add "SV4".
    for (const FileDialogTypes* d : {&OpenDialogTypes(), &SaveDialogTypes()}) {
        ASSERT_EQ(ParseFilter(d->filter).size(), 2u) << d->filter;
        EXPECT_EQ(AddedExtension(d->filter, d->defaultIndex), "SV4") << d->filter;
    }
}

TEST(FileTypes, OnlyAPlainSingleExtensionIsAdded) {
    struct Case {
        const char* patterns;
        const char* added;
    } cases[] = {
        {"*.SV4", "SV4"}, {"*.*", ""},     {"*", ""},     {"*.SV4;*.TD4", ""},
        {"*.S?4", ""},    {"*.S[V]4", ""}, {"*.", ""},    {"park.SV4", ""},
    };
    // Only one plain "*.ext" pattern adds an extension; wildcards, brackets, several patterns, an
    // empty extension or a fixed name add nothing.
    for (const Case& c : cases)
        EXPECT_EQ(AddedExtension(std::string("Type|") + c.patterns, 1), c.added) << c.patterns;
    // With one type, index 0 and index 2 are both out of range and add nothing.
    EXPECT_EQ(AddedExtension("Type|*.SV4", 0), "");
    EXPECT_EQ(AddedExtension("Type|*.SV4", 2), "");
}

TEST(FileTypes, SavedNameAddsTheSelectedTypesExtensionToANameWithoutOne) {
    const std::string filter = SaveDialogTypes().filter;
    struct Case {
        int index;
        const char* filled;
        const char* returned;
        const char* saved;
    } cases[] = {
        {2, "", "C:\\Parks\\out1", "C:\\Parks\\out1.SV4"},
        {2, "", "/home/me/My.Parks/out1", "/home/me/My.Parks/out1.SV4"}, // a dot in a folder is no extension
        {2, "", "C:\\Parks\\out1.bak", "C:\\Parks\\out1.bak"},
        {2, "", "C:\\Parks\\old.out1", "C:\\Parks\\old.out1"},
        {1, "", "C:\\Parks\\out1", "C:\\Parks\\out1"}, // all files add nothing
        {3, "", "C:\\Parks\\out1", "C:\\Parks\\out1"}, // no such type
        // The name the dialog was shown with names the file as it is.
        // ("/" separates folders on every system.)
        {2, "C:/Parks/park", "C:/Parks/park", "C:/Parks/park"},
        {2, "C:/Parks/park", "D:/Elsewhere/park", "D:/Elsewhere/park"},
        {2, "C:/Parks/park", "C:/Parks/park2", "C:/Parks/park2.SV4"},
        {2, "C:/Parks/park", "C:/Parks/Park", "C:/Parks/Park.SV4"}, // changed, if only in case
    };
    // In the save filter, type 2 adds "SV4" and type 1 is all files. A name that was returned
    // unchanged from the name the dialog was shown with is kept as it is, and the comparison is
    // case-sensitive.
    for (const Case& c : cases)
        EXPECT_EQ(SavedName(filter, c.index, c.filled, c.returned), c.saved) << c.returned << " type " << c.index;
    // A type that adds no extension leaves the name as it is.
    EXPECT_EQ(SavedName("Parks|*.S[V]4", 1, "", "C:\\out"), "C:\\out");
}

TEST(Rules, HintsProgressShortcutsAndReports) {
    EXPECT_EQ(ShortHint("Open|Open a file"), "Open");
    EXPECT_EQ(LongHint("Open|Open a file"), "Open a file");
    EXPECT_EQ(ShortHint("General info"), "General info");
    EXPECT_EQ(LongHint("General info"), "General info");
    // The text is split at the first "|" only.
    EXPECT_EQ(LongHint("a|b|c"), "b|c");
    EXPECT_EQ(ShortcutText(Shortcut{'X', true}), "Alt+X");
    // The fields are key, Alt, Ctrl and Shift, so {'S', false, true, true} gives "Ctrl+Shift+S".
    EXPECT_EQ(ShortcutText(Shortcut{'S', false, true, true}), "Ctrl+Shift+S");
    EXPECT_EQ(ShortcutText(Shortcut{}), "");
    // A period is appended.
    EXPECT_EQ(ErrorReportText("Cannot open file x"), "Cannot open file x.");
    struct Case {
        int width;
        float progress;
        int pixels;
    } cases[] = {{243, 0.0f, 0}, {243, 1.0f, 243}, {2, 0.25f, 0}, {2, 0.75f, 2}, {10, 0.25f, 2}, {10, 0.35f, 4},
                 {221, 0.5f, 110}}; // halves to even
    // The product is rounded half to even: 10 x 0.25 = 2.5 gives 2, 10 x 0.35 gives 4 and 221 x
    // 0.5 = 110.5 gives 110.
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPixels(c.width, c.progress), c.pixels) << c.width << " x " << c.progress;
}

TEST(Program, EveryCommandHasAMenuAndButtonsAreWhole) {
    const ProgramDescription& p = Program();
    // Each command must belong to an existing menu, and Find by its id must return this same
    // entry.
    for (const CommandEntry& c : p.commands) {
        bool menu = false;
        for (const MenuEntry& m : p.menus)
            menu = menu || m.name == c.menu;
        EXPECT_TRUE(menu) << c.id;
        EXPECT_EQ(p.Find(c.id), &c);
        // A command with a button needs a left position of at least 0 and a hint with a "|"
        // between its short and long parts.
        if (!c.button.empty()) {
            EXPECT_GE(c.buttonLeft, 0) << c.id;
            EXPECT_NE(c.buttonHint.find('|'), std::string::npos) << c.id;
        }
    }
    EXPECT_EQ(p.Find("NoSuchItem"), nullptr);
    // The status bar has exactly two panels.
    EXPECT_EQ(p.statusPanels.size(), 2u);
}

} // namespace
} // namespace qmv
