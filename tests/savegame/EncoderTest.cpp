#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "savegame/SaveGame.h"
#include "savegame/Definition.h"
#include "tests/support/Hex.h"
#include "testkit/SavedGameBuilder.h"

namespace qmv {
namespace {

using testkit::DecodeBytes;

using test::Bytes;
using test::Concat;
using test::Hex;
using test::Repeat;
using test::Sequence;

Bytes Encode(const Bytes& data, const std::string& name = "C:\\Parks\\Forest.SV4",
             KernelFlags kernels = kPortableKernels) {
    MemoryStream s;
    test::Load(s, data);
    EncodeSavedGame(s, name, kernels);
    return test::Content(s);
}

// Every kernel set this processor runs, the portable one first.
const std::vector<KernelFlags> kKernelSets = KernelSetsOfThisProcessor();

// Data whose coding takes the most bytes per byte: a literal of one byte
// and a run of two, over and over (4 bytes for 3).
Bytes Growing(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i % 3 == 0 ? 2 * (i / 3) : 2 * (i / 3) + 1);
    return data;
}

Bytes Body(const Bytes& bytes) {
    Bytes out(MaxCodedBodySize(bytes.size()));
    out.resize(EncodeBlocks(bytes.data(), bytes.size(), out.data()));
    return out;
}

TEST(Encoder, BlockTable) {
    struct Case {
        const char* name;
        Bytes in;
        Bytes out;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one byte", Hex("41"), Hex("00 41")},
        {"two equal", Hex("41 41"), Hex("FF 41")},
        {"three equal", Hex("41 41 41"), Hex("FE 41")},
        {"run then literal", Hex("41 41 42"), Hex("FF 41 00 42")},
        {"literal gives up its last byte", Hex("41 42 42"), Hex("00 41 FF 42")},
        {"literal of three", Hex("41 42 43"), Hex("02 41 42 43")},
        {"alternating", Hex("41 42 41 42"), Hex("03 41 42 41 42")},
        {"124 zeros", Repeat(0, 124), Hex("85 00")},
        {"125 zeros", Repeat(0, 125), Hex("84 00")},
        {"126 zeros", Repeat(0, 126), Hex("84 00 00 00")},
        {"127 zeros", Repeat(0, 127), Hex("84 00 FF 00")},
        {"250 zeros", Repeat(0, 250), Hex("84 00 84 00")},
        {"literal of one then run", Concat({Hex("41"), Repeat(0x42, 124)}), Hex("00 41 85 42")},
        {"literal of 125", Sequence(0, 0x7C), Concat({Hex("7C"), Sequence(0, 0x7C)})},
        {"literal of 126", Sequence(0, 0x7D), Concat({Hex("7C"), Sequence(0, 0x7C), Hex("00 7D")})},
        {"a full literal starts afresh", Concat({Sequence(0, 0x7C), Hex("7C")}),
         Concat({Hex("7C"), Sequence(0, 0x7C), Hex("00 7C")})},
        {"repeat at the 125th byte", Concat({Sequence(0, 0x7B), Hex("7B")}),
         Concat({Hex("7A"), Sequence(0, 0x7A), Hex("FF 7B")})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test::ToHex(definition::CodeBlocks(c.in)), test::ToHex(c.out)) << "reference: " << c.name;
        EXPECT_EQ(test::ToHex(Body(c.in)), test::ToHex(c.out)) << c.name;
    }
}

Bytes WithTrailer(const Bytes& body, uint32_t addend) {
    const uint32_t t = FileChecksumOf(body.data(), body.size()) + addend;
    return Concat({body, {uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16), uint8_t(t >> 24)}});
}

