#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

#include "savegame/SaveGame.h"
#include "savegame/Definition.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using test::Concat;
using test::Hex;
using test::Repeat;

KernelFlags g_kernels = kPortableKernels;
LongBlocks g_copies = LongBlocks::Auto;

Bytes Decode(const Bytes& in) {
    MemoryStream s;
    test::Load(s, in);
    DecodeSavedGame(s, g_kernels, g_copies);
    return test::Content(s);
}

// The decoder's copies with the processor's wide words, where it has them,
// and with those every processor runs, which reach different distances
// past a block; each with long blocks copied by kind and by mask.
class DecoderKernels : public ::testing::TestWithParam<std::tuple<bool, LongBlocks>> {
protected:
    void SetUp() override {
        const bool wide = std::get<0>(GetParam());
        if (wide && !ProcessorRuns(kWideVectors))
            GTEST_SKIP() << "this processor has no AVX-512 F and BW, so the wide kernels cannot run here";
        g_kernels = wide ? kWideVectors : kPortableKernels;
        g_copies = std::get<1>(GetParam());
    }
    void TearDown() override {
        g_kernels = kPortableKernels;
        g_copies = LongBlocks::Auto;
    }
};

struct ProgressRecorder {
    std::vector<float> values;
    ProgressRecorder() {
        SetRedrawProgressPainter([this] { values.push_back(Progress); });
    }
    ~ProgressRecorder() { SetRedrawProgressPainter({}); }
};

const Bytes kTrailer = Hex("DE AD BE EF");

TEST_P(DecoderKernels, BlockTable) {
    struct Case {
        const char* name;
        Bytes in;
        Bytes out;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one byte", Hex("00"), {}},
        {"four bytes are all trailer", Hex("7F 41 42 43"), {}},
        {"literal of one", Hex("00 41 01 02 03"), Hex("41")},
        {"run of two", Hex("FF 41 01 02 03 04"), Hex("41 41")},
        {"run of 128", Concat({Hex("81 41"), kTrailer}), Repeat(0x41, 128)},
        {"run of 129", Concat({Hex("80 41"), kTrailer}), Repeat(0x41, 129)},
        {"run of 127", Concat({Hex("82 41"), kTrailer}), Repeat(0x41, 127)},
        {"run of 125", Concat({Hex("84 41"), kTrailer}), Repeat(0x41, 125)},
        {"literal of 128", Concat({Hex("7F"), Repeat(0x33, 128), kTrailer}), Repeat(0x33, 128)},
        {"literal of 125", Concat({Hex("7C"), test::Sequence(0, 124), kTrailer}), test::Sequence(0, 124)},
        {"block in front of the trailer is decoded whole", Hex("00 41 FE 42 43 44 45"), Hex("41 42 42 42")},
        {"stops once fewer than five bytes remain", Hex("00 41 00 42 00 43 00"), Hex("41 42")},
        {"literal past the end repeats the last byte", Hex("05 41 42 43 44"), Hex("41 42 43 44 44 44")},
        {"example file", Hex("02 61 62 63 FD 00 BC 0B 41 00"), Hex("61 62 63 00 00 00 00")},
        {"example file with inner value", Hex("06 61 62 63 E4 58 0C 84 D1 24 D8 13"), Hex("61 62 63 E4 58 0C 84")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test::ToHex(Decode(c.in)), test::ToHex(c.out)) << c.name;
        EXPECT_EQ(Decode(c.in), definition::Decode(c.in)) << c.name;
    }
}

TEST_P(DecoderKernels, EveryControlByteAgreesWithTheByteWiseDecoder) {
    for (int c = 0; c < 256; ++c) {
        for (size_t tail = 0; tail < 140; tail += 7) {
            Bytes in{static_cast<uint8_t>(c)};
            for (size_t i = 0; i < tail; ++i)
                in.push_back(static_cast<uint8_t>(i * 31 + 1));
            ASSERT_EQ(Decode(in), definition::Decode(in)) << "control " << c << " tail " << tail;
        }
    }
}

