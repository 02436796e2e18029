// What the document decides for every front end: the bytes a Save under
// any name writes and what the player is told, which commands run when, a
// close during an edit, and each front end's own words.
#include <gtest/gtest.h>

#include <string>

#include "description/Page.h"
#include "description/Program.h"
#include "document/Commands.h"
#include "document/Document.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using testkit::PathElement;
using testkit::SavedGameBuilder;

// One tile, index 10, holding a single path element. Every case below differs only in name,
// trailer and whether it was edited.
SavedGameBuilder Park() {
    SavedGameBuilder park;
    park.Tile(10) = {PathElement(0x10, 0x09, 0x30)};
    return park;
}

// The park as Edit scenery with the road box ticked codes it under name.
Bytes Roads(const std::string& name) {
    const SavedGameBuilder park = Park();
    Bytes data = park.Decoded();
    // Byte 4 of tile 10's first element is set by hand to what the road edit writes. The expected
    // bytes then do not depend on the Document's own edit code.
    data[park.ElementOffset(10, 0) + 4] = 0x40;
    return testkit::EncodeBytes(data, name);
}

// The size check comes first, so the start offset given to compare never wraps below zero.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Save writes the working buffer unchanged, whatever name it is given. SaveNote predicts and
// Summary adds the trailer note only when the trailer's kind differs from the new name's kind.
TEST(SaveRule, WritesTheBufferAsItIsAndSaysWhenTheTrailerIsForTheOtherKindOfName) {
    const Bytes notAPark = test::Hex("48 65 6C 6C 6F");
    struct Case {
        const char* name;
        const char* opened;
        Bytes bytes;
        bool edit;
        const char* savedAs;
        // The sentence's kind, or none.
        int note;
    };
    // note 0 expects TrailerKindNote(false), 1 expects TrailerKindNote(true), and a negative value
    // expects no note. For example, an SV4 trailer saved as TD4 gets 0, and a TD4 trailer under an
    // SV4 name gets 1. An SV4 saved as another SV4, a name ending in td4x, and a file that is not
    // a saved game get none.
    const Case cases[] = {
        {"edited SV4 as TD4", "Forest.SV4", Park().Encoded("Forest.SV4"), true, "Forest.TD4", 0},
        {"opened SV4 as TD4", "Forest.SV4", Park().Encoded("Forest.SV4"), false, "Copy.TD4", 0},
        {"edited TD4 as SV4", "Track.TD4", Park().Encoded("Track.TD4"), true, "Track.SV4", 1},
        {"a TD4 trailer under an SV4 name", "Odd.SV4", Park().Encoded("x.TD4"), false, "Odd copy.SV4", 1},
        {"SV4 as another SV4", "Forest.SV4", Park().Encoded("Forest.SV4"), true, "Other.SV4", -1},
        {"TD4 as td4x", "Track.TD4", Park().Encoded("Track.TD4"), true, "Track.td4x", -1},
        {"not a saved game", "notes.SV4", notAPark, false, "notes.TD4", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::WriteFile(dir / c.opened, c.bytes);
        Document d;
        d.Initialise(ProgramTitle);
        d.Open(dir / c.opened);
        if (c.edit)
            ASSERT_EQ(d.EditScenery({true, false, false, false}), EditOutcome::Done);
        // Captured before saving: the file must equal this buffer, not a re-encoding under
        // savedAs.
        const Bytes before = test::Content(d.WorkStream);
        const std::string note = c.note < 0 ? std::string() : TrailerKindNote(c.note == 1);
        EXPECT_EQ(d.SaveNote(c.savedAs), note);
        d.Save(dir / c.savedAs);
        // Byte for byte: the trailer chosen when the edit ran, or the file's own.
        EXPECT_EQ(test::ReadFile(dir / c.savedAs), before);
        if (c.edit)
            EXPECT_EQ(before, Roads(c.opened));
        EXPECT_EQ(d.Summary, SaveSummary(dir / c.savedAs) + (note.empty() ? "" : "\n" + note));
        // Saved under that name, the next edit takes its trailer.
        if (c.note >= 0 && c.edit) {
            d.EditScenery({});
            EXPECT_EQ(d.SaveNote(c.savedAs), "");
        }
    }
}

// A page front end has no menu. Its summary ends with the page's notSaved line instead of the File
// > Save hint. BytesToSave hands over the buffer, and Delivered records the save with the text it
// is given.
TEST(SaveRule, APageHandsTheBytesOverAndSaysTheSame) {
    Document d;
    d.Initialise(ProgramTitle, page::NotSaved);
    MemoryStream bytes;
    test::Load(bytes, Park().Encoded("Forest.SV4"));
    d.Open(std::move(bytes), "Forest.SV4");
    ASSERT_EQ(d.EditScenery({true, false, false, false}), EditOutcome::Done);
    EXPECT_TRUE(EndsWith(d.Summary, std::string("\n") + page::NotSaved.notSaved)) << d.Summary;
    EXPECT_EQ(d.Summary.find("File >"), std::string::npos) << d.Summary;
    EXPECT_TRUE(d.Unsaved());
    EXPECT_EQ(test::Content(d.BytesToSave()), Roads("Forest.SV4"));
    // Delivering the SV4-trailered bytes as a TD4 adds TrailerKindNote(false) and clears Unsaved.
    // Delivering them as an SV4 shows only the given text.
    d.Delivered("Forest.TD4", page::SavedAsText("Forest.TD4"));
    EXPECT_EQ(d.Summary, page::SavedAsText("Forest.TD4") + "\n" + TrailerKindNote(false));
    EXPECT_FALSE(d.Unsaved());
    d.Delivered("Forest.SV4", page::DownloadedText("Forest.SV4"));
    EXPECT_EQ(d.Summary, page::DownloadedText("Forest.SV4"));
}

// A window whose handlers only say that they ran.
struct Handlers : MainCommands {
    std::string ran;
    void OpenItemClick() override { ran += "open "; }
    void SaveItemClick() override { ran += "save "; }
    void ExitItemClick() override { ran += "exit "; }
    void EditSceneryItemClick() override { ran += "edit "; }
    void About1Click() override { ran += "about "; }
};

// With nothing open, only open, exit and about run. After Open, all five run. Enabled and
// RunHandler agree for each command id.
TEST(Commands, RunByIdOnlyWhenAvailableAndNothingRuns) {
    Document d;
    d.Initialise(ProgramTitle);
    EXPECT_EQ(d.Summary, StartText());
    Handlers form;
    for (const CommandEntry& c : Program().commands) {
        EXPECT_EQ(d.Enabled(c.id), c.id != command::Save && c.id != command::EditScenery) << c.id;
        RunHandler(form, d, c.id);
    }
    // An id that no command has runs nothing and does not throw.
    RunHandler(form, d, "NoSuchItem");
    EXPECT_EQ(form.ran, "open exit about ");

    MemoryStream bytes;
    test::Load(bytes, Park().Encoded());
    d.Open(std::move(bytes), "Forest.SV4");
    form.ran.clear();
    for (const CommandEntry& c : Program().commands)
        RunHandler(form, d, c.id);
    EXPECT_EQ(form.ran, "open save exit edit about ");

    // During an edit nothing starts, and a close waits for its end.
    EditObserver observer;
    bool asked = false;
    // pendingEvents is called while the edit runs. Every command is tried there and none may
    // start.
    observer.pendingEvents = [&] {
        form.ran.clear();
        for (const CommandEntry& c : Program().commands)
            RunHandler(form, d, c.id);
        EXPECT_EQ(form.ran, "");
        // The first close request is refused and held. TakePendingClose stays false until the edit
        // has ended.
        if (!asked)
            EXPECT_FALSE(d.RequestClose());
        asked = true;
        EXPECT_FALSE(d.TakePendingClose());
    };
    ASSERT_EQ(d.EditScenery({true, false, false, false}, {}, observer), EditOutcome::Done);
    // The held close is handed out once after the edit and then cleared.
    EXPECT_TRUE(d.TakePendingClose());
    EXPECT_FALSE(d.TakePendingClose());
    // With no edit running, a close is granted at once.
    EXPECT_TRUE(d.RequestClose());
}

// AttemptCommand turns a throw into the text the player sees. A runtime_error gives its own
// message, bad_alloc gives a fixed sentence, and no throw gives nullopt.
TEST(Commands, AFailureComesBackAsTheReportsWords) {
    EXPECT_EQ(AttemptCommand([] {}), std::nullopt);
    EXPECT_EQ(AttemptCommand([] { throw std::runtime_error("Cannot open file x"); }), "Cannot open file x");
    EXPECT_EQ(AttemptCommand([] { throw std::bad_alloc(); }), "Out of memory while expanding memory stream");
}

} // namespace
} // namespace qmv
