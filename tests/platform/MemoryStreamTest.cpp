#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/MemoryStream.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using test::Content;
using test::Hex;

TEST(MemoryStream, ReadStopsAtTheEndAndLeavesTheDestinationAlone) {
    MemoryStream s;
    test::Load(s, Hex("01 02 03"));
    uint8_t buf[4] = {9, 9, 9, 9};
    s.SetPosition(1);
    EXPECT_EQ(s.Read(buf, 4), 2);
    EXPECT_EQ(Bytes(buf, buf + 4), Hex("02 03 09 09"));
    EXPECT_EQ(s.Position(), 3);

    buf[0] = 0x77;
    EXPECT_EQ(s.Read(buf, 1), 0);
    EXPECT_EQ(buf[0], 0x77);

    // Positions are not clamped; reading past the end reads nothing.
    s.SetPosition(100);
    EXPECT_EQ(s.Position(), 100);
    EXPECT_EQ(s.Read(buf, 1), 0);
    EXPECT_EQ(buf[0], 0x77);
    s.SetPosition(-5);
    EXPECT_EQ(s.Read(buf, 1), 0);
}

TEST(MemoryStream, WriteOverwritesAndGrows) {
    MemoryStream s;
    s.Write(Hex("01 02 03").data(), 3);
    EXPECT_EQ(s.Size(), 3);
    s.SetPosition(1);
    s.Write(Hex("AA").data(), 1);
    EXPECT_EQ(Content(s), Hex("01 AA 03"));
    s.SetPosition(2);
    s.Write(Hex("BB CC DD").data(), 3);
    EXPECT_EQ(Content(s), Hex("01 AA BB CC DD"));
    EXPECT_EQ(s.Position(), 5);
    // A write past the end leaves a zero gap.
    s.SetPosition(7);
    s.Write(Hex("EE").data(), 1);
    EXPECT_EQ(Content(s), Hex("01 AA BB CC DD 00 00 EE"));
}

TEST(MemoryStream, ManySmallWritesKeepEveryByte) {
    MemoryStream s;
    for (int i = 0; i < 100000; ++i) {
        const auto b = static_cast<uint8_t>(i * 7);
        s.Write(&b, 1);
    }
    ASSERT_EQ(s.Size(), 100000);
    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ(s.Data()[i], static_cast<uint8_t>(i * 7));
}

TEST(MemoryStream, ClearCopySwap) {
    MemoryStream a, b;
    test::Load(a, Hex("01 02"));
    test::Load(b, Hex("09 09 09 09"));
    a.CopyTo(b);
    EXPECT_EQ(Content(b), Hex("01 02"));
    EXPECT_EQ(Content(a), Hex("01 02"));

    test::Load(b, Hex("05"));
    a.Swap(b);
    EXPECT_EQ(Content(a), Hex("05"));
    EXPECT_EQ(Content(b), Hex("01 02"));

    b.SetPosition(2);
    b.Clear();
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Position(), 0);
}

// Blocks of several megabytes are stored differently from small ones; every
// move between the kinds and within the large kind keeps the bytes, those
// past the size that a caller wrote into the reserved room included.
TEST(MemoryStream, LargeBlocksKeepEveryByte) {
    auto pattern = [](size_t i) { return static_cast<uint8_t>(i * 131 + (i >> 12)); };
    auto holds = [&](const MemoryStream& s, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (s.Data()[i] != pattern(i))
                return false;
        return true;
    };
    MemoryStream s;
    std::vector<uint8_t> chunk(100000);
    for (size_t at = 0; at < (9u << 20); at += chunk.size()) {
        for (size_t k = 0; k < chunk.size(); ++k)
            chunk[k] = pattern(at + k);
        s.Write(chunk.data(), static_cast<int64_t>(chunk.size()));
    }
    const size_t size = static_cast<size_t>(s.Size());
    ASSERT_TRUE(holds(s, 0, size));

    // Room written past the size survives growing.
    s.Reserve(size + 1000);
    for (size_t i = size; i < size + 1000; ++i)
        s.Data()[i] = pattern(i);
    s.Reserve(30u << 20);
    EXPECT_TRUE(holds(s, 0, size + 1000));

    s.Resize(3000);
    s.ShrinkToFit();
    EXPECT_EQ(s.Capacity(), 3000u);
    EXPECT_TRUE(holds(s, 0, 3000));

    std::vector<uint8_t> big(5u << 20);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = pattern(i);
    s.Assign(big.data(), big.size());
    EXPECT_EQ(s.Size(), static_cast<int64_t>(big.size()));
    EXPECT_TRUE(holds(s, 0, big.size()));

    MemoryStream moved(std::move(s));
    EXPECT_TRUE(holds(moved, 0, big.size()));
    moved.Clear();
    moved.ShrinkToFit();
    EXPECT_EQ(moved.Capacity(), 0u);
}