// Away from the end the decoder copies in pieces and words that may run past
// a block; the last blocks go byte by byte. Every kind of block, at every
// distance from the end, must decode as the byte-wise decoder does.
TEST_P(DecoderKernels, PieceCopiesAgreeWithTheByteWiseDecoderNearTheEnd) {
    const uint8_t controls[] = {0x00, 0x01, 0x0E, 0x0F, 0x10, 0x11, 0x1F, 0x20, 0x7E,
                                0x7F, 0x80, 0x81, 0xEF, 0xF0, 0xF1, 0xFE, 0xFF};
    for (uint8_t c : controls) {
        for (size_t after = 0; after < 170; ++after) {
            // Runs of two in front, the block, and bytes after it that
            // decode as further blocks or serve as the trailer.
            Bytes in;
            for (int i = 0; i < 80; ++i)
                in.insert(in.end(), {0xFF, static_cast<uint8_t>(i)});
            in.push_back(c);
            const size_t own = c < 0x80 ? size_t(c) + 1 : 1;
            for (size_t i = 0; i < own; ++i)
                in.push_back(static_cast<uint8_t>(0xA0 + i));
            for (size_t i = 0; i < after; ++i)
                in.push_back(static_cast<uint8_t>(i % 3 == 0 ? 0x02 : i));
            ASSERT_EQ(Decode(in), definition::Decode(in)) << "control " << int(c) << ", " << after << " bytes after";
        }
    }
}

TEST_P(DecoderKernels, ProgressAfterEvery1001Blocks) {
    auto blocks = [](size_t count) {
        Bytes in;
        for (size_t i = 0; i < count; ++i) {
            in.push_back(0xFF);
            in.push_back(static_cast<uint8_t>(i));
        }
        return Concat({in, kTrailer});
    };
    {
        ProgressRecorder rec;
        Progress = 0.25f;
        const Bytes in = blocks(2002);
        Decode(in);
        ASSERT_EQ(rec.values.size(), 2u);
        EXPECT_EQ(rec.values[0], static_cast<float>(2002.0 / double(in.size())));
        EXPECT_EQ(rec.values[1], static_cast<float>(4004.0 / double(in.size())));
        EXPECT_EQ(Progress, 0.0f);
    }
    {
        ProgressRecorder rec;
        Decode(blocks(1000));
        EXPECT_TRUE(rec.values.empty());
        Decode(blocks(1001));
        EXPECT_EQ(rec.values.size(), 1u);
    }
}

TEST_P(DecoderKernels, ProgressMatchesTheByteWiseDecoderOnMixedBlocks) {
    Bytes in;
    uint32_t x = 99;
    for (int i = 0; i < 5000; ++i) {
        x = x * 1664525u + 1013904223u;
        const uint8_t c = static_cast<uint8_t>(x >> 24);
        in.push_back(c);
        const int n = c < 0x80 ? c + 1 : 1;
        for (int k = 0; k < n; ++k)
            in.push_back(static_cast<uint8_t>(x >> (k % 24)));
    }
    definition::ProgressLog log;
    const Bytes expected = definition::Decode(in, &log);
    ProgressRecorder rec;
    EXPECT_EQ(Decode(in), expected);
    EXPECT_EQ(rec.values, log.values);
}

// Data larger than the room the decoder starts with (the file's size and
// kDecodeRoom): the first pass stops where the room runs out, at every
// place against the blocks as the shift moves it, the rest is sized and
// the room grown; the bytes and every progress call are the definition's.
TEST_P(DecoderKernels, DataLargerThanTheFirstRoomIsDecodedWhole) {
    Bytes pattern;
    for (int k = 0; k < 40; ++k) {
        for (int r = 0; r < 6; ++r) // runs of 129
            pattern.insert(pattern.end(), {0x80, static_cast<uint8_t>(k + r)});
        pattern.push_back(static_cast<uint8_t>(k % 3 == 0 ? 0x7F : 16 + k)); // a literal
        for (int b = 0; b < (k % 3 == 0 ? 128 : 17 + k); ++b)
            pattern.push_back(static_cast<uint8_t>(b * 7 + k));
        pattern.insert(pattern.end(), {0xF1, 0x55, 0x00, 0x66}); // a run of 16, a one-byte literal
    }
    for (size_t shift = 0; shift < 170; ++shift) {
        Bytes in;
        for (size_t k = 0; k < shift; ++k)
            in.insert(in.end(), {0x00, static_cast<uint8_t>(k)});
        while (in.size() < 20000)
            in.insert(in.end(), pattern.begin(), pattern.end());
        in = Concat({in, kTrailer});
        definition::ProgressLog log;
        const Bytes expected = definition::Decode(in, &log);
        ASSERT_GT(expected.size(), in.size() + kDecodeRoom);
        ProgressRecorder rec;
        ASSERT_EQ(Decode(in), expected) << "shifted by " << shift;
        ASSERT_EQ(rec.values, log.values) << "shifted by " << shift;
    }
}