TEST(Encoder, WholeFiles) {
    struct Case {
        Bytes data;
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {Hex("61 62 63 00 00 00 00"), "C:\\Parks\\Forest.SV4", Hex("02 61 62 63 FD 00 BC 0B 41 00")},
        {Hex("61 62 63 00 00 00 00"), "C:\\Parks\\Forest.td4", Hex("02 61 62 63 FD 00 C4 BE 3D 00")},
        {Hex("61 62 63 00 00 00 00"), "/home/me/Forest.TD4X", Hex("02 61 62 63 FD 00 C4 BE 3D 00")},
        {Hex("61 62 63 00 00 00 00"), "/home/me/x.td4/Forest", Hex("02 61 62 63 FD 00 BC 0B 41 00")},
        {Hex("61 62 63 01 00 00 00"), "C:\\Parks\\Forest.SV4", Hex("06 61 62 63 E4 58 0C 84 D1 24 D8 13")},
        // No data: the body is empty, so the trailer is the addend itself.
        {{}, "park.SV4", Hex("7C A6 01 00")},
        {{}, "park.td4", Hex("84 59 FE FF")},
        // Shorter than an inner value: coded as it is, with the zero addend.
        {Hex("05 06 07"), "park.SV4", WithTrailer(Hex("02 05 06 07"), kAddendZeroInner)},
        // Exactly an inner value: nonzero becomes the checksum of nothing, 49.
        {Hex("01 00 00 00"), "park.SV4", WithTrailer(Hex("00 31 FE 00"), kAddendNonZeroInner)},
        {Hex("00 00 00 00"), "park.SV4", WithTrailer(Hex("FD 00"), kAddendZeroInner)},
    };
    for (const auto& c : cases) {
        for (KernelFlags kernels : kKernelSets)
            EXPECT_EQ(test::ToHex(Encode(c.data, c.name, kernels)), test::ToHex(c.file))
                << c.name << ", kernels " << KernelSetName(kernels);
        Bytes data = c.data;
        EXPECT_EQ(Encode(c.data, c.name), definition::Encode(data, c.name)) << c.name;
    }
}

// The coder stops short of the inner value until it is refreshed: data of
// every length around where the block maps end, with blocks that run into
// the inner value or end just in front of it, and progress steps that fall
// there.
TEST(Encoder, BlocksInFrontOfTheInnerValueFirstGiveTheByteWiseFileAndProgress) {
    std::mt19937 rng(11);
    auto noise = [&](size_t n, unsigned values) {
        Bytes b(n);
        for (auto& x : b)
            x = static_cast<uint8_t>(rng() % values);
        return b;
    };
    const struct {
        const char* name;
        Bytes head;
    } shapes[] = {
        {"noise", noise(20000, 256)},
        {"few values", noise(20000, 3)},
        {"literal to the end", Concat({Repeat(0, 9000), Sequence(1, 0xFF), Sequence(1, 0xFF), Sequence(1, 0xFF)})},
        {"run to the end", Concat({noise(9000, 256), Repeat(0, 2000)})},
        {"growing", Growing(15001)},
    };
    struct Recorder {
        std::vector<float> values;
        Recorder() { SetRedrawProgressPainter([this] { values.push_back(Progress); }); }
        ~Recorder() { SetRedrawProgressPainter({}); }
    };
    for (const auto& shape : shapes) {
        for (size_t length : {size_t(1), size_t(130), size_t(4289), size_t(4293), size_t(4294), size_t(4298),
                              size_t(8000), size_t(10003), shape.head.size()}) {
            if (length > shape.head.size())
                continue;
            // The inner value is nonzero, and zero after the run to the end.
            for (const Bytes& inner : {Hex("01 00 00 00"), Hex("00 00 00 00")}) {
                const Bytes data = Concat({Bytes(shape.head.begin(), shape.head.begin() + std::ptrdiff_t(length)), inner});
                Bytes refreshed = data;
                definition::ProgressLog expectedLog;
                const Bytes expected = definition::Encode(refreshed, "park.SV4", &expectedLog);
                for (KernelFlags kernels : kKernelSets) {
                    Recorder rec;
                    EXPECT_EQ(Encode(data, "park.SV4", kernels), expected)
                        << shape.name << ", " << data.size() << " bytes, kernels " << KernelSetName(kernels);
                    EXPECT_EQ(rec.values, expectedLog.values) << shape.name << ", " << data.size() << " bytes";
                }
            }
        }
    }
}

