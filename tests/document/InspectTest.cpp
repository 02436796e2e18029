/*
 * Tests Inspect, which tells whether coded bytes are a sound saved game, a damaged one or not a
 * saved game, and gives a reason, a map survey and a list of problems. A realistic park with its
 * inner value set is built once and coded once, and most cases come from it by cutting it short,
 * flipping bits, or coding it with a wrong inner value; text and random bytes stand beside them.
 * Further tests check the survey's counts and addends, that an oversized decode throws
 * DecodedSizeError, that Inspect on a stream puts its bytes back and rewinds to 0, and that it
 * paints no progress.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "document/Inspect.h"
#include "savegame/Progress.h"
#include "savegame/SaveGame.h"
#include "scenery/Scenery.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using test::CodedOffsetOf;

// A park with park data after its map, and something for each conversion.
const Bytes& ParkData() {
    // Built once on first use and shared by every test here, since making a park this large costs
    // time.
    static const Bytes data = [] {
        Bytes d = testkit::RealisticPark(400 * 1024, 5).Decoded();
        // Sets the inner value to the checksum of everything before it, as a sound file needs.
        WriteLE32(d.data() + d.size() - 4, DataChecksumOf(d.data(), d.size() - 4));
        return d;
    }();
    return data;
}
const Bytes& ParkFile() {
    // Coded under the same name the Inspect calls pass, so the trailer's addend agrees.
    static const Bytes coded = testkit::EncodeBytes(ParkData(), "Forest.SV4");
    return coded;
}

// WalkMap with a visitor that does nothing returns the decoded offset where the map ends; cuts and
// flips are placed relative to it.
size_t MapEnd() { return WalkMap(ParkData().data(), ParkData().size(), [](int, const uint8_t*) {}); }

// Codes data as it stands, inner value included, with a trailer that
// matches.
Bytes CodedAsIs(const Bytes& data) {
    // Room for the largest coded body plus the trailer, trimmed to what was coded.
    Bytes body(MaxCodedBodySize(data.size()) + 4);
    body.resize(EncodeBlocks(data.data(), data.size(), body.data()));
    const uint32_t trailer =
        FileChecksumOf(body.data(), body.size()) + TrailerAddend("x.SV4", ReadLE32(data.data() + data.size() - 4));
    body.resize(body.size() + 4);
    WriteLE32(body.data() + body.size() - 4, trailer);
    return body;
}

TEST(Inspect, TellsWhatAFileIs) {
    struct Case {
        const char* name;
        Bytes file;
        FileKind kind;
        const char* reason;
        bool mapComplete;
    };
    const std::string text = "My parks\r\nForest: 1200 guests, rating 870.\r\nDesert: unfinished.\r\n";
    Bytes textFile;
    // One hundred copies of a short note, so the file is long enough to get past the size checks.
    for (int i = 0; i < 100; ++i)
        textFile.insert(textFile.end(), text.begin(), text.end());
    Bytes random(64 * 1024);
    // A fixed seed gives the same random bytes on every run.
    std::mt19937 rng(3);
    for (auto& b : random)
        b = static_cast<uint8_t>(rng());

    // Cut inside the park data after the map: the map is whole, the trailer
    // is not.
    const size_t cutAt = CodedOffsetOf(ParkFile(), MapEnd() + 2000);
    // Makes sure the cut drops at least 100 coded bytes, so the trailer is gone and not just
    // shortened.
    ASSERT_LT(cutAt + 100, ParkFile().size());
    const Bytes cut(ParkFile().begin(), ParkFile().begin() + long(cutAt));
    // One coded byte flipped after the map: both checksums notice.
    Bytes flipped = ParkFile();
    // Flips a bit 3000 decoded bytes past the map, where both checksums cover it but the map does
    // not.
    flipped[CodedOffsetOf(ParkFile(), MapEnd() + 3000) + 1] ^= 0x04;
    Bytes trailerOnly = ParkFile();
    // Flips the top bit of the last byte, which is the trailer's, leaving the coded body whole.
    trailerOnly.back() ^= 0x80;
    Bytes badInner = ParkData();
    // The last decoded byte is the high byte of the inner value.
    badInner[badInner.size() - 1] ^= 0x01;
    Bytes zeroInner = ParkData();
    WriteLE32(zeroInner.data() + zeroInner.size() - 4, 0);

    const char* kNotAPark = "it does not decode to a park map";
    // A reason of nullptr means the case only requires some reason; "" means the reason must be
    // empty.
    const Case cases[] = {
        {"empty", {}, FileKind::NotASavedGame, "the file is empty", false},
        {"2 bytes", test::Hex("80 41"), FileKind::NotASavedGame, "the file is too short to be a saved game", false},
        {"text file", textFile, FileKind::NotASavedGame, kNotAPark, false},
        {"random bytes", random, FileKind::NotASavedGame, kNotAPark, false},
        {"map cut short", Bytes(ParkFile().begin(), ParkFile().begin() + long(CodedOffsetOf(ParkFile(), MapEnd() / 2))),
         FileKind::NotASavedGame, kNotAPark, false},
        {"cut short after the map", cut, FileKind::Damaged, nullptr, true},
        {"a byte flipped after the map", flipped, FileKind::Damaged,
         "neither of its two checksums matches its contents", true},
        {"trailer wrong", trailerOnly, FileKind::Damaged, "its file checksum does not match its contents", true},
        {"inner value wrong", CodedAsIs(badInner), FileKind::Damaged,
         "its park data checksum does not match the park data", true},
        {"sound", ParkFile(), FileKind::Sound, "", true},
        {"sound, inner value 0", testkit::EncodeBytes(zeroInner), FileKind::Sound, "", true},
        {"sound, coded for TD4", testkit::EncodeBytes(ParkData(), "Track.TD4"), FileKind::Sound, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes before = c.file;
        // Inspect works on the bytes in place; the next check shows it writes nothing into them.
        const FileFacts f = Inspect(c.file.data(), c.file.size(), "Forest.SV4");
        EXPECT_EQ(c.file, before);
        EXPECT_EQ(f.size, c.file.size());
        EXPECT_STREQ(FileKindKey(f.kind), FileKindKey(c.kind));
        if (c.reason)
            EXPECT_EQ(f.reason, c.reason);
        else
            EXPECT_FALSE(f.reason.empty());
        EXPECT_EQ(f.survey.MapComplete, c.mapComplete);
        // A file has problems exactly when it is not sound.
        EXPECT_EQ(f.kind == FileKind::Sound, f.problems.empty());
    }
}

TEST(Inspect, SurveysWhatEachConversionWouldChange) {
    testkit::SavedGameBuilder park;
    park.Tile(1) = {testkit::PathElement(0x10, 0x09, 0x30)};
    park.Tile(2) = {testkit::PathElement(0x10, 0x0A, 0x60)};
    park.Tile(3) = {testkit::SceneryElement(2)};
    park.Tile(4) = {testkit::SceneryElement(9)};
    const Bytes coded = park.Encoded("Forest.SV4");
    const FileFacts f = Inspect(coded.data(), coded.size(), "Forest.SV4");
    EXPECT_EQ(f.kind, FileKind::Sound);
    // Two path tiles give two roads, and the repairs come from the same two path elements.
    EXPECT_EQ(f.survey.Roads, 2u);
    EXPECT_EQ(f.survey.Repairs, 2u);
    EXPECT_EQ(f.survey.Sphinxes, 1u);
    EXPECT_EQ(f.survey.MineShafts, 1u);
    EXPECT_EQ(f.matches, Addend::NonZeroInner);
    EXPECT_EQ(f.nameTakes, Addend::NonZeroInner);
    // nameTakes follows the name given to Inspect: the same bytes under a .TD4 name give TD4.
    EXPECT_EQ(Inspect(coded.data(), coded.size(), "Forest.TD4").nameTakes, Addend::TD4);
}

TEST(Inspect, AFileTooBigToDecodeIsRefused) {
    // The same alternating 0x80 and 0x00 bytes as in EditTest; Inspect throws for them instead of
    // classifying them as not a saved game.
    Bytes huge(16u << 20, 0x00);
    for (size_t i = 0; i < huge.size(); i += 2)
        huge[i] = 0x80;
    EXPECT_THROW(Inspect(huge.data(), huge.size(), "x.SV4"), DecodedSizeError);
}

// On a stream, the bytes are looked at where they are and are there again
// afterwards, whatever the look found.
TEST(Inspect, AStreamHoldsItsBytesAgainAfterwards) {
    Bytes huge(16u << 20, 0x00);
    for (size_t i = 0; i < huge.size(); i += 2)
        huge[i] = 0x80;
    const Bytes& park = ParkFile();
    for (const Bytes& bytes : {park, test::Hex("01 02"), huge}) {
        MemoryStream stream;
        stream.Assign(bytes.data(), bytes.size());
        // Starting at 1 shows that Inspect leaves the stream at 0, not where it found it.
        stream.SetPosition(1);
        try {
            // Only the huge input throws, as the catch checks; the checks after it run for all
            // three inputs.
            EXPECT_EQ(Inspect(stream, "x.SV4").kind, bytes == park ? FileKind::Sound : FileKind::NotASavedGame);
        } catch (const DecodedSizeError&) {
            EXPECT_EQ(bytes.size(), huge.size());
        }
        EXPECT_EQ(test::Content(stream), bytes);
        EXPECT_EQ(stream.Position(), 0);
    }
}

} // namespace
} // namespace qmv

namespace qmv {
namespace {

// Looking into a file is not an edit: the progress bar must not move, or it
// would stay full after an Open.
TEST(Inspect, PaintsNoProgress) {
    const Bytes& file = ParkFile(); // made first: making it encodes, which paints
    int paints = 0;
    // Counts every call to the painter, so any redraw during Inspect shows.
    SetRedrawProgressPainter([&paints] { ++paints; });
    // A nonzero value that Inspect must neither move nor reset.
    Progress = 0.25f;
    const FileFacts f = Inspect(file.data(), file.size(), "Forest.SV4");
    // Cleared before the checks, so that the painter does not keep a reference to this test's
    // local counter.
    SetRedrawProgressPainter({});
    EXPECT_EQ(f.kind, FileKind::Sound);
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(Progress, 0.25f);
    // Puts the shared progress value back for the tests that follow.
    Progress = 0.0f;
}

} // namespace
} // namespace qmv
