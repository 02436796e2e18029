/*
 * Each test initialises a Document with kCaption and drives Open and Save on real files in a
 * TempDir. A failing call surfaces as an exception whose text Message returns. Take snapshots the
 * document before that call, so a test can require that the failure changed nothing. The tests
 * cover window titles, byte-for-byte copies, the rights a saved file keeps or gets, files refused
 * by size or kind, save failures up to a full disk, and how the summary names a file and is cut to
 * fit a window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "document/Document.h"
#include "platform/FileNames.h"
#include "platform/Files.h"
#include "savegame/SaveGame.h"
#include "testkit/Commands.h"
#include "tests/support/DocumentState.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using test::Hex;
using test::TempDir;

// Used both as BaseCaption and as the title's prefix before " - " and the file's name.
const std::string kCaption = "QMV Save Game Modifier";

using Snapshot = test::DocumentState;
// Snapshots are compared with == before and after a call that must leave the document as it was.
const auto Take = test::StateOf;

using testkit::Message;

// TitleFor takes the part after the last separator this system knows and drops the last extension.
// For example, "C:\My.Parks\Forest" on POSIX has no "/", so its last "." leaves "C:\My", while
// Windows gives "Forest".
TEST(Document, Titles) {
    // The name is the file's name as this system names it: on Windows "\\"
    // and ":" separate folders too, elsewhere only "/" does.
    struct Case {
        const char* path;
        const char* windows;
        const char* posix;
    };
    const Case cases[] = {
        {"C:\\Parks\\Forest.SV4", "QMV Save Game Modifier - Forest", "QMV Save Game Modifier - C:\\Parks\\Forest"},
        {"C:\\Parks\\old.Forest.SV4", "QMV Save Game Modifier - old.Forest",
         "QMV Save Game Modifier - C:\\Parks\\old.Forest"},
        {"C:\\My.Parks\\Forest", "QMV Save Game Modifier - Forest", "QMV Save Game Modifier - C:\\My"},
        {"C:Forest.SV4", "QMV Save Game Modifier - Forest", "QMV Save Game Modifier - C:Forest"},
        {"C:\\Parks\\.SV4", "QMV Save Game Modifier - ", "QMV Save Game Modifier - C:\\Parks\\"},
        {"/home/me/Park 12:30.SV4", "QMV Save Game Modifier - 30", "QMV Save Game Modifier - Park 12:30"},
        {"/home/me/Mum\\Park.SV4", "QMV Save Game Modifier - Park", "QMV Save Game Modifier - Mum\\Park"},
        {"/home/me/Parks/Forest.SV4", "QMV Save Game Modifier - Forest", "QMV Save Game Modifier - Forest"},
        {"/home/me/My.Parks/Forest", "QMV Save Game Modifier - Forest", "QMV Save Game Modifier - Forest"},
        {"/home/me/Parks/old.Forest.SV4", "QMV Save Game Modifier - old.Forest",
         "QMV Save Game Modifier - old.Forest"},
        {"/home/me/Parks/Forêt été.SV4", "QMV Save Game Modifier - Forêt été", "QMV Save Game Modifier - Forêt été"},
        {"Forest", "QMV Save Game Modifier - Forest", "QMV Save Game Modifier - Forest"},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        const char* title = c.windows;
#else
        const char* title = c.posix;
#endif
        // Only the expectation for the system being built is checked.
        EXPECT_EQ(Document::TitleFor(kCaption, PathFromUtf8(c.path)), title) << c.path;
    }

    // Only the first 255 characters of a long name count, in code points.
    const std::string longName = std::string(300, 'a') + ".SV4";
    // The extension is dropped first, and the 300 a's are then cut to 255.
    EXPECT_EQ(Document::TitleFor(kCaption, "/x/" + longName), kCaption + " - " + std::string(255, 'a'));
    const std::string cut = std::string(250, 'b') + ".SV4.bak";
    // Only ".bak" is dropped. The remaining 254 characters are under the limit, so ".SV4" stays in
    // the title.
    EXPECT_EQ(Document::TitleFor(kCaption, cut), kCaption + " - " + std::string(250, 'b') + ".SV4");
    std::string wide;
    // 300 é's are 600 bytes. Counting code points keeps 255 é's, which is 510 bytes, and no
    // character is split.
    for (int i = 0; i < 300; ++i)
        wide += "\xC3\xA9"; // é, two bytes each
    std::string wide255;
    for (int i = 0; i < 255; ++i)
        wide255 += "\xC3\xA9";
    EXPECT_EQ(Document::TitleFor(kCaption, PathFromUtf8("/x/" + wide + ".SV4")), kCaption + " - " + wide255);
}

TEST(Document, StartState) {
    Document d;
    d.Initialise(kCaption);
    EXPECT_EQ(d.Title, kCaption);
    EXPECT_EQ(d.BaseCaption, kCaption);
    EXPECT_TRUE(d.CurrentFileName.empty());
    EXPECT_EQ(d.WorkStream.Size(), 0);
    // With no file open, neither Save nor Edit Scenery is available.
    EXPECT_FALSE(d.Enabled(command::Save) || d.Enabled(command::EditScenery));
}

TEST(Document, OpenThenSaveCopiesByteForByte) {
    TempDir dir;
    Bytes content(70000);
    // A 70000-byte pattern that does not repeat every 256 bytes, so a dropped or shifted block
    // would change the copy.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    test::WriteFile(dir / "Forest.SV4", content);

    Document d;
    d.Initialise(kCaption);
    d.Open(dir / "Forest.SV4");
    EXPECT_EQ(d.Title, kCaption + " - Forest");
    EXPECT_EQ(d.CurrentFileName, dir / "Forest.SV4");
    EXPECT_TRUE(d.Enabled(command::Save) && d.Enabled(command::EditScenery));
    EXPECT_EQ(test::Content(d.WorkStream), content);
    // Open leaves the stream positioned at its start.
    EXPECT_EQ(d.WorkStream.Position(), 0);

    d.Save(dir / "Copy of Forest.SV4");
    EXPECT_EQ(test::ReadFile(dir / "Copy of Forest.SV4"), content);
    // A save under a new name becomes the document's name and title.
    EXPECT_EQ(d.Title, kCaption + " - Copy of Forest");
    EXPECT_EQ(d.CurrentFileName, dir / "Copy of Forest.SV4");
    EXPECT_EQ(test::Content(d.WorkStream), content);

    // Saving over an existing file replaces it whole and keeps its rights.
    test::WriteFile(dir / "big.SV4", Bytes(200000, 0x77));
#ifndef _WIN32 // POSIX rights; Windows attributes are checked in tests/windows
    test::fs::permissions(dir / "big.SV4", test::fs::perms(0640));
#endif
    // The old file is 200000 bytes and the content is 70000. Equal bytes afterwards show the file
    // was replaced whole, with no old tail left. Its 0640 rights are kept.
    d.Save(dir / "big.SV4");
    EXPECT_EQ(test::ReadFile(dir / "big.SV4"), content);
#ifndef _WIN32
    EXPECT_EQ(test::fs::status(dir / "big.SV4").permissions(), test::fs::perms(0640));
#endif
    // No temporary file is left beside the saved ones.
    EXPECT_EQ(test::ListDir(dir.Path()), (std::vector<std::string>{"Copy of Forest.SV4", "Forest.SV4", "big.SV4"}));
}

// POSIX rights, privileges, reasons and mounts. What Windows has instead
// (attributes, share modes, its own reasons) is checked in tests/windows.
#ifndef _WIN32
TEST(Document, NewFilesGetTheUsualRights) {
    TempDir dir;
    Document d;
    d.Initialise(kCaption);
    // With umask 022, a new file gets 0644. The old mask is restored right after, so later tests
    // run with their usual mask.
    const mode_t old = umask(022);
    d.Save(dir / "new.SV4");
    umask(old);
    EXPECT_EQ(test::fs::status(dir / "new.SV4").permissions(), test::fs::perms(0644));
}
#endif

TEST(Document, EmptyFileOpensAndSavesEmpty) {
    TempDir dir;
    test::WriteFile(dir / "empty.SV4", {});
    Document d;
    d.Initialise(kCaption);
    // Loaded first, so the test shows that Open replaces the buffer rather than appending to it.
    test::Load(d.WorkStream, Hex("01 02 03")); // whatever was there goes
    d.Open(dir / "empty.SV4");
    EXPECT_EQ(d.WorkStream.Size(), 0);
    d.Save(dir / "out.SV4");
    EXPECT_EQ(test::ReadFile(dir / "out.SV4"), Bytes{});
}

TEST(Document, CancelledDialogsChangeNothing) {
    TempDir dir;
    test::WriteFile(dir / "a.SV4", Hex("01 02"));
    Document d;
    d.Initialise(kCaption);
    const Snapshot start = Take(d);
    // Empty paths, as a cancelled dialog gives, must change no state and create no file.
    d.Open({});
    d.Save({});
    EXPECT_TRUE(Take(d) == start);
    d.Open(dir / "a.SV4");
    const Snapshot opened = Take(d);
    d.Open({});
    d.Save({});
    EXPECT_TRUE(Take(d) == opened);
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"a.SV4"});
}

// A file too big to be any saved game is refused by its size, as sv4tool
// refuses it, before a byte is read.
TEST(Document, AFileLargerThanAnySavedGameIsRefusedBeforeItIsRead) {
    TempDir dir;
    test::WriteFile(dir / "first.SV4", Hex("0A 0B 0C"));
    test::WriteFile(dir / "huge.SV4", {});
    // resize_file gives a file one byte over kMaxCodedSize without writing its contents. Open must
    // refuse it from the size alone.
    test::fs::resize_file(dir / "huge.SV4", kMaxCodedSize + 1);
    Document d;
    d.Initialise(kCaption);
    d.Open(dir / "first.SV4");
    const Snapshot before = Take(d);
    EXPECT_EQ(Message([&] { d.Open(dir / "huge.SV4"); }),
              "This file is 537 MB, far more than any saved game; nothing was changed");
    EXPECT_TRUE(Take(d) == before);
}

#ifndef _WIN32
TEST(Document, FailedOpenChangesNothing) {
    TempDir dir;
    test::WriteFile(dir / "first.SV4", Hex("0A 0B 0C"));
    test::WriteFile(dir / "locked.SV4", Hex("01"));
    // No rights at all. A privileged user could still read it, which is why it is tried under
    // RunUnprivileged.
    test::fs::permissions(dir / "locked.SV4", test::fs::perms::none);
    test::fs::create_directory(dir / "folder.SV4");
    // A named pipe must be refused just like a folder, as not a regular file.
    ASSERT_EQ(mkfifo((dir / "pipe.SV4").c_str(), 0644), 0);

    // Each failure is tried on an empty document and on one holding a file, and neither state may
    // change.
    for (bool withDocument : {false, true}) {
        Document d;
        d.Initialise(kCaption);
        if (withDocument)
            d.Open(dir / "first.SV4");
        const Snapshot before = Take(d);
        const std::pair<const char*, const char*> cases[] = {
            {"missing.SV4", "No such file or directory"},
                                                             {"folder.SV4", "not a regular file"},
                                                             {"pipe.SV4", "not a regular file"}};
        for (const auto& c : cases) {
            const std::string name = c.first;
            EXPECT_EQ(Message([&] { d.Open(dir / name); }), "Cannot open file " + (dir / name) + ": " + c.second)
                << name;
            EXPECT_TRUE(Take(d) == before) << name;
        }
        // A non-empty string from the unprivileged run names the first thing that went wrong.
        const std::string failure = test::RunUnprivileged([&]() -> std::string {
            const std::string msg = Message([&] { d.Open(dir / "locked.SV4"); });
            if (msg != "Cannot open file " + (dir / "locked.SV4") + ": Permission denied")
                return "unexpected message: " + msg;
            return Take(d) == before ? "" : "state changed";
        });
        EXPECT_EQ(failure, "");
    }
}

// Save gives the name a new file: another name of the old one keeps the
// old park, and the summary says so.
TEST(Document, SavingOverAFileWithOtherNamesSaysTheyKeepTheOldPark) {
    TempDir dir;
    test::WriteFile(dir / "a.SV4", Hex("01 02 03"));
    std::error_code noLinks;
    // The error_code overload lets the test skip file systems without hard links instead of
    // throwing.
    test::fs::create_hard_link(dir / "a.SV4", dir / "b.SV4", noLinks);
    if (noLinks)
        GTEST_SKIP() << "no hard links on this file system: " << noLinks.message();
    Document d;
    d.Initialise(kCaption);
    d.Open(dir / "a.SV4");
    // New content, so the two names visibly differ after the save.
    d.WorkStream.Assign(Hex("04 05").data(), 2);
    d.Save(dir / "a.SV4");
    // Save gave a.SV4 a new file, so b.SV4 still holds the old bytes. The summary says so.
    EXPECT_EQ(d.Summary, "Saved to " + (dir / "a.SV4") + "; its other name (a hard link) still holds the old park.");
    EXPECT_EQ(test::ReadFile(dir / "b.SV4"), Hex("01 02 03"));
    // a.SV4 now has no other name, so the second save gets the plain summary.
    d.Save(dir / "a.SV4");
    EXPECT_EQ(d.Summary, "Saved to " + (dir / "a.SV4") + ".");
}

TEST(Document, FailedSaveKeepsTheOldFileAndTheName) {
    TempDir dir;
    test::WriteFile(dir / "park.SV4", Hex("50 51 52"));
    const std::string roDir = dir / "readonly";
    test::fs::create_directory(roDir);
    test::WriteFile(roDir + "/old.SV4", Hex("AA BB"));
    test::fs::permissions(roDir, test::fs::perms(0555));
    test::WriteFile(dir / "ro.SV4", Hex("CC DD"));
    test::fs::permissions(dir / "ro.SV4", test::fs::perms(0444));
    test::fs::create_directory(dir / "adir");

    Document d;
    d.Initialise(kCaption);
    d.Open(dir / "park.SV4");
    const Snapshot before = Take(d);

    // A missing folder and a target that is a folder fail with their own reasons, before any
    // rights are checked.
    const std::pair<std::string, const char*> cases[] = {{dir / "no such folder/x.SV4", "No such folder"},
                                                         {dir / "adir", "not a regular file"}};
    for (const auto& c : cases) {
        const std::string& target = c.first;
        EXPECT_EQ(Message([&] { d.Save(target); }), "Cannot create file " + target + ": " + c.second);
        EXPECT_TRUE(Take(d) == before);
    }
    // Run unprivileged, since privileged users bypass these rights. The three targets are a new
    // file in a read-only folder, an existing file there, and a read-only file in a writable
    // folder.
    const std::string failure = test::RunUnprivileged([&]() -> std::string {
        for (const std::string& target : {roDir + "/new.SV4", roDir + "/old.SV4", dir / "ro.SV4"}) {
            const std::string msg = Message([&] { d.Save(target); });
            if (msg != "Cannot create file " + target + ": Permission denied")
                return "unexpected message for " + target + ": " + msg;
            if (!(Take(d) == before))
                return "state changed";
        }
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(test::ReadFile(roDir + "/old.SV4"), Hex("AA BB"));
    EXPECT_EQ(test::ReadFile(dir / "ro.SV4"), Hex("CC DD"));
    // The read-only folder holds no new or temporary file afterwards.
    EXPECT_EQ(test::ListDir(roDir), std::vector<std::string>{"old.SV4"});
}

TEST(Document, DiskFullKeepsTheOldFileWhole) {
    TempDir dir;
    const std::string mountPoint = dir / "small";
    // 64 KiB leaves room for the 20000-byte old file but not for the 300000-byte document.
    test::SmallFilesystem small(mountPoint, 64 * 1024);
    if (!small.Mounted())
        GTEST_SKIP() << "mounting a small filesystem is not allowed here, so disk full cannot be made";
    const Bytes old(20000, 0x11);
    test::WriteFile(mountPoint + "/park.SV4", old);

    Document d;
    d.Initialise(kCaption);
    test::WriteFile(dir / "big.SV4", Bytes(300000, 0x22));
    d.Open(dir / "big.SV4");
    const Snapshot before = Take(d);
    EXPECT_EQ(Message([&] { d.Save(mountPoint + "/park.SV4"); }),
              "Stream write error: cannot write " + mountPoint + "/park.SV4: No space left on device");
    EXPECT_TRUE(Take(d) == before);
    // The old file is still whole, so the failed write never touched it.
    EXPECT_EQ(test::ReadFile(mountPoint + "/park.SV4"), old);
    EXPECT_EQ(test::ListDir(mountPoint), std::vector<std::string>{"park.SV4"});
    // A new file that does not fit leaves nothing behind.
    EXPECT_EQ(Message([&] { d.Save(mountPoint + "/new.SV4"); }),
              "Stream write error: cannot write " + mountPoint + "/new.SV4: No space left on device");
    EXPECT_EQ(test::ListDir(mountPoint), std::vector<std::string>{"park.SV4"});
}
#endif // _WIN32

#ifndef _WIN32 // such names cannot be made on Windows
TEST(Document, SummaryNamesTheFileAsThisSystemDoes) {
    TempDir dir;
    // On POSIX, ":" and "\" are ordinary name characters and appear in the summary unchanged.
    for (const std::string name : {"Park 12:30.SV4", "Mum\\Park.SV4"}) {
        test::WriteFile(dir / name, Hex("01 02 03"));
        Document d;
        d.Initialise(kCaption);
        d.Open(dir / name);
        // rfind with position 0 tests whether the summary starts with the name.
        EXPECT_EQ(d.Summary.rfind(name + ", 3 bytes: ", 0), 0u) << d.Summary;
    }
}

// A name with a newline, an escape or bytes that are not UTF-8 keeps the
// summary's lines as they are: each such byte is shown as \xHH.
TEST(Document, ANameThatIsNotPrintableKeepsTheSummaryOnItsLines) {
    TempDir dir;
    // A newline is shown as \x0A, the non-UTF-8 byte as \xFF and the escape as \x1B. Printable
    // characters around them stay as they are.
    const std::pair<std::string, std::string> names[] = {
        {"a\nb.SV4", "a\\x0Ab.SV4"},
        {"p\xFF\x1B[2J.SV4", "p\\xFF\\x1B[2J.SV4"},
    };
    for (const auto& [name, shown] : names) {
        test::WriteFile(dir / name, Hex("01 02 03"));
        Document d;
        d.Initialise(kCaption);
        d.Open(dir / name);
        // Three bytes are too short to be a saved game, and the summary says so.
        EXPECT_EQ(d.Summary, shown + ", 3 bytes: not a saved game (the file is too short to be a saved game).");
        d.Save(dir / name);
        EXPECT_EQ(d.Summary, "Saved to " + PrintableName(dir / name) + ".");
        // The escaped name keeps the save summary on one line.
        EXPECT_EQ(std::count(d.Summary.begin(), d.Summary.end(), '\n'), 0);
    }
}
#endif

TEST(Document, ElideMiddleKeepsBothEnds) {
    // keep characters are split between the two ends, with the front taking the extra one, and
    // joined by "…". For example, 9 gives "Fores" and ".SV4", and 3 gives "Fo" and "4". At 10 or
    // more the name fits and is returned whole.
    const std::pair<size_t, const char*> cases[] = {
        {20, "Forest.SV4"}, {10, "Forest.SV4"}, {9, "Fores….SV4"}, {4, "Fo…V4"}, {3, "Fo…4"}, {1, "F…"}, {0, "…"},
    };
    for (const auto& [keep, elided] : cases)
        EXPECT_EQ(ElideMiddle("Forest.SV4", keep), elided) << keep;
    // Characters, not bytes, are kept: none is cut in two.
    EXPECT_EQ(ElideMiddle("éééé.SV4", 4), "éé…V4");
}

TEST(Document, ALongNameIsCutSoTheWholeSummaryFits) {
    TempDir dir;
    // A 163-character name, long enough that the 120-byte window forces a cut.
    const std::string name = "The " + std::string(150, 'x') + " park.SV4";
    test::WriteFile(dir / name, Hex("68 65 6C 6C 6F"));
    Document d;
    d.Initialise(kCaption);
    d.Open(dir / name);
    ASSERT_EQ(d.Summary.rfind(name + ", 5 bytes: not a saved game (", 0), 0u) << d.Summary;

    // A window that holds 120 bytes of text.
    const auto fits = [](const std::string& text) { return text.size() <= 120; };
    std::string shown = d.FittedSummary(fits);
    EXPECT_LE(shown.size(), 120u);
    // More than 110 bytes shows that only as much of the name as needed was removed.
    EXPECT_GT(shown.size(), 110u) << "cut more than needed: " << shown;
    EXPECT_EQ(shown.rfind("The xxx", 0), 0u) << shown;
    // Everything after the name must survive unchanged at the end of the fitted text.
    const std::string rest = d.Summary.substr(name.size());
    EXPECT_EQ(shown.substr(shown.size() - rest.size()), rest) << shown;
    EXPECT_NE(shown.find("x…x"), std::string::npos) << shown;
    EXPECT_NE(shown.find("x park.SV4, 5 bytes"), std::string::npos) << shown;

    // What fits is shown whole, and a window where nothing fits gets the
    // shortest cut, never a cut line.
    EXPECT_EQ(d.FittedSummary([](const std::string&) { return true; }), d.Summary);
    // When nothing fits, the whole name shrinks to "…" and the rest stays whole.
    EXPECT_EQ(d.FittedSummary([](const std::string&) { return false; }), "…" + rest);

    // The path of a save is cut the same way.
    d.Save(dir / name);
    // The save summary names the full path. Cutting it keeps its first characters and the name's
    // end.
    shown = d.FittedSummary([](const std::string& text) { return text.size() <= 60; });
    EXPECT_EQ(shown.rfind("Saved to " + dir.Path().string().substr(0, 4), 0), 0u) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 10), " park.SV4.") << shown;
    EXPECT_LE(shown.size(), 60u);
}

TEST(Document, OpeningAgainReplacesTheBuffer) {
    TempDir dir;
    test::WriteFile(dir / "a.SV4", Hex("01 02 03"));
    Document d;
    d.Initialise(kCaption);
    d.Open(dir / "a.SV4");
    // Stands for an unsaved edit. Opening again must discard it and load the file's bytes afresh.
    test::Load(d.WorkStream, Hex("FF")); // as an unsaved edit would
    d.Open(dir / "a.SV4");
    EXPECT_EQ(test::Content(d.WorkStream), Hex("01 02 03"));
}

} // namespace
} // namespace qmv