TEST(Encoder, InnerValueThatRecomputesToZeroTakesTheZeroAddend) {
    // Build data whose checksum is 0: choose each byte to clear the low
    // byte; the rotation brings every set bit into it sooner or later.
    Bytes data;
    uint32_t sum = 49;
    while (data.empty() || sum != 0) {
        sum = (sum << 13) | (sum >> 19);
        const auto b = static_cast<uint8_t>(256 - (sum & 0xFF));
        data.push_back(b);
        sum = (sum & 0xFFFFFF00u) | ((sum + b) & 0xFFu);
        ASSERT_LT(data.size(), 200u);
    }
    const Bytes withInner = Concat({data, Hex("12 34 56 78")});
    const Bytes file = Encode(withInner, "park.SV4");
    const Bytes body(file.begin(), file.end() - 4);
    EXPECT_EQ(file, WithTrailer(body, kAddendZeroInner));
    EXPECT_EQ(DecodeBytes(file), Concat({data, Hex("00 00 00 00")}));
}

TEST(Encoder, ProgressAfterEvery5001Bytes) {
    struct Recorder {
        std::vector<float> values;
        Recorder() { SetRedrawProgressPainter([this] { values.push_back(Progress); }); }
        ~Recorder() { SetRedrawProgressPainter({}); }
    };
    {
        Recorder rec;
        Progress = 0.0f;
        Bytes data(12000);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>((i * 37) >> 3);
        Encode(data);
        ASSERT_EQ(rec.values.size(), 2u);
        EXPECT_EQ(rec.values[0], static_cast<float>(5001.0 / 12000.0));
        EXPECT_EQ(rec.values[1], static_cast<float>(10002.0 / 12000.0));
        // Left at its last value; the caller resets it.
        EXPECT_EQ(Progress, rec.values[1]);
    }
    {
        Recorder rec;
        Progress = 0.0f;
        Encode(Bytes(5000, 1));
        EXPECT_TRUE(rec.values.empty());
        EXPECT_EQ(Progress, 0.0f);
        Encode(Bytes(5001, 1));
        EXPECT_EQ(rec.values.size(), 1u);
        EXPECT_EQ(rec.values[0], 1.0f);
    }
}

// What the encoder may write for the blocks that start in a stretch of
// data, checked against the blocks of the byte-wise coder: the sum over
// those blocks, and the 16-byte copies that reach past the last of them.
TEST(Encoder, CodedRoomHoldsTheBlocksThatStartInAStretch) {
    std::mt19937 rng(5);
    Bytes noise(3000);
    for (auto& b : noise)
        b = static_cast<uint8_t>(rng() % 4);
    const struct {
        const char* name;
        Bytes data;
    } shapes[] = {
        {"one and two", Growing(3000)},
        {"literals of 125", Concat({Sequence(0, 0xFF), Sequence(0, 0xFF), Sequence(0, 0xFF)})},
        {"runs cut at 125 and single bytes", Concat({Repeat(7, 126), Hex("01"), Repeat(8, 251), Hex("02 03")})},
        {"noise of four values", noise},
    };
    size_t worstOfOne = 0;
    for (const auto& shape : shapes) {
        // Where each block starts in the data, and what it writes.
        std::vector<size_t> starts, written;
        const Bytes body = definition::CodeBlocks(shape.data);
        size_t at = 0;
        for (size_t pos = 0; pos < body.size();) {
            const auto c = static_cast<int8_t>(body[pos]);
            const size_t taken = c >= 0 ? size_t(c) + 1 : size_t(1 - c);
            const size_t bytes = c >= 0 ? taken + 1 : 2;
            starts.push_back(at);
            written.push_back(bytes);
            at += taken;
            pos += bytes;
        }
        for (size_t n : {1, 2, 3, 16, 17, 124, 125, 126, 500, 2000}) {
            for (size_t from = 0; from < shape.data.size(); ++from) {
                size_t sum = 0;
                for (size_t b = 0; b < starts.size(); ++b)
                    if (starts[b] >= from && starts[b] < from + n)
                        sum += written[b];
                if (n == 1)
                    worstOfOne = std::max(worstOfOne, sum);
                ASSERT_LE(sum + 15, CodedRoom(n)) << shape.name << ", " << n << " bytes from " << from;
            }
        }
    }
    // One byte may begin a literal of 125: any rule near twice the bytes
    // alone is short by more than a block.
    EXPECT_EQ(worstOfOne, 126u);
}

