// Save over the document's own file after another program (the game, an
// in-place sv4tool convert) has written it: asked first, and nothing that
// the player did not agree to replace is lost.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/Document.h"
#include "platform/Files.h"
#include "testkit/Commands.h"
#include "tests/support/DocumentState.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using test::Hex;
using test::TempDir;

// Answers the question Save asks, and records it.
using Host = testkit::Answers;
using testkit::Message;

const Bytes kOpened = Hex("01 02 03 04");
const Bytes kEdited = Hex("0A 0B 0C 0D 0E");
const Bytes kTheirs = Hex("51 52 53 54"); // what the other program wrote

// A document opened from dir/p.SV4, holding kEdited as an edit would.
Document Opened(const TempDir& dir) {
    test::WriteFile(dir / "p.SV4", kOpened);
    Document d;
    d.Initialise("QMV Save Game Modifier");
    d.Open(dir / "p.SV4");
    test::Load(d.WorkStream, kEdited);
    return d;
}

// The ways another program changes a file (to bytes of the same size): in
// place, or by writing a new file and renaming it over the old one, as
// sv4tool does.
enum class Change { InPlace, Renamed };

void ChangeOnDisk(const std::string& path, Change how) {
    switch (how) {
    case Change::InPlace:
        test::WriteFile(path, kTheirs);
        break;
    case Change::Renamed:
        test::WriteFile(path + ".new", kTheirs);
        test::fs::rename(path + ".new", path);
        break;
    }
}

TEST(ChangedOnDisk, AnUnchangedFileIsReplacedWithoutAQuestion) {
    TempDir dir;
    Document d = Opened(dir);
    Host host;
    d.Save(dir / "p.SV4", host);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(test::ReadFile(dir / "p.SV4"), kEdited);
    // What was saved is the new reference: saving again asks nothing.
    d.Save(dir / "p.SV4", host);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(test::ReadFile(dir / "p.SV4"), kEdited);
}

TEST(ChangedOnDisk, NoKeepsTheirFileAndTheDocument) {
    for (Change how : {Change::InPlace, Change::Renamed}) {
        SCOPED_TRACE(how == Change::InPlace ? "in place" : "renamed over");
        TempDir dir;
        Document d = Opened(dir);
        const test::DocumentState before = test::StateOf(d);
        ChangeOnDisk(dir / "p.SV4", how);
        Host host;
        d.Save(dir / "p.SV4", host);
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.questions[0], "p.SV4 was changed by another program since it was opened here.\n\n"
                                     "Saving replaces those changes with this park.\n\nReplace it anyway?");
        EXPECT_EQ(test::ReadFile(dir / "p.SV4"), kTheirs);
        EXPECT_TRUE(test::StateOf(d) == before);
        EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"p.SV4"});
    }
}

TEST(ChangedOnDisk, YesReplacesThem) {
    TempDir dir;
    Document d = Opened(dir);
    ChangeOnDisk(dir / "p.SV4", Change::InPlace);
    Host host;
    host.answer = [] { return true; };
    d.Save(dir / "p.SV4", host);
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(test::ReadFile(dir / "p.SV4"), kEdited);
    EXPECT_EQ(d.Summary, "Saved to " + (dir / "p.SV4") + ".");
    // The file as saved is now the reference; a later change is met again,
    // and named as a change since the save.
    d.Save(dir / "p.SV4", host);
    EXPECT_EQ(host.questions.size(), 1u);
    ChangeOnDisk(dir / "p.SV4", Change::Renamed);
    host.answer = [] { return false; };
    d.Save(dir / "p.SV4", host);
    ASSERT_EQ(host.questions.size(), 2u);
    EXPECT_NE(host.questions[1].find("since it was saved here"), std::string::npos) << host.questions[1];
    EXPECT_EQ(test::ReadFile(dir / "p.SV4"), kTheirs);
}

TEST(ChangedOnDisk, AChangeWhileTheQuestionIsShownIsNotLostEither) {
    TempDir dir;
    Document d = Opened(dir);
    const test::DocumentState before = test::StateOf(d);
    ChangeOnDisk(dir / "p.SV4", Change::InPlace);
    const Bytes later = Hex("61 62 63 64 65 66");
    Host host;
    host.answer = [&] {
        // The game saves once more before the player answers.
        test::WriteFile(dir / "p.SV4", later);
        return true;
    };
    EXPECT_EQ(Message([&] { d.Save(dir / "p.SV4", host); }),
              (dir / "p.SV4") + " was changed by another program since it was read; nothing was written");
    EXPECT_EQ(test::ReadFile(dir / "p.SV4"), later);
    EXPECT_TRUE(test::StateOf(d) == before);
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"p.SV4"});
}

TEST(ChangedOnDisk, OnlyTheDocumentsOwnFileIsChecked) {
    TempDir dir;
    Document d = Opened(dir);
    ChangeOnDisk(dir / "p.SV4", Change::InPlace);
    test::WriteFile(dir / "other.SV4", kTheirs);
    Host host;
    // Another file: the dialog asked about replacing it; nothing more here.
    d.Save(dir / "other.SV4", host);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(test::ReadFile(dir / "other.SV4"), kEdited);
    EXPECT_EQ(test::ReadFile(dir / "p.SV4"), kTheirs);

    // The own file deleted meanwhile: saving makes it again, nothing to lose.
    Document e = Opened(dir);
    test::fs::remove(dir / "p.SV4");
    e.Save(dir / "p.SV4", host);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(test::ReadFile(dir / "p.SV4"), kEdited);

    // Without a window to ask, a changed file is never replaced.
    Document f = Opened(dir);
    ChangeOnDisk(dir / "p.SV4", Change::InPlace);
    f.Save(dir / "p.SV4");
    EXPECT_EQ(test::ReadFile(dir / "p.SV4"), kTheirs);
}

#ifndef _WIN32 // links need privileges on Windows
TEST(ChangedOnDisk, AnotherNameOfTheSameFileIsAskedAboutToo) {
    TempDir dir;
    test::fs::create_directory(dir / "game");
    test::WriteFile(dir / "game/p.SV4", kOpened);
    test::fs::create_symlink(dir / "game/p.SV4", dir / "link.SV4");
    test::fs::create_hard_link(dir / "game/p.SV4", dir / "hard.SV4");
    for (const char* name : {"link.SV4", "hard.SV4", "game/../game/p.SV4"}) {
        SCOPED_TRACE(name);
        test::WriteFile(dir / "game/p.SV4", kOpened);
        Document d;
        d.Initialise("QMV Save Game Modifier");
        d.Open(dir / "game/p.SV4");
        test::Load(d.WorkStream, kEdited);
        test::WriteFile(dir / "game/p.SV4", kTheirs);
        Host host;
        d.Save(dir / name, host);
        EXPECT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(test::ReadFile(dir / "game/p.SV4"), kTheirs);
    }
}
#endif

} // namespace
} // namespace qmv
