#include <gtest/gtest.h>

#include <random>

#include "savegame/SaveGame.h"
#include "testkit/SavedGameBuilder.h"
#include "savegame/Definition.h"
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
        const Bytes expected = definition::Encode(refreshed, name);
        const Bytes coded = testkit::EncodeBytes(data, name);
        ASSERT_EQ(coded, expected) << "round " << round << ": " << test::ToHex(data);
        ASSERT_EQ(testkit::DecodeBytes(coded), refreshed) << "round " << round;
        ASSERT_EQ(testkit::DecodeBytes(coded), definition::Decode(coded)) << "round " << round;
    }
}

// Long data: pieces that sit on the 125-byte limits (runs of 124 to 127
// and 249 to 251, literals of 123 to 126 before a run, a literal of 124
// followed by a pair, a run of 126 followed by a literal), long stretches
// of zeros and of noise, all of it at random places relative to the inner
// value and to the encoder's 64 KiB stretches.
Bytes LongData(std::mt19937& rng) {
    Bytes data;
    const size_t size = 4000 + rng() % 70000;
    while (data.size() < size) {
        const auto value = static_cast<uint8_t>(rng() % 3);
        switch (rng() % 10) {
        case 0:
            data.insert(data.end(), 124 + rng() % 4, value);
            break;
        case 1:
            data.insert(data.end(), 249 + rng() % 3, value);
            break;
        case 2: {
            const size_t n = 123 + rng() % 4;
            for (size_t i = 0; i < n; ++i)
                data.push_back(static_cast<uint8_t>(7 * i + 1));
            data.insert(data.end(), 2 + rng() % 3, 0xC8);
            break;
        }
        case 3: {
            for (uint8_t i = 1; i <= 124; ++i)
                data.push_back(i);
            data.push_back(124);
            break;
        }
        case 4: {
            data.insert(data.end(), 126, value);
            for (int i = 0; i < 5; ++i)
                data.push_back(static_cast<uint8_t>(10 + i));
            break;
        }
        case 5:
            data.insert(data.end(), 1000 + rng() % 20000, 0);
            break;
        case 6:
            for (size_t n = 300 + rng() % 20000; n > 0; --n)
                data.push_back(static_cast<uint8_t>(rng()));
            break;
        case 7:
            for (size_t n = rng() % 40; n > 0; --n)
                data.push_back(static_cast<uint8_t>(rng() % 2));
            break;
        default:
            data.insert(data.end(), 1 + rng() % 20, value);
            break;
        }
    }
    data.resize(size);
    return data;
}

// The encoder's maps of equal neighbours, once with the processor's wide
// compares, where it has them, and once with those every processor runs.
class EveryKernel : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam() && !ProcessorRuns(kWideVectors))
            GTEST_SKIP() << "this processor has no AVX-512 F and BW, so the wide kernels cannot run here";
    }
    KernelFlags Kernels() const { return GetParam() ? kWideVectors : kPortableKernels; }
    Bytes Encode(const Bytes& data, const std::string& name) const {
        MemoryStream s;
        s.Assign(data.data(), data.size());
        EncodeSavedGame(s, name, Kernels());
        return Bytes(s.Data(), s.Data() + s.Size());
    }
};

TEST_P(EveryKernel, LongDataAgreesWithTheByteWiseOne) {
    std::mt19937 rng(7125);
    for (int round = 0; round < 150; ++round) {
        Bytes data = LongData(rng);
        if (round % 3 == 0)
            std::fill(data.end() - 4, data.end(), 0);
        // A run up to the inner value, which the refresh may lengthen.
        if (round % 5 == 1)
            std::fill(data.end() - 4 - 140, data.end() - 4, data[data.size() - 4]);
        const std::string name = round % 4 == 0 ? "park.TD4" : "park.SV4";

        Bytes refreshed = data;
        definition::ProgressLog log;
        const Bytes expected = definition::Encode(refreshed, name, &log);
        std::vector<float> seen;
        SetRedrawProgressPainter([&] { seen.push_back(Progress); });
        const Bytes coded = Encode(data, name);
        SetRedrawProgressPainter({});
        ASSERT_EQ(coded, expected) << "round " << round << ", " << data.size() << " bytes";
        ASSERT_EQ(seen, log.values) << "round " << round;

        Bytes body(MaxCodedBodySize(data.size()));
        body.resize(EncodeBlocks(refreshed.data(), refreshed.size(), body.data(), Kernels()));
        ASSERT_EQ(body, Bytes(expected.begin(), expected.end() - 4)) << "round " << round;
        ASSERT_EQ(testkit::DecodeBytes(coded), refreshed) << "round " << round;
    }
}

TEST(RoundTrip, RealisticParkDecodesToItsRefreshedData) {
    const auto park = testkit::RealisticPark(600 * 1024, 7);
    Bytes data = park.Decoded();
    definition::ProgressLog expectedLog;
    const Bytes expected = definition::Encode(data, "Forest.SV4", &expectedLog);

    std::vector<float> seen;
    SetRedrawProgressPainter([&] { seen.push_back(Progress); });
    const Bytes coded = park.Encoded("Forest.SV4");
    SetRedrawProgressPainter({});
    EXPECT_EQ(coded, expected);
    EXPECT_EQ(seen, expectedLog.values);
    EXPECT_EQ(testkit::DecodeBytes(coded), data);
}

INSTANTIATE_TEST_SUITE_P(RoundTrip, EveryKernel, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Wide" : "Portable"; });

} // namespace
} // namespace qmv