// A freed large block may come back for the next one of its size, its old
// bytes in it: they never show through, and no block goes to two streams.
TEST(MemoryStream, FreedLargeBlocksComeBackToOneStreamOnly) {
    constexpr size_t kSize = 6u << 20;
    {
        MemoryStream old;
        old.Resize(kSize);
        std::memset(old.Data(), 0xAA, kSize);
    }
    // A write past the end leaves zeros in the gap, whatever was there.
    MemoryStream gap;
    gap.SetPosition(kSize - 10);
    gap.Write("x", 1);
    ASSERT_EQ(gap.Size(), int64_t(kSize - 9));
    EXPECT_EQ(std::count(gap.Data(), gap.Data() + kSize - 10, 0), int64_t(kSize - 10));

    MemoryStream a, b;
    a.Resize(kSize);
    b.Resize(kSize);
    std::memset(a.Data(), 1, kSize);
    std::memset(b.Data(), 2, kSize);
    EXPECT_EQ(std::count(a.Data(), a.Data() + kSize, 1), int64_t(kSize));

    // Blocks of other sizes, and of the same size from several threads at
    // once, each holding its own bytes.
    auto churn = [](int seed) {
        for (int round = 0; round < 20; ++round) {
            const size_t size = ((round + seed) % 3 + 4) << 20;
            MemoryStream s;
            s.Resize(size);
            std::memset(s.Data(), seed, size);
            if (std::count(s.Data(), s.Data() + size, seed) != int64_t(size))
                return false;
        }
        return true;
    };
    bool ok[3] = {};
    {
        std::jthread t1([&] { ok[1] = churn(1); }), t2([&] { ok[2] = churn(2); });
        ok[0] = churn(3);
    }
    EXPECT_TRUE(ok[0] && ok[1] && ok[2]);
    EXPECT_EQ(std::count(b.Data(), b.Data() + kSize, 2), int64_t(kSize));
}

// Its own bytes, whole or a part of them, overlap the storage they are
// copied into.
TEST(MemoryStream, AssignFromItsOwnBytes) {
    MemoryStream s;
    test::Load(s, Hex("01 02 03 04 05 06 07 08"));
    s.SetPosition(5);
    s.Assign(s.Data(), static_cast<size_t>(s.Size()));
    EXPECT_EQ(Content(s), Hex("01 02 03 04 05 06 07 08"));
    EXPECT_EQ(s.Position(), 0);
    s.Assign(s.Data() + 2, 5);
    EXPECT_EQ(Content(s), Hex("03 04 05 06 07"));
    s.Assign(s.Data(), 0);
    EXPECT_EQ(s.Size(), 0);
}

TEST(MemoryStream, RunningOutOfMemoryIsAnErrorThatKeepsTheContent) {
    MemoryStream s;
    test::Load(s, Hex("01 02 03"));
    MemoryStream::SetCapacityLimitForTesting(1024);
    Bytes big(2000, 0x55);
    s.SetPosition(3);
    try {
        s.Write(big.data(), static_cast<int64_t>(big.size()));
        ADD_FAILURE() << "no error";
    } catch (const PlatformError& e) {
        EXPECT_STREQ(e.what(), "Out of memory while expanding memory stream");
    }
    EXPECT_THROW(s.Reserve(4096), OutOfMemoryError);
    MemoryStream other;
    EXPECT_THROW(other.Assign(big.data(), big.size()), OutOfMemoryError);
    MemoryStream::SetCapacityLimitForTesting(0);
    EXPECT_EQ(Content(s), Hex("01 02 03"));
}

} // namespace
} // namespace qmv