// Where the first room runs out, the rest is taken to decode as the part
// before it did. Files whose blocks change there: the guess falls short
// and the rest is sized exactly; the guess is far too large and the room
// stays within twice the data; and a guess the memory cannot hold.
TEST_P(DecoderKernels, DataThatOutgrowsTheGuessedRoomIsDecodedWhole) {
    auto literals = [](size_t count) {
        Bytes in;
        for (size_t k = 0; k < count; ++k) {
            in.push_back(0x10);
            for (int b = 0; b < 17; ++b)
                in.push_back(static_cast<uint8_t>(k * 3 + b));
        }
        return in;
    };
    auto runs = [](size_t count) {
        Bytes in;
        for (size_t k = 0; k < count; ++k)
            in.insert(in.end(), {0x80, static_cast<uint8_t>(k)});
        return in;
    };
    auto oneByteLiterals = [](size_t count) {
        Bytes in;
        for (size_t k = 0; k < count; ++k)
            in.insert(in.end(), {0x00, static_cast<uint8_t>(k)});
        return in;
    };
    const struct {
        const char* name;
        Bytes in;
        size_t capacityLimit; // 0: none
    } cases[] = {
        {"literals, then runs of 129", Concat({literals(9000), runs(3000), kTrailer}), 0},
        {"runs of 129, then one-byte literals", Concat({runs(3000), oneByteLiterals(100000), kTrailer}), 0},
        {"no memory for the guess", Concat({runs(3000), oneByteLiterals(100000), kTrailer}), 600000},
    };
    for (const auto& c : cases) {
        definition::ProgressLog log;
        const Bytes expected = definition::Decode(c.in, &log);
        ASSERT_GT(expected.size(), c.in.size() + kDecodeRoom) << c.name;
        ProgressRecorder rec;
        MemoryStream::SetCapacityLimitForTesting(c.capacityLimit);
        const Bytes got = Decode(c.in);
        MemoryStream::SetCapacityLimitForTesting(0);
        EXPECT_EQ(got, expected) << c.name;
        EXPECT_EQ(rec.values, log.values) << c.name;
    }
}

