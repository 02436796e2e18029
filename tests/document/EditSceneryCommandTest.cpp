#include <gtest/gtest.h>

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
struct FakeHost : CommandHost {
    int result = 1;
    SceneryOptions boxes;
    std::vector<std::string> log;
    QString status = "hint";

    int ShowEditSceneryDialog() override {
        log.push_back("dialog");
        return result;
    }
    SceneryOptions SceneryCheckBoxes() override {
        log.push_back("boxes");
        return boxes;
    }
    void ProcessPendingEvents() override { log.push_back("events"); }
    void SetStatusText(const QString& text) override {
        status = text;
        log.push_back(text.toStdString());
    }
};

struct PainterLog {
    std::vector<std::string>* log;
    explicit PainterLog(std::vector<std::string>& l) : log(&l) {
        SetRedrawProgressPainter([this] { log->push_back("redraw " + std::to_string(Progress)); });
    }
    ~PainterLog() { SetRedrawProgressPainter({}); }
};

SavedGameBuilder SamplePark() {
    SavedGameBuilder park;
    park.Tile(10) = {PathElement(0x10, 0x09, 0x30)};
    park.Tile(20) = {SceneryElement(2)};
    park.Tile(30) = {SceneryElement(9)};
    return park;
}

Document OpenedWith(const Bytes& coded, const QString& name = "/parks/Forest.SV4") {
    Document d;
    d.Initialise("QMV Save Game Modifier");
    test::Load(d.WorkStream, coded);
    d.CurrentFileName = name;
    return d;
}

TEST(EditSceneryCommand, RunsThePhasesInOrder) {
    const SavedGameBuilder park = SamplePark();
    Document d = OpenedWith(park.Encoded());
    FakeHost host;
    host.boxes = {true, false, false, false};
    PainterLog painter(host.log);
    Progress = 0.7f;
    d.EditScenery(host);
    // The codec's own updates come between; keep one mark for each run of them.
    std::vector<std::string> steps;
    for (const auto& entry : host.log) {
        const bool update = entry.rfind("redraw ", 0) == 0 && entry != "redraw 0.000000";
        if (!update)
            steps.push_back(entry);
        else if (steps.back() != "updates")
            steps.push_back("updates");
    }
    const std::vector<std::string> expected = {"dialog",   "events",  "Decoding", "updates",         "redraw 0.000000",
                                               "events",   "Modifying", "boxes",  "events",          "Encoding",
                                               "updates",  "redraw 0.000000", "Done"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(Progress, 0.0f);

    // The buffer holds the converted park, coded.
    Bytes data = park.Decoded();
    data[park.ElementOffset(10, 0) + 4] = 0x40;
    EXPECT_EQ(test::Content(d.WorkStream), testkit::EncodeBytes(data, "Forest.SV4"));
    EXPECT_EQ(d.LastReport.Roads, 1u);
    EXPECT_EQ(d.LastReport.Sphinxes, 0u);
    EXPECT_FALSE(d.Busy());
}

TEST(EditSceneryCommand, CancelDoesNothing) {
    Document d = OpenedWith(SamplePark().Encoded());
    const Bytes before = test::Content(d.WorkStream);
    FakeHost host;
    host.result = 2;
    PainterLog painter(host.log);
    Progress = 0.0f;
    d.EditScenery(host);
    EXPECT_EQ(host.log, std::vector<std::string>{"dialog"});
    EXPECT_EQ(host.status, "hint");
    EXPECT_EQ(test::Content(d.WorkStream), before);
}

TEST(EditSceneryCommand, NoBoxesStillRunsEveryPhase) {
    // A file as the game may have coded it, differently from our encoder:
    // one literal block per byte.
    const Bytes data = SamplePark().Decoded();
    Bytes coded;
    for (uint8_t b : data) {
        coded.push_back(0x00);
        coded.push_back(b);
    }
    coded.insert(coded.end(), {0, 0, 0, 0});
    Document d = OpenedWith(coded);
    FakeHost host;
    d.EditScenery(host);
    EXPECT_EQ(host.status, "Done");
    Bytes refreshed = data;
    EXPECT_EQ(test::Content(d.WorkStream), testkit::EncodeBytes(refreshed, "x.SV4"));
    EXPECT_EQ(testkit::DecodeBytes(test::Content(d.WorkStream)), testkit::DecodeBytes(testkit::EncodeBytes(data)));
}

TEST(EditSceneryCommand, TwoRunsKeepBothConversions) {
    const SavedGameBuilder park = SamplePark();
    Document d = OpenedWith(park.Encoded());
    FakeHost host;
    host.boxes = {false, true, false, false};
    d.EditScenery(host);
    host.boxes = {false, false, true, false};
    d.EditScenery(host);
    const Bytes data = testkit::DecodeBytes(test::Content(d.WorkStream));
    EXPECT_EQ(data[park.ElementOffset(20, 0) + 4], 3);
    EXPECT_EQ(data[park.ElementOffset(30, 0) + 4], 1);
    EXPECT_EQ(data[park.ElementOffset(10, 0) + 4], 0x10);
}

TEST(EditSceneryCommand, TrailerFollowsTheNameAtRunTime) {
    const SavedGameBuilder park = SamplePark();
    FakeHost host;
    {
        Document d = OpenedWith(park.Encoded(), "/parks/Track.td4");
        d.EditScenery(host);
        EXPECT_EQ(test::Content(d.WorkStream), park.Encoded("Track.td4"));
    }
    {
        // Run under an SV4 name, then save as TD4: the trailer stays SV4's.
        test::TempDir dir;
        Document d = OpenedWith(park.Encoded("a.td4"), "/parks/Forest.SV4");
        d.EditScenery(host);
        d.Save(QString::fromStdString(dir / "Forest.TD4"));
        EXPECT_EQ(test::ReadFile(dir / "Forest.TD4"), park.Encoded("Forest.SV4"));
        // The next run takes the TD4 name now current.
        d.EditScenery(host);
        EXPECT_EQ(test::Content(d.WorkStream), park.Encoded("Forest.TD4"));
    }
}

TEST(EditSceneryCommand, IncompleteMapRestoresTheFileBytes) {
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
            d.EditScenery(host);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "The park map in this file is incomplete; nothing was changed");
        }
        EXPECT_EQ(test::Content(d.WorkStream), coded);
        EXPECT_EQ(host.status, "Modifying");
        EXPECT_EQ(Progress, 0.0f);
        EXPECT_EQ(host.log.back(), "redraw 0.000000");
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
            d.EditScenery(host);
        } catch (const std::exception& e) {
            message = e.what();
        }
        MemoryStream::SetCapacityLimitForTesting(0);
        EXPECT_EQ(message, "Out of memory while expanding memory stream");
        EXPECT_EQ(host.status, c.phase);
        EXPECT_EQ(test::Content(d.WorkStream), coded);
        EXPECT_EQ(Progress, 0.0f);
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
            doc->Open(QString::fromStdString(path));
            doc->Save(QString::fromStdString(path + ".saved"));
            FakeHost inner;
            doc->EditScenery(inner);
            EXPECT_TRUE(inner.log.empty());
        }
    } host;
    host.doc = &d;
    host.path = dir / "other.SV4";
    host.boxes = {true, false, false, false};
    d.EditScenery(host);
    EXPECT_EQ(host.status, "Done");
    EXPECT_EQ(d.CurrentFileName, "/parks/Forest.SV4");
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"other.SV4"});
    EXPECT_EQ(testkit::DecodeBytes(test::Content(d.WorkStream)).size(), SamplePark().Decoded().size());
}

} // namespace
} // namespace qmv
