/*
 * Pins the two checksums of the saved-game format: FileChecksum over a coded file, and
 * DataChecksum over decoded data with its last four bytes, the inner value, left out. Fixed bodies
 * give known sums. Across many lengths and byte mixes, the stream and pointer forms must equal the
 * byte-wise functions in definition. A sum passed in as a third argument must continue to the sum
 * of the whole, BothChecksumsOf must equal each sum taken alone, and TrailerAddend must choose its
 * addend from the path's extension and the inner value.
 */
#include <gtest/gtest.h>

#include "savegame/SaveGame.h"
#include "savegame/Definition.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Hex;

TEST(Checksums, FileChecksumOfKnownBodies) {
    struct Case {
        const char* bytes;
        uint32_t sum;
    };
    const Case cases[] = {
        {"", 0},
        {"61 62 63", 0x0000DD98},
        {"1F 10", 0x00000040}, // the low-byte add never carries into bit 8
        {"02 61 62 63 FD 00", 0x003F6540},
        {"06 61 62 63 E4 58 0C 84", 0x13D67720},
        {"FF FF", 0x00003FB8},
    };
    for (const auto& c : cases) {
        MemoryStream s;
        test::Load(s, Hex(c.bytes));
        EXPECT_EQ(FileChecksum(s), c.sum) << c.bytes;
        // FileChecksum reads the stream to its end and leaves its bytes as they were.
        EXPECT_EQ(s.Position(), s.Size());
        EXPECT_EQ(test::Content(s), Hex(c.bytes)) << "content changed";
    }
}

TEST(Checksums, DataChecksumSkipsTheInnerValue) {
    struct Case {
        const char* bytes;
        uint32_t sum;
        int64_t position;
    };
    // The first two rows differ only in the inner value and share a sum, so those bytes never
    // count. Inputs of four bytes or fewer hold only an inner value, and all give 49, the same as
    // the empty input. Written little-endian, 0x840C58E4 is the E4 58 0C 84 that the last
    // FileChecksum body carries as its inner value.
    const Case cases[] = {
        {"61 62 63 00 00 00 00", 0x840C58E4, 3},
        {"61 62 63 FF FF FF FF", 0x840C58E4, 3},
        {"", 49, 0},
        {"01 02 03", 49, 0},
        {"01 02 03 04", 49, 0},
        {"41 01 02 03 04", 0x00062041, 1},
    };
    for (const auto& c : cases) {
        MemoryStream s;
        test::Load(s, Hex(c.bytes));
        // Starting at position 2 shows where the call leaves the stream: at the inner value, which
        // is the size minus 4, or at 0 when the input is shorter than five bytes.
        s.SetPosition(2);
        EXPECT_EQ(DataChecksum(s), c.sum) << c.bytes;
        EXPECT_EQ(s.Position(), c.position) << c.bytes;
    }
}

TEST(Checksums, LongInputsAgreeWithTheByteWiseDefinition) {
    test::Bytes data(100003);
    uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    // Lengths up to 9 cover inputs with no data before the inner value and those with a few bytes
    // of it; the odd 100003 is a long one.
    for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(5), size_t(7), size_t(8), size_t(9), data.size()}) {
        test::Bytes part(data.begin(), data.begin() + static_cast<long>(n));
        EXPECT_EQ(FileChecksumOf(part.data(), part.size()), definition::FileChecksum(part)) << n;
        MemoryStream s;
        test::Load(s, part);
        EXPECT_EQ(DataChecksum(s), definition::DataChecksum(part)) << n;
    }
}