// Large inputs of every kind of block, cut anywhere: the result and every
// progress call must be those of the definition.
TEST_P(DecoderKernels, LargeInputsAgreeWithTheByteWiseDecoder) {
    uint32_t x = 7;
    auto next = [&x] { return x = x * 1664525u + 1013904223u; };
    auto stream = [&](size_t size, auto&& block) {
        Bytes in;
        while (in.size() < size)
            block(in);
        return in;
    };
    struct Case {
        const char* name;
        Bytes in;
    };
    std::vector<Case> cases;
    // Literals of 126 bytes that read as the same control byte: a walk
    // started anywhere but on a true block start never falls in step.
    cases.push_back({"literals that imitate their control byte",
                     stream(300000, [](Bytes& in) { in.insert(in.end(), 127, 0x7D); })});
    cases.push_back({"runs of two only", stream(250000, [&](Bytes& in) {
                         in.push_back(0xFF);
                         in.push_back(static_cast<uint8_t>(next() >> 24));
                     })});
    cases.push_back({"random blocks", stream(400000, [&](Bytes& in) {
                         const uint32_t r = next();
                         const uint8_t c = static_cast<uint8_t>(r >> 24);
                         in.push_back(c);
                         const int n = c < 0x80 ? c + 1 : 1;
                         for (int k = 0; k < n; ++k)
                             in.push_back(static_cast<uint8_t>(next() >> 24));
                     })});
    cases.push_back({"short blocks with the odd long literal", stream(200000, [&](Bytes& in) {
                         const uint32_t r = next();
                         const uint8_t c = (r & 0x3F) == 0 ? 0x7F : static_cast<uint8_t>((r >> 8) % 6 + 0xFB);
                         in.push_back(c);
                         const int n = c < 0x80 ? c + 1 : 1;
                         for (int k = 0; k < n; ++k)
                             in.push_back(static_cast<uint8_t>(r >> (k % 24)));
                     })});
    // Among short blocks, one of up to 16 bytes is one piece and a longer
    // one is copied whole: blocks of 15, 16 and 17 bytes of either kind,
    // the longest of each now and then, between runs of two.
    cases.push_back({"blocks either side of one piece", stream(250000, [&](Bytes& in) {
                         static const uint8_t kControls[] = {0x0E, 0x0F, 0x10, 0xF2, 0xF1, 0xF0, 0x7F, 0x80, 0x81};
                         const uint32_t r = next();
                         const uint8_t c = kControls[(r >> 8) % ((r & 0x30) == 0 ? 9 : 6)];
                         in.push_back(c);
                         const int n = c < 0x80 ? c + 1 : 1;
                         for (int k = 0; k < n; ++k)
                             in.push_back(static_cast<uint8_t>(next() >> 24));
                         in.insert(in.end(), {0xFF, static_cast<uint8_t>(r >> 24)});
                     })});
    // Long blocks are copied whole and short ones in pieces, stretches of
    // each in turn.
    cases.push_back({"long and short stretches in turn", stream(300000, [&](Bytes& in) {
                         const bool longBlocks = (in.size() / 9000) % 2 == 0;
                         const uint32_t r = next();
                         if (longBlocks) {
                             const uint8_t c = (r & 1) ? static_cast<uint8_t>(0x80 + (r >> 8) % 100)
                                                       : static_cast<uint8_t>(0x30 + (r >> 8) % 80);
                             in.push_back(c);
                             const int n = c < 0x80 ? c + 1 : 1;
                             for (int k = 0; k < n; ++k)
                                 in.push_back(static_cast<uint8_t>(next() >> 24));
                         } else {
                             in.insert(in.end(), {static_cast<uint8_t>(0xFE + (r & 1)), static_cast<uint8_t>(r >> 24)});
                         }
                     })});
    // The longest blocks there are: runs of 129 and literals of 128.
    cases.push_back({"longest runs and literals", stream(200000, [&](Bytes& in) {
                         const uint32_t r = next();
                         if (r & 1) {
                             in.insert(in.end(), {0x80, static_cast<uint8_t>(r >> 24)});
                         } else {
                             in.push_back(0x7F);
                             for (int k = 0; k < 128; ++k)
                                 in.push_back(static_cast<uint8_t>(next() >> 24));
                         }
                     })});
    // Cut at many sizes, so that the input ends inside a block, on a block
    // boundary and inside the last literal.
    for (const Case& c : cases) {
        for (size_t size : {size_t(5000), size_t(16383), size_t(16389), size_t(40000), size_t(65536), size_t(65541),
                            size_t(98310), size_t(131080), c.in.size()}) {
            for (size_t cut : {size_t(0), size_t(1), size_t(3), size_t(77)}) {
                if (size < cut || size - cut > c.in.size())
                    continue;
                const Bytes in(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(size - cut));
                definition::ProgressLog log;
                const Bytes expected = definition::Decode(in, &log);
                ProgressRecorder rec;
                ASSERT_EQ(Decode(in), expected) << c.name << ", " << in.size() << " bytes";
                ASSERT_EQ(rec.values, log.values) << c.name << ", " << in.size() << " bytes";
            }
        }
    }
}

