/*
 * Runs EditSavedGame end to end on a small built park held in a MemoryStream. The Edit helper
 * loads the coded bytes and wires hooks that record each announced phase and each damage question.
 * It then runs the edit under an optional stream memory limit and keeps the result or error text,
 * the stream's bytes and its position. SoundData and Converted give the decoded data before and
 * after every conversion, and expected outputs are made by coding Converted data again. The tests
 * cover sound files under two name endings, options picked by a hook after Modifying, damaged
 * files that need a yes, and failures that must leave the bytes as they were with the position at
 * 0.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "document/Edit.h"
#include "savegame/SaveGame.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using testkit::PathElement;
using testkit::SavedGameBuilder;
using testkit::SceneryElement;

// Four tiles, two holding a path element and two a scenery element, so every conversion has
// something to change; Converted writes the changed bytes for exactly these tiles by hand.
SavedGameBuilder SamplePark() {
    SavedGameBuilder park;
    park.Tile(10) = {PathElement(0x10, 0x09, 0x30)};
    park.Tile(11) = {PathElement(0x20, 0x0A, 0x00)};
    park.Tile(20) = {SceneryElement(2)};
    park.Tile(30) = {SceneryElement(9)};
    return park;
}

// Every conversion switched on, so one run exercises all four counts of the report.
const SceneryOptions kAll{true, true, true, true};

// The sample's decoded data with a right inner value, and that data with
// every conversion applied.
Bytes SoundData() {
    // The last four decoded bytes hold the inner value; writing there the DataChecksumOf
    // everything before them, little-endian, makes the inner check pass.
    Bytes data = SamplePark().Decoded();
    WriteLE32(data.data() + data.size() - 4, DataChecksumOf(data.data(), data.size() - 4));
    return data;
}
// Takes the data by value and sets the bytes each conversion changes, at ElementOffset(tile,
// element) plus a byte index: tile 10 has bytes 4 and 5 set, and tiles 11, 20 and 30 have one byte
// each. The last four bytes are left as passed.
Bytes Converted(Bytes data) {
    const SavedGameBuilder park = SamplePark();
    data[park.ElementOffset(10, 0) + 4] = 0x40;
    data[park.ElementOffset(10, 0) + 5] = 0x02;
    data[park.ElementOffset(11, 0) + 5] = 0x03;
    data[park.ElementOffset(20, 0) + 4] = 3;
    data[park.ElementOffset(30, 0) + 4] = 1;
    return data;
}

// What a run of EditSavedGame gave: its result or error, the phases it announced and
// how often it asked about damage.
struct Outcome {
    // Empty when EditSavedGame threw, and also when it returned no report.
    std::optional<SceneryReport> report;
    std::string error;
    std::vector<EditPhase> phases;
    // Counts calls of convertDamaged, so a test can require that the question is asked exactly
    // once, or never.
    int questions = 0;
    Bytes after;
    // Starts at -1 so that a value the run never set cannot pass for 0.
    int64_t position = -1;
};

// None leaves convertDamaged unset, so a damaged file has no one to ask; Yes and No fix the hook's
// answer.
enum class Hook { None, Yes, No };

// The default name has a directory, so name handling is exercised with a full path rather than a
// bare file name.
Outcome Edit(const Bytes& coded, Hook hook, size_t memoryLimit = 0, const std::string& name = "/parks/Forest.SV4") {
    Outcome r;
    MemoryStream work;
    test::Load(work, coded);
    // Leaves the stream away from 0 before the edit, so the position checks of 0 in the failure
    // tests show where the edit leaves it, not where it started.
    work.SetPosition(7);
    EditHooks hooks;
    hooks.beforePhase = [&](EditPhase p) { r.phases.push_back(p); };
    if (hook != Hook::None)
        hooks.convertDamaged = [&](const std::string&) {
            ++r.questions;
            return hook == Hook::Yes;
        };
    // Set to a nonzero value so that the check after the run shows the edit puts progress back to
    // 0, whether it returned or threw.
    Progress = 0.5f;
    MemoryStream::SetCapacityLimitForTesting(memoryLimit);
    try {
        r.report = EditSavedGame(work, kAll, name, hooks);
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    // Runs after the catch, so the memory limit is lifted even when the edit threw and does not
    // reach later tests.
    MemoryStream::SetCapacityLimitForTesting(0);
    EXPECT_EQ(Progress, 0.0f);
    r.after = test::Content(work);
    r.position = work.Position();
    return r;
}

TEST(EditSavedGame, SoundFileConvertsAsTheCodecAndTheWalkDo) {
    const Bytes sound = SoundData();
    // The same name goes to the coder and to EditSavedGame, because the trailer takes an addend
    // that depends on the name.
    for (const char* name : {"/parks/Forest.SV4", "/parks/Track.TD4"}) {
        SCOPED_TRACE(name);
        const Outcome r = Edit(testkit::EncodeBytes(sound, name), Hook::None, 0, name);
        ASSERT_TRUE(r.report) << r.error;
        EXPECT_TRUE(r.report->MapComplete);
        EXPECT_EQ(r.report->Roads, 1u);
        EXPECT_EQ(r.report->Repairs, 2u);
        EXPECT_EQ(r.report->Sphinxes, 1u);
        EXPECT_EQ(r.report->MineShafts, 1u);
        EXPECT_EQ(r.after, testkit::EncodeBytes(Converted(sound), name));
        // Exactly these three phases, in this order, and no damage question for a sound file.
        EXPECT_EQ(r.phases, (std::vector<EditPhase>{EditPhase::Decoding, EditPhase::Modifying, EditPhase::Encoding}));
        EXPECT_EQ(r.questions, 0);
    }
    // An inner value of 0 is sound too, and stays 0.
    Bytes zero = SamplePark().Decoded();
    WriteLE32(zero.data() + zero.size() - 4, 0);
    const Outcome r = Edit(testkit::EncodeBytes(zero, "a.SV4"), Hook::None);
    ASSERT_TRUE(r.report) << r.error;
    EXPECT_EQ(r.after, testkit::EncodeBytes(Converted(zero), "Forest.SV4"));
}

// Codes data as it stands, inner value included, with a trailer that
// matches: a file whose only fault is its inner value.
Bytes CodedAsIs(const Bytes& data) {
    // Room for the largest coded body plus four bytes; the resize then trims the buffer to what
    // EncodeBlocks wrote.
    Bytes body(MaxCodedBodySize(data.size()) + 4);
    body.resize(EncodeBlocks(data.data(), data.size(), body.data()));
    const uint32_t inner = ReadLE32(data.data() + data.size() - 4);
    // The trailer agrees with the body and with the inner value as it stands in the data, so the
    // file checksum matches while the inner value does not.
    const uint32_t trailer = FileChecksumOf(body.data(), body.size()) + TrailerAddend("Forest.SV4", inner);
    // Grows by the four trailer bytes and writes the trailer little-endian into them.
    body.resize(body.size() + 4);
    WriteLE32(body.data() + body.size() - 4, trailer);
    return body;
}

// The options are the hook's answer, asked once "Modifying" has been
// announced, whatever was passed in: the caller's copy is never written.
TEST(EditSavedGame, OptionsChosenOnceModifyingShowsAreTheOnesConverted) {
    const Bytes sound = SoundData();
    const std::string name = "/parks/Forest.SV4";
    MemoryStream work;
    test::Load(work, testkit::EncodeBytes(sound, name));
    std::vector<std::string> calls;
    EditHooks hooks;
    // Phases and the choosing hook record into one list, so the test can check the order between
    // them.
    hooks.beforePhase = [&](EditPhase p) { calls.push_back(PhaseName(p)); };
    hooks.chooseOptions = [&] {
        calls.push_back("choose");
        return kAll;
    };
    // Default-constructed, every option false; the last check shows the edit left this copy
    // unchanged.
    const SceneryOptions none;
    const std::optional<SceneryReport> report = EditSavedGame(work, none, name, hooks);
    ASSERT_TRUE(report);
    // The hook is asked once, after Modifying is announced and before Encoding.
    EXPECT_EQ(calls, (std::vector<std::string>{"Decoding", "Modifying", "choose", "Encoding"}));
    EXPECT_EQ(test::Content(work), testkit::EncodeBytes(Converted(sound), name));
    EXPECT_FALSE(none.MakeRoads || none.SphinxToHouse || none.MineShaftToHouse || none.RepairVandalism);
}

TEST(EditSavedGame, DamagedFileNeedsAYes) {
    const Bytes sound = SoundData();
    Bytes flipped = testkit::EncodeBytes(sound);
    flipped[flipped.size() - 5] ^= 0x01; // the last coded byte: park data after the map
    Bytes badInner = sound;
    // Flips a bit in the lowest byte of the little-endian inner value, leaving the rest of the
    // data whole.
    badInner[badInner.size() - 4] ^= 0x10;

    struct Case {
        const char* name;
        Bytes coded;
        Bytes convertedData; // what Yes gives, before coding
    };
    // Each case keeps the data Yes must convert; for the flipped file that is its own decode, so
    // the flipped byte is carried into the output.
    const Case cases[] = {
        {"a byte flipped after the map", flipped, Converted(testkit::DecodeBytes(flipped))},
        {"inner value wrong", CodedAsIs(badInner), Converted(badInner)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No one to ask: refused, nothing changed.
        Outcome r = Edit(c.coded, Hook::None);
        EXPECT_FALSE(r.report);
        // rfind from position 0 returns 0 only when the error begins with the prefix.
        EXPECT_EQ(r.error.rfind("the file is damaged: ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find("nothing was changed"), std::string::npos) << r.error;
        EXPECT_EQ(r.after, c.coded);
        // The stream was left at 7 by Edit, so this checks the refusal rewinds it to 0.
        EXPECT_EQ(r.position, 0);
        // Only Decoding is announced: a damaged file is stopped before Modifying.
        EXPECT_EQ(r.phases, std::vector<EditPhase>{EditPhase::Decoding});

        // No: an empty result, nothing changed, nothing converted.
        r = Edit(c.coded, Hook::No);
        EXPECT_FALSE(r.report);
        // Answering No is not an error: no report and no exception text.
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.questions, 1);
        EXPECT_EQ(r.after, c.coded);
        EXPECT_EQ(r.position, 0);
        EXPECT_EQ(r.phases, std::vector<EditPhase>{EditPhase::Decoding});

        // Yes: converted, with fresh checksums.
        r = Edit(c.coded, Hook::Yes);
        ASSERT_TRUE(r.report) << r.error;
        EXPECT_EQ(r.questions, 1);
        // Whatever the damage, the output is the converted data coded afresh under the edit's
        // name.
        EXPECT_EQ(r.after, testkit::EncodeBytes(c.convertedData, "Forest.SV4"));
    }
}

TEST(EditSavedGame, EveryFailureLeavesTheBytesAsTheyWere) {
    // A whole sound file, used for the two out-of-memory cases.
    const Bytes sound = testkit::EncodeBytes(SoundData());
    // Half of the decoded data coded again, so the file decodes but its map is cut short.
    Bytes half = SoundData();
    half.resize(half.size() / 2);
    // 16 MiB of alternating 0x80 and 0x00 bytes; the expected message gives the size this would
    // decode to, which the edit refuses before expanding it.
    const Bytes huge = [] {
        Bytes b(16u << 20, 0x00);
        for (size_t i = 0; i < b.size(); i += 2)
            b[i] = 0x80;
        return b;
    }();
    // A limit one byte below the decoded size makes decoding fail; 100 bytes above it lets
    // decoding fit, so the failure comes only when encoding, after all three phases.
    const size_t decodedSize = SoundData().size();

    struct Case {
        const char* name;
        Bytes coded;
        size_t memoryLimit;
        std::string error;
        std::vector<EditPhase> phases;
    };
    using P = EditPhase;
    // Text, a cut map and an empty file all get past Decoding and are refused at Modifying for an
    // incomplete map.
    const Case cases[] = {
        {"not a saved game", test::Hex("48 65 6C 6C 6F 0A"), 0,
         "The park map in this file is incomplete; nothing was changed", {P::Decoding, P::Modifying}},
        {"map cut in half", testkit::EncodeBytes(half), 0,
         "The park map in this file is incomplete; nothing was changed", {P::Decoding, P::Modifying}},
        {"empty", {}, 0, "The park map in this file is incomplete; nothing was changed", {P::Decoding, P::Modifying}},
        {"decodes far too big", huge, 0,
         "This file would decode to 1.1 GB, far more than any saved game; nothing was changed", {P::Decoding}},
        {"no memory to decode", sound, decodedSize - 1, "Out of memory while expanding memory stream",
         {P::Decoding}},
        {"no memory to encode", sound, decodedSize + 100, "Out of memory while expanding memory stream",
         {P::Decoding, P::Modifying, P::Encoding}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Yes is the answer every time, yet no case asks it: none of these failures counts as
        // damage.
        const Outcome r = Edit(c.coded, Hook::Yes, c.memoryLimit);
        EXPECT_FALSE(r.report);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.after, c.coded);
        EXPECT_EQ(r.position, 0);
        EXPECT_EQ(r.phases, c.phases);
        EXPECT_EQ(r.questions, 0);
    }
}

} // namespace
} // namespace qmv
