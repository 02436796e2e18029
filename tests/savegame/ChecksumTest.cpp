#include <gtest/gtest.h>

#include "savegame/SaveGame.h"
#include "tests/savegame/Reference.h"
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
    for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(5), size_t(7), size_t(8), size_t(9), data.size()}) {
        test::Bytes part(data.begin(), data.begin() + static_cast<long>(n));
        EXPECT_EQ(FileChecksumOf(part.data(), part.size()), reference::FileChecksum(part)) << n;
        MemoryStream s;
        test::Load(s, part);
        EXPECT_EQ(DataChecksum(s), reference::DataChecksum(part)) << n;
    }
}

TEST(Checksums, TrailerAddendFollowsTheExtension) {
    struct Case {
        const char* name;
        uint32_t inner;
        uint32_t addend;
    };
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
    EXPECT_EQ(kAddendTD4, static_cast<uint32_t>(-108156));
    EXPECT_EQ(kAddendZeroInner, 108156u);
    EXPECT_EQ(kAddendNonZeroInner, 110001u);
}

} // namespace
} // namespace qmv