// A literal whose copy reaches past its end, followed by one-byte literals
// that write less than that: at every alignment of this pattern against
// the end of the input, where the fast copies stop, the decoded bytes stay
// those of the byte-wise decoder.
TEST_P(DecoderKernels, CopiesThatReachPastALiteralAreOverwritten) {
    Bytes pattern = Hex("70");
    for (int k = 0; k < 113; ++k)
        pattern.push_back(static_cast<uint8_t>(0x80 + k));
    for (int k = 0; k < 8; ++k)
        pattern.insert(pattern.end(), {0x00, static_cast<uint8_t>(k)});
    for (int shift = 0; shift < int(pattern.size()) / 2; ++shift) {
        Bytes in;
        for (int k = 0; k < shift; ++k)
            in.insert(in.end(), {0x00, 0x11});
        while (in.size() < 100000)
            in.insert(in.end(), pattern.begin(), pattern.end());
        in = Concat({in, kTrailer});
        ASSERT_EQ(Decode(in), definition::Decode(in)) << "shifted by " << 2 * shift << " bytes";
    }
}

// Blocks copied whole write 144 bytes whatever their length (160 with the
// wide words): a 17-byte literal writes 127 bytes or more past its own
// output. Each pattern ends in a
// stretch of one-byte literals; the shifts move the end of the input and of
// the output, where the fast copies stop, through that stretch, and the
// later blocks must overwrite the excess.
TEST_P(DecoderKernels, WholeBlockCopiesAreOverwritten) {
    auto literal = [](Bytes& pattern, int length, int seed) {
        pattern.push_back(static_cast<uint8_t>(length - 1));
        for (int k = 0; k < length; ++k)
            pattern.push_back(static_cast<uint8_t>(seed * 7 + k));
    };
    auto oneByteLiterals = [](Bytes& pattern, int count) {
        for (int k = 0; k < count; ++k)
            pattern.insert(pattern.end(), {0x00, static_cast<uint8_t>(0x80 + k)});
    };
    struct Case {
        const char* name;
        Bytes pattern;
    };
    Case cases[] = {{"long literals", {}}, {"a 17-byte literal among short blocks", {}}};
    for (int b = 0; b < 40; ++b)
        literal(cases[0].pattern, 128, b);
    oneByteLiterals(cases[0].pattern, 150);
    literal(cases[1].pattern, 17, 1);
    oneByteLiterals(cases[1].pattern, 150);
    for (const Case& c : cases) {
        for (size_t shift = 0; shift < 400; shift += 2) {
            Bytes in;
            for (size_t k = 0; k < shift; k += 2)
                in.insert(in.end(), {0x00, 0x11});
            while (in.size() < 70000)
                in.insert(in.end(), c.pattern.begin(), c.pattern.end());
            in = Concat({in, kTrailer});
            ASSERT_EQ(Decode(in), definition::Decode(in)) << c.name << ", shifted by " << shift << " bytes";
        }
    }
}

TEST(Decoder, MemoryFailureKeepsTheFileBytes) {
    const Bytes in = Concat({Hex("80 41 80 42 80 43"), kTrailer});
    MemoryStream s;
    test::Load(s, in);
    MemoryStream::SetCapacityLimitForTesting(100);
    EXPECT_THROW(DecodeSavedGame(s), OutOfMemoryError);
    MemoryStream::SetCapacityLimitForTesting(0);
    EXPECT_EQ(test::Content(s), in);
}

// Without room for the file's size and kDecodeRoom, the decoder sizes the
// blocks first and asks for no more than the data.
TEST(Decoder, ShortOfMemoryItAsksOnlyForTheData) {
    Bytes in;
    for (int k = 0; k < 300; ++k)
        in.insert(in.end(), {0x02, uint8_t(k), uint8_t(k + 1), uint8_t(k + 2), 0xFE, uint8_t(k)});
    in = Concat({in, kTrailer});
    const Bytes expected = definition::Decode(in);
    MemoryStream s;
    test::Load(s, in);
    MemoryStream::SetCapacityLimitForTesting(std::max(in.size(), expected.size()));
    EXPECT_NO_THROW(DecodeSavedGame(s));
    MemoryStream::SetCapacityLimitForTesting(0);
    EXPECT_EQ(test::Content(s), expected);
}