// Every mix of zero and non-zero bytes, at every length up to 160 and
// around the edges of 64-byte groups and 2 KiB stretches, gives the sums of
// the definition, and a sum continued from another gives the sum of the
// whole.
TEST(Checksums, SumsAgreeWithTheDefinitionOnEveryMixAndLength) {
    struct Shape {
        const char* name;
        uint8_t (*byte)(size_t i, uint32_t noise);
    };
    const Shape shapes[] = {
        {"noise", [](size_t, uint32_t x) { return uint8_t(x >> 16); }},
        {"all zero", [](size_t, uint32_t) { return uint8_t(0); }},
        {"all 0xFF", [](size_t, uint32_t) { return uint8_t(0xFF); }},
        {"mostly zero", [](size_t, uint32_t x) { return uint8_t((x >> 8) % 7 == 0 ? x >> 16 : 0); }},
        {"zero but the edges of each 64",
         [](size_t i, uint32_t x) { return uint8_t(i % 64 == 0 || i % 64 == 63 ? x >> 16 | 1 : 0); }},
        {"one zero in 64", [](size_t i, uint32_t x) { return uint8_t(i % 64 == 17 ? 0 : x >> 16 | 1); }},
        {"carries", [](size_t i, uint32_t) { return uint8_t(0xF0 + i % 16); }},
        {"few zeros, then many, by turns",
         [](size_t i, uint32_t x) { return uint8_t(i / 300 % 2 == 0 ? x >> 16 | 1 : (x >> 8) % 5 == 0 ? x >> 16 : 0); }},
        {"a stretch without zeros, then one of mostly zeros",
         [](size_t i, uint32_t x) { return uint8_t(i / 2048 % 2 == 0 ? x >> 16 | 1 : (x >> 8) % 9 == 0 ? x >> 16 : 0); }},
    };
    for (const auto& shape : shapes) {
        test::Bytes data(5000);
        uint32_t x = 2024;
        for (size_t i = 0; i < data.size(); ++i) {
            x = x * 1103515245u + 12345u;
            data[i] = shape.byte(i, x);
        }
        std::vector<size_t> lengths;
        // Every length from 0 to 160, then steps of 37: 197, 234 and on to 4970, since the next,
        // 5007, is past the 5000 bytes.
        for (size_t n = 0; n <= data.size(); n += n < 160 ? 1 : 37)
            lengths.push_back(n);
        // Adds lengths around 2048 and 4096; for the first these are 1984, 2043, 2047, 2048, 2049,
        // 2052, 2111 and 2112.
        for (size_t edge : {2048, 4096})
            lengths.insert(lengths.end(), {edge - 64, edge - 5, edge - 1, edge, edge + 1, edge + 4, edge + 63, edge + 64});
        for (size_t n : lengths) {
            const test::Bytes part(data.begin(), data.begin() + static_cast<long>(n));
            ASSERT_EQ(FileChecksumOf(part.data(), n), definition::FileChecksum(part)) << shape.name << " " << n;
            test::Bytes withInner = part;
            // DataChecksumOf takes only the data, while definition::DataChecksum takes the whole
            // file with its inner value, so four arbitrary bytes are appended for it.
            withInner.insert(withInner.end(), {1, 2, 3, 4});
            const uint32_t expected = definition::DataChecksum(withInner);
            ASSERT_EQ(DataChecksumOf(part.data(), n), expected) << shape.name << " " << n;
        }
        // A sum continued from another gives the sum of the whole.
        for (size_t cut : {size_t(0), size_t(1), size_t(17), size_t(64), size_t(100), size_t(699)}) {
            // The third argument is the sum so far; at cut 0 it is the sum of no bytes.
            EXPECT_EQ(FileChecksumOf(data.data() + cut, data.size() - cut, FileChecksumOf(data.data(), cut)),
                      FileChecksumOf(data.data(), data.size()))
                << shape.name << " cut " << cut;
            EXPECT_EQ(DataChecksumOf(data.data() + cut, data.size() - cut, DataChecksumOf(data.data(), cut)),
                      DataChecksumOf(data.data(), data.size()))
                << shape.name << " cut " << cut;
        }
    }
}

