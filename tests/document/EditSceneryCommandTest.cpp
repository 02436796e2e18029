/*
 * Tests the document's Edit scenery command as the window drives it, through a fake host that
 * answers the dialog and the damaged-file question and logs every callback in order. PainterLog
 * routes the global redraw painter into the same log, so phase names, event pumping and Progress
 * redraws can be checked as one sequence. SamplePark and LiteralCoded build inputs, and OpenedWith
 * loads bytes into a Document under a chosen name, since the name decides the trailer. The tests
 * cover phase order, cancel, failures that must leave the file bytes, status and Progress at rest,
 * damaged files, commands refused while busy, and summary wording.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/Document.h"
#include "savegame/SaveGame.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using test::Hex;
using testkit::PathElement;
using testkit::SavedGameBuilder;
using testkit::SceneryElement;

// Stands in for the window: answers the dialog and records what the
// command does, in order.
struct FakeHost {
    // A value of 1 accepts the dialog; any other value makes Edit log only "dialog" and return
    // NotRun without touching the document.
    int result = 1;
    // Handed unchanged to EditScenery; the tests use the four boxes in the order paths, Sphinxes,
    // mine shafts, then a fourth.
    SceneryOptions boxes;
    std::vector<std::string> log;
    // Starts as "hint" so a test can tell a status the command never touched (cancel) from one it
    // set and then cleared to "".
    std::string status = "hint";
    // The answer returned each time the command asks whether to convert a damaged file.
    bool convertDamaged = false;
    // Every question text asked, one entry per ask, so a test can check both the count and the
    // wording.
    std::vector<std::string> questions;

    virtual ~FakeHost() = default;
    // Virtual so a subclass can run other commands from inside the event pump while the command is
    // busy.
    virtual void ProcessPendingEvents() { log.push_back("events"); }

    // The window's Edit scenery: the dialog, its boxes, then the command.
    EditOutcome Edit(Document& d) {
        log.push_back("dialog");
        if (result != 1)
            return EditOutcome::NotRun;
        log.push_back("boxes");
        EditObserver observer;
        // Both observer callbacks write into the same log as the dialog, so event pumps and status
        // texts interleave in the order they happened.
        observer.pendingEvents = [this] { ProcessPendingEvents(); };
        observer.status = [this](const std::string& text) {
            status = text;
            log.push_back(text);
        };
        // The question callback logs "question" at the moment it is asked, which lets tests place
        // it between phases.
        return d.EditScenery(
            boxes,
            [this](const std::string& question) {
                log.push_back("question");
                questions.push_back(question);
                return convertDamaged;
            },
            observer);
    }
};

// Installs a global redraw painter that appends Progress, formatted by std::to_string with six
// decimals, to the given log; a reset therefore shows as "redraw 0.000000".
struct PainterLog {
    std::vector<std::string>* log;
    explicit PainterLog(std::vector<std::string>& l) : log(&l) {
        SetRedrawProgressPainter([this] { log->push_back("redraw " + std::to_string(Progress)); });
    }
    // Clears the painter so later tests never write into a log that has gone out of scope.
    ~PainterLog() { SetRedrawProgressPainter({}); }
};

// Tile 10 holds a path element, tile 20 scenery 2 and tile 30 scenery 9; the tests expect the
// path's byte at element offset 4 to go from 0x10 to 0x40 when paths convert.
SavedGameBuilder SamplePark() {
    SavedGameBuilder park;
    park.Tile(10) = {PathElement(0x10, 0x09, 0x30)};
    park.Tile(20) = {SceneryElement(2)};
    park.Tile(30) = {SceneryElement(9)};
    return park;
}

// Data coded one literal block per byte, as no encoder of ours would, with
// a trailer that matches when trailerRight.
Bytes LiteralCoded(const Bytes& data, bool trailerRight = true) {
    // Each data byte is preceded by 0x00, so n data bytes become 2n coded bytes plus a 4-byte
    // trailer; 100 data bytes give 204 in all.
    Bytes coded;
    for (uint8_t b : data) {
        coded.push_back(0x00);
        coded.push_back(b);
    }
    // Needs at least four data bytes: the last four, read little-endian, are the inner value the
    // trailer addend depends on.
    const uint32_t inner = ReadLE32(data.data() + data.size() - 4);
    uint32_t trailer = FileChecksumOf(coded.data(), coded.size()) + TrailerAddend("Forest.SV4", inner);
    // Off by one so that only the file checksum fails while the data itself stays intact.
    if (!trailerRight)
        trailer += 1;
    coded.resize(coded.size() + 4);
    WriteLE32(coded.data() + coded.size() - 4, trailer);
    return coded;
}

// The file is loaded from memory, not disk; the name given here is the document's current name,
// which the encoder uses for the trailer.
Document OpenedWith(const Bytes& coded, const std::string& name = "/parks/Forest.SV4") {
    Document d;
    d.Initialise("QMV Save Game Modifier");
    MemoryStream bytes;
    test::Load(bytes, coded);
    d.Open(std::move(bytes), name);
    return d;
}

TEST(EditSceneryCommand, RunsThePhasesInOrder) {
    const SavedGameBuilder park = SamplePark();
    Document d = OpenedWith(park.Encoded());
    FakeHost host;
    host.boxes = {true, false, false, false};
    PainterLog painter(host.log);
    // Set nonzero first so the final check for 0 proves the command itself resets Progress.
    Progress = 0.7f;
    host.Edit(d);
    // The codec's own updates come between; keep one mark for each run of them.
    std::vector<std::string> steps;
    // The rfind with position 0 is a prefix test; a redraw at zero is kept because it marks a
    // reset, and "dialog" always comes first, so steps.back() never runs on an empty vector.
    for (const auto& entry : host.log) {
        const bool update = entry.rfind("redraw ", 0) == 0 && entry != "redraw 0.000000";
        if (!update)
            steps.push_back(entry);
        else if (steps.back() != "updates")
            steps.push_back("updates");
    }
    // Each phase pumps events and sets its status; Decoding and Encoding each end with a redraw
    // reset to zero, and Modifying has no updates of its own.
    const std::vector<std::string> expected = {"dialog",   "boxes",     "events", "Decoding", "updates",
                                               "redraw 0.000000",     "events", "Modifying", "events",
                                               "Encoding", "updates",  "redraw 0.000000", "Done"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(Progress, 0.0f);

    // The buffer holds the converted park, coded.
    Bytes data = park.Decoded();
    // The only expected difference from the decoded sample is the path byte, re-encoded under the
    // document's name.
    data[park.ElementOffset(10, 0) + 4] = 0x40;
    EXPECT_EQ(test::Content(d.WorkStream), testkit::EncodeBytes(data, "Forest.SV4"));
    // One road counted for the single path tile, and no Sphinx since that box was off.
    EXPECT_EQ(d.LastReport.Roads, 1u);
    EXPECT_EQ(d.LastReport.Sphinxes, 0u);
    EXPECT_FALSE(d.Busy());
}

TEST(EditSceneryCommand, CancelDoesNothing) {
    Document d = OpenedWith(SamplePark().Encoded());
    const Bytes before = test::Content(d.WorkStream);
    FakeHost host;
    // Any result other than 1 counts as cancel.
    host.result = 2;
    PainterLog painter(host.log);
    Progress = 0.0f;
    host.Edit(d);
    EXPECT_EQ(host.log, std::vector<std::string>{"dialog"});
    // Still "hint", so the observer was never called.
    EXPECT_EQ(host.status, "hint");
    EXPECT_EQ(test::Content(d.WorkStream), before);
}

TEST(EditSceneryCommand, NoBoxesStillRunsEveryPhase) {
    // A file as the game may have coded it, differently from our encoder:
    // one literal block per byte, with both checksums right.
    Bytes data = SamplePark().Decoded();
    // Writes the data checksum over all but the last four bytes into those four, so both checksums
    // of the literal file match.
    WriteLE32(data.data() + data.size() - 4, DataChecksumOf(data.data(), data.size() - 4));
    const Bytes coded = LiteralCoded(data);
    Document d = OpenedWith(coded);
    FakeHost host;
    host.Edit(d);
    // With every box off the command still runs to Done and asks nothing, since the file is sound.
    EXPECT_EQ(host.status, "Done");
    EXPECT_TRUE(host.questions.empty());
    Bytes refreshed = data;
    // The output is re-encoded by our encoder rather than kept in literal form, yet it decodes to
    // the same data.
    EXPECT_EQ(test::Content(d.WorkStream), testkit::EncodeBytes(refreshed, "x.SV4"));
    EXPECT_EQ(testkit::DecodeBytes(test::Content(d.WorkStream)), testkit::DecodeBytes(testkit::EncodeBytes(data)));
}

TEST(EditSceneryCommand, TwoRunsKeepBothConversions) {
    const SavedGameBuilder park = SamplePark();
    Document d = OpenedWith(park.Encoded());
    FakeHost host;
    host.boxes = {false, true, false, false};
    host.Edit(d);
    host.boxes = {false, false, true, false};
    host.Edit(d);
    const Bytes data = testkit::DecodeBytes(test::Content(d.WorkStream));
    // The second run keeps the first run's change to tile 20 and adds its own to tile 30, while
    // the path stays at 0x10 because its box was never set.
    EXPECT_EQ(data[park.ElementOffset(20, 0) + 4], 3);
    EXPECT_EQ(data[park.ElementOffset(30, 0) + 4], 1);
    EXPECT_EQ(data[park.ElementOffset(10, 0) + 4], 0x10);
}

TEST(EditSceneryCommand, TrailerFollowsTheNameAtRunTime) {
    const SavedGameBuilder park = SamplePark();
    FakeHost host;
    {
        // Under a td4 name the output carries the td4 trailer.
        Document d = OpenedWith(park.Encoded(), "/parks/Track.td4");
        host.Edit(d);
        EXPECT_EQ(test::Content(d.WorkStream), park.Encoded("Track.td4"));
    }
    {
        // Run under an SV4 name, then save as TD4: the trailer stays SV4's.
        test::TempDir dir;
        // Bytes coded for a.td4 but opened as Forest.SV4: the run re-encodes with the SV4 trailer,
        // and Save writes those bytes under the new name without re-encoding.
        Document d = OpenedWith(park.Encoded("a.td4"), "/parks/Forest.SV4");
        host.Edit(d);
        d.Save(dir / "Forest.TD4");
        EXPECT_EQ(test::ReadFile(dir / "Forest.TD4"), park.Encoded("Forest.SV4"));
        // The next run takes the TD4 name now current.
        host.Edit(d);
        EXPECT_EQ(test::Content(d.WorkStream), park.Encoded("Forest.TD4"));
    }
}

TEST(EditSceneryCommand, IncompleteMapRestoresTheFileBytes) {
    // Four inputs that never decode to a full map: a non-save, an empty file, a single byte and a
    // save whose data is cut in half.
    const Bytes notASave = Hex("48 65 6C 6C 6F 20 70 61 72 6B 0A"); // a text file
    SavedGameBuilder park;
    Bytes truncatedData = park.Decoded();
    truncatedData.resize(truncatedData.size() / 2);
    for (const Bytes& coded : {notASave, Bytes{}, Hex("01"), testkit::EncodeBytes(truncatedData)}) {
        Document d = OpenedWith(coded);
        FakeHost host;
        host.boxes = {true, true, true, true};
        PainterLog painter(host.log);
        try {
            host.Edit(d);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            // In the words of the summary.
            EXPECT_EQ(std::string(e.what()), "This file is not a saved game (" + d.Facts->reason +
                                                 "); nothing was changed");
            EXPECT_NE(d.Summary.find("not a saved game (" + d.Facts->reason + ")"), std::string::npos) << d.Summary;
        }
        // The work stream still holds exactly the file's bytes.
        EXPECT_EQ(test::Content(d.WorkStream), coded);
        // Back to rest, not left on the phase that failed.
        EXPECT_EQ(host.status, "");
        EXPECT_EQ(Progress, 0.0f);
        ASSERT_GE(host.log.size(), 2u);
        // The last redraw before the final status entry is a reset to zero.
        EXPECT_EQ(host.log[host.log.size() - 2], "redraw 0.000000");
        EXPECT_FALSE(d.Busy());
    }
}

TEST(EditSceneryCommand, MemoryFailureRestoresTheFileBytes) {
    const Bytes coded = SamplePark().Encoded();
    const size_t decodedSize = SamplePark().Decoded().size();
    struct Case {
        size_t limit;
        const char* phase;
    };
    // Room for the copy of the file but not for the decoded data; then room
    // for that but not for the coded output beside it.
    for (const Case c : {Case{decodedSize - 1, "Decoding"}, Case{decodedSize + 100, "Encoding"}}) {
        Document d = OpenedWith(coded);
        FakeHost host;
        MemoryStream::SetCapacityLimitForTesting(c.limit);
        std::string message;
        try {
            host.Edit(d);
        } catch (const std::exception& e) {
            message = e.what();
        }
        // Reset before any expectation so a failing check cannot leave the limit on for later
        // tests.
        MemoryStream::SetCapacityLimitForTesting(0);
        EXPECT_EQ(message, "Out of memory while expanding memory stream");
        // Failed in that phase, and the panel is back to rest.
        EXPECT_EQ(host.log.back(), "");
        EXPECT_EQ(host.log[host.log.size() - 2], c.phase);
        EXPECT_EQ(test::Content(d.WorkStream), coded);
        EXPECT_EQ(Progress, 0.0f);
    }
}

TEST(EditSceneryCommand, DamagedFileIsConvertedOnlyWhenThePlayerSaysSo) {
    const SavedGameBuilder park = SamplePark();
    Bytes sound = park.Decoded();
    // A decoded sample with a correct data checksum in its last four bytes.
    WriteLE32(sound.data() + sound.size() - 4, DataChecksumOf(sound.data(), sound.size() - 4));
    Bytes innerWrong = sound;
    // Flips bit 0 of the last byte, the most significant byte of the little-endian data checksum,
    // so only that checksum fails.
    innerWrong[innerWrong.size() - 1] ^= 0x01;
    struct Case {
        const char* name;
        Bytes coded;
        const char* reason;
    };
    // Trailer wrong only, data checksum wrong only, and both wrong, each with the reason the
    // question must quote.
    const Case cases[] = {
        {"trailer", LiteralCoded(sound, false), "its file checksum does not match its contents"},
        {"inner", LiteralCoded(innerWrong), "its park data checksum does not match the park data"},
        {"both", LiteralCoded(innerWrong, false), "neither of its two checksums matches its contents"},
    };
    for (const Case& c : cases) {
        for (bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? ", Yes" : ", No"));
            Document d = OpenedWith(c.coded);
            d.Summary = "opened";
            FakeHost host;
            host.boxes = {true, false, false, false};
            host.convertDamaged = yes;
            PainterLog painter(host.log);
            // Nonzero beforehand so both answers must end with Progress reset.
            Progress = 0.5f;
            host.Edit(d);
            ASSERT_EQ(host.questions.size(), 1u);
            EXPECT_EQ(host.questions[0], DamagedQuestion("Forest.SV4", c.reason));
            EXPECT_NE(host.questions[0].find("Forest.SV4 is damaged: " + std::string(c.reason)), std::string::npos);
            EXPECT_NE(host.questions[0].find("Convert it anyway?"), std::string::npos);
            EXPECT_EQ(Progress, 0.0f);
            EXPECT_FALSE(d.Busy());
            // Asked once the data is decoded, before anything is converted.
            const auto question = std::find(host.log.begin(), host.log.end(), "question");
            EXPECT_NE(std::find(host.log.begin(), question, "Decoding"), question);
            EXPECT_EQ(std::find(host.log.begin(), question, "Modifying"), question);
            if (yes) {
                EXPECT_EQ(host.status, "Done");
                EXPECT_EQ(d.LastReport.Roads, 1u);
                // Starts from whichever decoded data the case was coded from, so a wrong data
                // checksum is expected to reach the output as given.
                Bytes converted = c.name == std::string("trailer") ? sound : innerWrong;
                converted[park.ElementOffset(10, 0) + 4] = 0x40;
                EXPECT_EQ(test::Content(d.WorkStream), testkit::EncodeBytes(converted, "Forest.SV4"));
                EXPECT_NE(d.Summary, "opened");
            } else {
                EXPECT_EQ(host.status, "");
                EXPECT_EQ(test::Content(d.WorkStream), c.coded);
                // Declining leaves the stream rewound to 0 as well as unchanged, with the summary
                // untouched.
                EXPECT_EQ(d.WorkStream.Position(), 0);
                EXPECT_EQ(d.Summary, "opened");
                EXPECT_EQ(std::find(host.log.begin(), host.log.end(), "Modifying"), host.log.end());
            }
        }
    }
}

TEST(EditSceneryCommand, NothingElseRunsWhileBusy) {
    const Bytes coded = SamplePark().Encoded();
    test::TempDir dir;
    test::WriteFile(dir / "other.SV4", Hex("01 02 03"));
    Document d = OpenedWith(coded);
    // Events let run during the phases try every other command.
    struct Meddler : FakeHost {
        Document* doc;
        std::string path;
        void ProcessPendingEvents() override {
            EXPECT_TRUE(doc->Busy());
            doc->Open(path);
            doc->Save(path + ".saved");
            EXPECT_EQ(doc->EditScenery({true, true, true, true}), EditOutcome::NotRun);
            for (const char* id : {command::Open, command::Save, command::EditScenery, command::Exit, command::About})
                EXPECT_FALSE(doc->MayRun(id)) << id;
        }
    } host;
    host.doc = &d;
    host.path = dir / "other.SV4";
    host.boxes = {true, false, false, false};
    host.Edit(d);
    EXPECT_EQ(host.status, "Done");
    // None of the meddling took effect: the name is unchanged, no saved file was written and the
    // data still decodes at full size.
    EXPECT_EQ(d.CurrentFileName, "/parks/Forest.SV4");
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"other.SV4"});
    EXPECT_EQ(testkit::DecodeBytes(test::Content(d.WorkStream)).size(), SamplePark().Decoded().size());
}

// The summary the window shows after Open, Edit scenery and Save: the key
// facts, not every word.
TEST(EditSceneryCommand, SummaryAfterEachStep) {
    Bytes data = SamplePark().Decoded();
    WriteLE32(data.data() + data.size() - 4, DataChecksumOf(data.data(), data.size() - 4));
    Bytes sound = testkit::EncodeBytes(data, "Forest.SV4");
    Bytes damaged = sound;
    // Flips bits in the last byte of the trailer, so only the file checksum fails.
    damaged.back() ^= 0x01;
    // Twelve bytes of plain text, matching the "12 bytes" the summary must report.
    const Bytes text = {'N', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'r', 'k', '.', '\n'};
    auto contains = [](const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    };

    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> afterOpen;
        bool converts;
    };
    const Case cases[] = {
        {"sound", sound,
         {"Forest.SV4", FormatSize(sound.size()), "sound saved game", "1 path tile", "1 Sphinx", "1 mine shaft",
          "1 vandalized object"},
         true},
        {"damaged", damaged,
         {"Forest.SV4", "damaged saved game", "its file checksum does not match its contents"},
         true},
        {"not a saved game", text, {"Forest.SV4", "12 bytes", "not a saved game"}, false},
    };
    for (const Case& c : cases) {
        for (bool yes : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? ", Yes" : ", No"));
            test::TempDir dir;
            test::WriteFile(dir / "Forest.SV4", c.file);
            Document d;
            d.Initialise("QMV Save Game Modifier");
            d.Open(dir / "Forest.SV4");
            for (const std::string& part : c.afterOpen)
                EXPECT_TRUE(contains(d.Summary, part)) << d.Summary << "\nlacks: " << part;
            // Only files that can convert list their path tile when opened; the text file lists
            // none.
            EXPECT_EQ(c.converts, contains(d.Summary, "1 path tile")) << d.Summary;
            const std::string opened = d.Summary;

            FakeHost host;
            host.boxes = {true, false, true, false};
            host.convertDamaged = yes;
            try {
                host.Edit(d);
            } catch (const std::exception& e) {
                EXPECT_FALSE(c.converts) << e.what();
            }
            // A sound file is never questioned, so it changes whatever the answer; a damaged one
            // changes only on Yes, and the text file never changes.
            const bool changed = c.converts && (yes || c.file == sound);
            if (changed) {
                EXPECT_TRUE(contains(d.Summary, "1 path tile became a road")) << d.Summary;
                EXPECT_TRUE(contains(d.Summary, "1 mine shaft became a house")) << d.Summary;
                EXPECT_FALSE(contains(d.Summary, "Sphinx")) << d.Summary;
                EXPECT_TRUE(contains(d.Summary, "Not saved yet: File > Save...")) << d.Summary;
            } else {
                EXPECT_EQ(d.Summary, opened);
            }

            // Saving is checked in every case, even after a failed or declined edit.
            d.Save(dir / "Saved.SV4");
            EXPECT_TRUE(contains(d.Summary, "Saved to " + (dir / "Saved.SV4"))) << d.Summary;
            EXPECT_FALSE(contains(d.Summary, "Not saved yet")) << d.Summary;
        }
    }
    // A conversion with nothing to do says so.
    SavedGameBuilder empty;
    Document d = OpenedWith(empty.Encoded());
    FakeHost host;
    host.boxes = {true, true, true, true};
    host.Edit(d);
    EXPECT_TRUE(contains(d.Summary, "Nothing was changed.")) << d.Summary;
    EXPECT_TRUE(contains(d.Summary, "Not saved yet")) << d.Summary;
}

TEST(EditSceneryCommand, ASecondEditThatChangesNothingSaysTheFirstIsNotSaved) {
    test::TempDir dir;
    test::WriteFile(dir / "Forest.SV4", SamplePark().Encoded());
    Document d;
    d.Initialise("QMV Save Game Modifier");
    d.Open(dir / "Forest.SV4");
    FakeHost host;
    host.boxes = {true, false, false, false};
    host.Edit(d);
    // The first edit converts the only path and marks the document unsaved.
    EXPECT_EQ(d.Summary, "Changed: 1 path tile became a road.\nNot saved yet: File > Save...");
    EXPECT_TRUE(d.Unsaved());
    // With unsaved earlier changes, an edit that finds nothing must say so without losing the
    // earlier note.
    host.Edit(d); // no paths left
    EXPECT_EQ(d.Summary, "Nothing more was changed.\nThe earlier changes are not saved yet: File > Save...");
    // A change after that is reported as usual.
    host.boxes = {false, true, false, false};
    host.Edit(d);
    EXPECT_EQ(d.Summary, "Changed: 1 Sphinx became a house.\nNot saved yet: File > Save...");

    // Once saved, or opened afresh, nothing earlier is waiting.
    d.Save(dir / "Saved.SV4");
    EXPECT_FALSE(d.Unsaved());
    host.Edit(d);
    EXPECT_EQ(d.Summary, "Nothing was changed.\nNot saved yet: File > Save...");
    host.boxes = {false, false, true, false};
    host.Edit(d);
    EXPECT_TRUE(d.Unsaved());
    // Reopening the file clears the unsaved state left by the mine shaft conversion.
    d.Open(dir / "Forest.SV4");
    EXPECT_FALSE(d.Unsaved());
    host.boxes = {false, false, false, false};
    host.Edit(d);
    EXPECT_EQ(d.Summary, "Nothing was changed.\nNot saved yet: File > Save...");
}

} // namespace
} // namespace qmv