TEST(Decoder, HandsTheFileBytesOverWhenAsked) {
    const Bytes in = Concat({Hex("02 61 62 63 FD 00"), kTrailer});
    MemoryStream s, coded;
    test::Load(s, in);
    test::Load(coded, Hex("99 99"));
    DecodeSavedGame(s, coded);
    EXPECT_EQ(test::Content(s), Hex("61 62 63 00 00 00 00"));
    EXPECT_EQ(test::Content(coded), in);

    // Out of memory: the file bytes stay where they were, and so does what
    // the other stream held.
    test::Load(s, Concat({Hex("80 41 80 42 80 43"), kTrailer}));
    MemoryStream::SetCapacityLimitForTesting(100);
    EXPECT_THROW(DecodeSavedGame(s, coded), OutOfMemoryError);
    MemoryStream::SetCapacityLimitForTesting(0);
    EXPECT_EQ(test::Content(s), Concat({Hex("80 41 80 42 80 43"), kTrailer}));
    EXPECT_EQ(test::Content(coded), in);
}

// count run blocks of 129 zeros ("80 00"), then one more block of rest
// bytes (0 for none), and a trailer.
Bytes RunsOf129(size_t count, size_t rest = 0) {
    Bytes in(2 * count, 0x00);
    for (size_t i = 0; i < count; ++i)
        in[2 * i] = 0x80;
    if (rest == 1)
        in.insert(in.end(), {0x00, 0x00});
    else if (rest > 1)
        in.insert(in.end(), {static_cast<uint8_t>(1 - int(rest)), 0x00});
    return Concat({in, kTrailer});
}

TEST(Decoder, RefusesFilesThatWouldDecodeToMoreThanTheBoundBeforeAllocating) {
    struct Case {
        const char* name;
        Bytes in;
        const char* message;
    };
    const size_t justOver = kMaxDecodedSize + 1;
    const Case cases[] = {
        // 16 MB of file, 1.08 GB decoded.
        {"16 MB of runs", RunsOf129(8u << 20),
         "This file would decode to 1.1 GB, far more than any saved game; nothing was changed"},
        {"one byte over", RunsOf129(justOver / 129, justOver % 129),
         "This file would decode to 268 MB, far more than any saved game; nothing was changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream s, coded;
        test::Load(s, c.in);
        test::Load(coded, Hex("99"));
        // Growing any stream to near the decoded size fails with another
        // message, so the refusal must come first: the decoder takes room
        // for the file's size and kDecodeRoom before it knows.
        MemoryStream::SetCapacityLimitForTesting(c.in.size() + kDecodeRoom);
        Progress = 0.5f;
        std::string message;
        try {
            DecodeSavedGame(s, coded);
        } catch (const DecodedSizeError& e) {
            message = e.what();
            EXPECT_GT(e.DecodedSize(), kMaxDecodedSize);
        } catch (const std::exception& e) {
            message = std::string("other error: ") + e.what();
        }
        MemoryStream::SetCapacityLimitForTesting(0);
        EXPECT_EQ(message, c.message);
        // The progress of the blocks decoded before the refusal goes too.
        EXPECT_EQ(Progress, 0.0f);
        EXPECT_EQ(s.Size(), int64_t(c.in.size()));
        EXPECT_TRUE(std::equal(c.in.begin(), c.in.end(), s.Data()));
        EXPECT_EQ(test::Content(coded), Hex("99"));
    }
}

INSTANTIATE_TEST_SUITE_P(Decoder, DecoderKernels,
                         ::testing::Combine(::testing::Values(true, false),
                                            ::testing::Values(LongBlocks::ByKind, LongBlocks::ByMask)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, LongBlocks>>& info) {
                             return std::string(std::get<0>(info.param) ? "Wide" : "Portable") +
                                    (std::get<1>(info.param) == LongBlocks::ByKind ? "ByKind" : "ByMask");
                         });

TEST(Painter, CallingTheHookWithoutAPainterDoesNothing) {
    SetRedrawProgressPainter({});
    Progress = 0.5f;
    RedrawProgress();
    EXPECT_EQ(Progress, 0.5f);
    Progress = 0.0f;
}

} // namespace
} // namespace qmv