// The encoder starts with room for the data and 64 KB more: data that
// codes to a third more than itself makes it grow, up to a long literal
// that crosses into the bytes in front of the inner value.
TEST(Encoder, OutputThatGrowsPastItsFirstRoomIsTheByteWiseOne) {
    Bytes data = Concat({Growing(300000), Sequence(0, 0xFF), Sequence(0, 0x90), Hex("01 00 00 00")});
    // A park-like body.
    Bytes mixed = testkit::RealisticPark(1u << 20, 7).Decoded();
    mixed.resize(mixed.size() - 4);
    mixed = Concat({mixed, Hex("09 00 00 00")});
    Bytes tail = Concat({Growing(250000), Repeat(0x33, 200), Sequence(1, 0xF0), Hex("05 06 07 08")});
    // Long runs of bytes that are not zero.
    Bytes runs;
    for (uint32_t k = 0; runs.size() < (1u << 20); ++k)
        runs.insert(runs.end(), 100, static_cast<uint8_t>(k * 37 % 255 + 1));
    runs = Concat({runs, Hex("0A 00 00 00")});
    Bytes refreshed = data;
    const Bytes expected = definition::Encode(refreshed, "park.SV4");
    ASSERT_GT(expected.size(), data.size() + 64 * 1024) << "the output must outgrow the first room";
    Bytes mixedRefreshed = mixed;
    const Bytes mixedExpected = definition::Encode(mixedRefreshed, "C:\\Parks\\Forest.SV4");
    Bytes tailRefreshed = tail;
    const Bytes tailExpected = definition::Encode(tailRefreshed, "a.td4");
    Bytes runsRefreshed = runs;
    const Bytes runsExpected = definition::Encode(runsRefreshed, "park.SV4");
    // With the kernels every processor runs and with this processor's.
    for (KernelFlags kernels : kKernelSets) {
        SCOPED_TRACE(KernelSetName(kernels));
        EXPECT_EQ(Encode(data, "park.SV4", kernels), expected);
        EXPECT_EQ(Encode(mixed, "C:\\Parks\\Forest.SV4", kernels), mixedExpected);
        EXPECT_EQ(Encode(tail, "a.td4", kernels), tailExpected);
        EXPECT_EQ(Encode(runs, "park.SV4", kernels), runsExpected);
    }
}

// A failure to grow the output, at the start and once it has grown.
TEST(Encoder, MemoryFailureKeepsTheDataWithItsRefreshedInnerValue) {
    const struct {
        const char* what;
        Bytes data;
        size_t limit;
    } cases[] = {
        {"small", Concat({Repeat(0x41, 3000), Hex("01 00 00 00")}), 3500},
        {"large, growing past its first room", Concat({Growing(400000), Hex("01 00 00 00")}),
         400004 + 64 * 1024 + 64},
    };
    for (const auto& c : cases) {
        for (KernelFlags kernels : kKernelSets) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(KernelSetName(kernels));
            MemoryStream s;
            test::Load(s, c.data);
            MemoryStream::SetCapacityLimitForTesting(c.limit);
            EXPECT_THROW(EncodeSavedGame(s, "park.SV4", kernels), OutOfMemoryError);
            MemoryStream::SetCapacityLimitForTesting(0);
            Bytes refreshed = c.data;
            definition::Encode(refreshed, "park.SV4");
            EXPECT_EQ(test::Content(s), refreshed);
        }
    }
}

} // namespace
} // namespace qmv
