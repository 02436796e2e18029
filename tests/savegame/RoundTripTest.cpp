#include <gtest/gtest.h>

#include <random>

#include "savegame/SaveGame.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/savegame/Reference.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;

// Data shaped to exercise the block limits: runs and literals around 124
// to 130 bytes, short pieces, and plain noise.
Bytes RandomData(std::mt19937& rng) {
    Bytes data;
    const int pieces = static_cast<int>(rng() % 12);
    for (int p = 0; p < pieces; ++p) {
        const int shape = static_cast<int>(rng() % 5);
        const size_t len = shape < 2 ? 120 + rng() % 12 : rng() % 6;
        const auto value = static_cast<uint8_t>(rng() % 3);
        for (size_t i = 0; i < len; ++i) {
            switch (shape) {
            case 0: data.push_back(value); break; // a run
            case 1: data.push_back(static_cast<uint8_t>(i)); break; // a literal
            case 2: data.push_back(static_cast<uint8_t>(rng() % 2)); break; // short mixes
            default: data.push_back(static_cast<uint8_t>(rng())); break;
            }
        }
    }
    return data;
}

TEST(RoundTrip, FastCodecAgreesWithTheByteWiseOneOnRandomData) {
    std::mt19937 rng(20261216);
    for (int round = 0; round < 4000; ++round) {
        Bytes data = round < 6 ? Bytes(static_cast<size_t>(round), 0x41) : RandomData(rng);
        if (round % 3 == 0 && data.size() >= 4)
            std::fill(data.end() - 4, data.end(), 0); // a zero inner value
        const std::string name = round % 7 == 0 ? "park.td4" : "park.SV4";

        Bytes refreshed = data;
        const Bytes expected = reference::Encode(refreshed, name);
        const Bytes coded = testkit::EncodeBytes(data, name);
        ASSERT_EQ(coded, expected) << "round " << round << ": " << test::ToHex(data);
        ASSERT_EQ(testkit::DecodeBytes(coded), refreshed) << "round " << round;
        ASSERT_EQ(testkit::DecodeBytes(coded), reference::Decode(coded)) << "round " << round;
    }
}

TEST(RoundTrip, RealisticParkDecodesToItsRefreshedData) {
    const auto park = testkit::RealisticPark(600 * 1024, 7);
    Bytes data = park.Decoded();
    reference::ProgressLog expectedLog;
    const Bytes expected = reference::Encode(data, "Forest.SV4", &expectedLog);

    std::vector<float> seen;
    SetRedrawProgressPainter([&] { seen.push_back(Progress); });
    const Bytes coded = park.Encoded("Forest.SV4");
    SetRedrawProgressPainter({});
    EXPECT_EQ(coded, expected);
    EXPECT_EQ(seen, expectedLog.values);
    EXPECT_EQ(testkit::DecodeBytes(coded), data);
}

} // namespace
} // namespace qmv