// The two sums taken side by side give what each gives alone, whichever
// input is longer, around the lengths where the side-by-side rounds start
// and stop, and continuing a FileChecksum begun elsewhere.
TEST(Checksums, BothAtOnceAgreeWithEachAlone) {
    test::Bytes noise(6000), sparse(6000);
    uint32_t x = 77;
    for (size_t i = 0; i < noise.size(); ++i) {
        x = x * 1103515245u + 12345u;
        noise[i] = uint8_t(x >> 16);
        // sparse keeps the random byte only where (x >> 8) % 6 == 0 and is zero elsewhere, so the
        // two inputs differ in how many zeros they hold.
        sparse[i] = uint8_t((x >> 8) % 6 == 0 ? x >> 16 : 0);
    }
    // Pairs of data and body lengths, with each side the longer in turn, around 64 and 4096, and
    // at the 6000-byte ends of both inputs.
    const size_t lengths[][2] = {{0, 0},     {17, 17},    {18, 200},   {63, 63},     {64, 63},   {64, 64},
                                 {65, 80},   {200, 18},   {200, 64},   {1000, 5999}, {5999, 1000},
                                 {4096, 4095}, {6000, 6000}};
    for (const test::Bytes* data : {&noise, &sparse}) {
        for (const test::Bytes* body : {&noise, &sparse}) {
            for (const auto& l : lengths) {
                // The file sum continues from seed, as with FileChecksumOf's third argument; the
                // data sum always starts at 0.
                for (uint32_t seed : {0u, 0xDEADBEEFu}) {
                    uint32_t dataSum = 0, fileSum = seed;
                    BothChecksumsOf(data->data(), l[0], dataSum, body->data(), l[1], fileSum);
                    EXPECT_EQ(dataSum, DataChecksumOf(data->data(), l[0])) << l[0] << " and " << l[1];
                    EXPECT_EQ(fileSum, FileChecksumOf(body->data(), l[1], seed)) << l[0] << " and " << l[1];
                }
            }
        }
    }
}

TEST(Checksums, TrailerAddendFollowsTheExtension) {
    struct Case {
        const char* name;
        uint32_t inner;
        uint32_t addend;
    };
    // In these rows, a last path component whose extension starts with td4 in any letter case
    // gives kAddendTD4 whatever the inner value, even with a letter after it. Any other name gets
    // one of two addends, depending on whether the inner value is 0. A .td4 folder earlier in the
    // path does not count.
    const Case cases[] = {
        {"C:\\Parks\\Forest.TD4", 0, kAddendTD4},
        {"C:\\Parks\\Forest.td4", 5, kAddendTD4},
        {"C:\\Parks\\Forest.Td4X", 5, kAddendTD4},
        {"/home/me/game.td4", 0, kAddendTD4},
        {"/home/me/game.SV4", 0, kAddendZeroInner},
        {"/home/me/game.SV4", 7, kAddendNonZeroInner},
        {"C:\\Parks\\Forest.TD", 7, kAddendNonZeroInner},
        {"C:\\Parks\\Forest", 0, kAddendZeroInner},
        {"C:\\x.td4\\game", 7, kAddendNonZeroInner},
        {"/home/me/x.td4/game", 0, kAddendZeroInner},
        {"C:game.td4", 0, kAddendTD4},
        {"", 0, kAddendZeroInner},
        {"a.tD4", 1, kAddendTD4},
        {"a.TDA", 1, kAddendNonZeroInner},
        {"a.T4D", 1, kAddendNonZeroInner},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrailerAddend(c.name, c.inner), c.addend) << c.name << " inner " << c.inner;
    // The addends are pinned as numbers; kAddendTD4 is kAddendZeroInner negated modulo 2^32.
    EXPECT_EQ(kAddendTD4, static_cast<uint32_t>(-108156));
    EXPECT_EQ(kAddendZeroInner, 108156u);
    EXPECT_EQ(kAddendNonZeroInner, 110001u);
}

} // namespace
} // namespace qmv
